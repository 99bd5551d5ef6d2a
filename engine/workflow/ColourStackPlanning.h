#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {

struct FrameResult;
struct NumberCulture;

// The checks and choices of planning one role's stack for a colour picture that need nothing but the frames: enough
// frames, enough memory, the frames a cap keeps and the registration reference. Failures are InvalidOperation
// errors whose text the user reads.
namespace ColourStackPlanning {

// Frame sets of a stack: 0 good frames, 1 good and rejected ones.
constexpr int AllFramesSet = 1;

// "<name> has fewer than two good, measured frames to stack: scan with Metrics on first." ("good, " left out for
// the set of all frames) when fewer than 2 frames are given.
void CheckEnoughFrames(const std::string& name, std::size_t frames, int frameSet);

// Stacking holds about 48 bytes per pixel of the first frame (its binned plane counted at full size): more than 80 %
// of the available memory fails with "Stacking the <name> frames needs about <g> GB of free memory.". Unknown
// memory (none or 0) skips the check.
void CheckMemory(const std::string& name, const FrameResult& first, std::optional<std::int64_t> availableBytes,
                 const NumberCulture& culture);

// The frames a stack takes: with a cap above 1 and below their number, the cap sharpest in capping order (ties keep
// their order); then ordered by path.
std::vector<const FrameResult*> FramesToStack(std::vector<const FrameResult*> frames, int cap);

// The reference among frames in path order, by the rule every stack of a night follows (StackReference, the
// registration's usual floor of matched stars): a frame the others can register to, the sharpest and roundest of
// those; 0 when none qualifies.
int ReferenceIndex(const std::vector<const FrameResult*>& frames);

} // namespace ColourStackPlanning
} // namespace halvorn
