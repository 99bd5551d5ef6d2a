/*
 * Checks whether one role's frames can be stacked and picks which of them to use. The checks throw
 * a message and change nothing. FramesToStack leaves its result in path order, and ReferenceIndex
 * returns a position in the very list it is given, so the reference must be chosen after the cap
 * and the sorting, and the list not reordered afterwards.
 */
#include "workflow/ColourStackPlanning.h"

#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "measure/FrameResult.h"
#include "stackrecords/StackOptions.h"
#include "workflow/ColourOptions.h"
#include "workflow/StackReference.h"

#include <algorithm>

namespace halvorn {

namespace {

constexpr std::size_t FewestFrames = 2;
constexpr double BytesPerPixel = 48;
constexpr double UsableMemoryShare = 0.8;
constexpr double BytesPerGigabyte = 1024.0 * 1024.0 * 1024.0;

} // namespace

void ColourStackPlanning::CheckEnoughFrames(const std::string& name, std::size_t frames, int frameSet) {
    if (frames < FewestFrames) {
        throw InvalidOperation(name + " has fewer than two " + (frameSet == AllFramesSet ? "" : "good, ") +
                               "measured frames to stack: scan with Metrics on first.");
    }
}

void ColourStackPlanning::CheckMemory(const std::string& name, const FrameResult& first,
                                      std::optional<std::int64_t> availableBytes, const NumberCulture& culture) {
    // Leaves quietly when the memory is unknown, as no limit can then be worked out.
    if (!availableBytes || *availableBytes < 1) {
        return;
    }
    // Width and Height are multiplied back by the bin on both axes, so 3000 x 2000 at bin 2 counts
    // as 24 million pixels, like 6000 x 4000 at bin 1. At 48 bytes each that is 1.152 billion
    // bytes, which fails when less than 1.44 billion are available and is reported as 1.1 GB.
    // Doubles keep the products from overflowing an int.
    const double bin = std::max(1, first.AnalysisBin);
    const double pixels = static_cast<double>(first.Width) * static_cast<double>(first.Height) * bin * bin;
    if (pixels * BytesPerPixel > UsableMemoryShare * static_cast<double>(*availableBytes)) {
        throw InvalidOperation("Stacking the " + name + " frames needs about " +
                               culture.Format(pixels * BytesPerPixel / BytesPerGigabyte, "0.0") +
                               " GB of free memory.");
    }
}

std::vector<const FrameResult*> ColourStackPlanning::FramesToStack(std::vector<const FrameResult*> frames, int cap) {
    // A cap of 1 or less means no cap, not a stack of one frame.
    if (cap > 1 && static_cast<std::size_t>(cap) < frames.size()) {
        std::stable_sort(frames.begin(), frames.end(), [](const FrameResult* a, const FrameResult* b) {
            // Lower CapSharpness values sort first, so the resize below keeps the lowest ones and
            // drops the rest.
            return ColourOptions::CapSharpness(*a) < ColourOptions::CapSharpness(*b);
        });
        frames.resize(static_cast<std::size_t>(cap));
    }
    // Sorted again because the cap leaves the frames in sharpness order, and the reference index
    // relies on path order.
    std::stable_sort(frames.begin(), frames.end(),
                     [](const FrameResult* a, const FrameResult* b) { return a->Path < b->Path; });
    return frames;
}

int ColourStackPlanning::ReferenceIndex(const std::vector<const FrameResult*>& frames) {
    std::vector<FrameResult> lights;
    lights.reserve(frames.size());
    for (const FrameResult* frame : frames) {
        lights.push_back(*frame);
    }
    // The copies are in the same order as the pointers, so the index fits both lists. A result of
    // 0 can mean that the first frame was chosen or that none qualified; the caller cannot tell
    // which.
    return StackReference::Choose(lights, StackOptions{}.MinMatches).value_or(0);
}

} // namespace halvorn
