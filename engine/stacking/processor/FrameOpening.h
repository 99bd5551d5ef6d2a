#pragma once

#include "stacking/FrameStacker.h"
#include "stacking/processor/FrameStackerLoaded.h"
#include "stacking/processor/FrameStackerOpening.h"

namespace halvorn::processor {

struct Prepared;
class RawCache;

// Frame opening: a frame read (on a thread of its own, or now) and prepared for the stack.

// Reads a frame on a thread of its own (never a worker of the parallel loops, which must not wait on the disk):
// from the RAW cache when the prepared frame kept it there, else from its file (pooled), writing a camera RAW
// frame to the cache when one is given. A failure is carried in the Opening, never raised; a stop request kills
// a running camera RAW decode at once.
std::future<Opening> StartOpen(std::string path, const Prepared* prepared, RawCache* cache, int frameIndex,
                               PictureDecoder pictures = {}, std::stop_token stop = {});

// Reads a frame: its picture and the size it will have once prepared (half the mosaic for a colour mosaic).
Opening Open(const std::string& path, bool pooled, const PictureDecoder& pictures = {}, std::stop_token stop = {});

// Calibrates (masters may be null), cleans lone defects and, for a mosaic, debayers. The stack's layout is set
// from the first mosaic's header, checked on its pixels; its note joins `notes` when given. A mosaic without a
// pattern fails with NotSupportedException. The picture's samples move into the result; a mosaic's picture
// keeps the cleaned mosaic only when it was read again (the stack's first frame, the bilinear debayer), and
// otherwise keeps none, its buffer given back to the pool.
Loaded Prepare(const std::shared_ptr<FitsImage>& image, bool mosaic, const CalibrationMasters* masters,
               std::optional<BayerLayout>& layout, std::vector<std::string>* notes, bool bilinear);

// One count of a frame's data: 1 for ADU, 1/65535 for float samples in 0 ... 1.
double DataUnitOf(const FitsImage& image);

} // namespace halvorn::processor
