#pragma once

#include "stacking/FrameStacker.h"

namespace halvorn::processor {

class RawCache;

// The processor stacker: frames read one ahead, calibrated, cleaned of lone hot and cold pixels and debayered, their
// stars registered onto the reference frame's, weighted, normalised and resampled into running weighted means in a
// first pass; a second pass reads every used frame again and leaves out the pixels that stand out from the other
// frames. Its stages are declared in their own headers (FrameOpening.h, DefectSearch.h, FramePhotometry.h,
// Normalisation.h, Integration.h, RunningSnapshot.h) and pass the records of FrameStackerLoaded.h,
// FrameStackerOpening.h, FrameStackerPrepared.h and RawCache.h between them.
//
// Memory: the running sums are the only full-size accumulators, and at most two frames are alive at once (the one
// in work and the one being read).

// The two-pass processor stack. Throws std::invalid_argument "No frames to stack." for no paths,
// std::runtime_error for a reference that cannot be read or holds too few stars and for "No frame could be
// used.", and StackCancelled when `stop` is requested.
StackResult Combine(const std::vector<std::string>& paths, const StackSetup& setup, std::stop_token stop,
                    RawCache* cache);

} // namespace halvorn::processor
