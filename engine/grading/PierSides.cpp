/*
 * Splits frames into one list per pier side by a linear search over the sides met so far.
 */
#include "grading/PierSides.h"

#include "measure/FrameResult.h"

#include <algorithm>
#include <string>

namespace halvorn {

std::vector<std::vector<FrameResult*>> ByPierSide(std::span<FrameResult* const> frames,
                                                  const std::function<bool(const FrameResult&)>& keep) {
    // Two parallel lists: sides[i] names the side of groups[i], so both must grow together.
    std::vector<std::string> sides;
    std::vector<std::vector<FrameResult*>> groups;
    for (FrameResult* frame : frames) {
        if (!keep(*frame)) {
            continue;
        }
        // Frames without a side share the group of the empty text instead of being dropped.
        const std::string side = frame->PierSide.value_or("");
        const auto found = std::find(sides.begin(), sides.end(), side);
        if (found == sides.end()) {
            sides.push_back(side);
            groups.push_back({frame});
        } else {
            groups[static_cast<std::size_t>(found - sides.begin())].push_back(frame);
        }
    }
    return groups;
}

} // namespace halvorn
