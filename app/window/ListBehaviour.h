#pragma once

#include <vector>

namespace halvorn::app {

class FrameRow;

// How the frame list's selection moves by the keyboard: one row up or down the shown rows, stopping at either
// end; with nothing selected (or the selection filtered out) the first step lands on the first or last row.
class ListBehaviour {
public:
    // The row a step of delta (-1 or +1) selects, or nullptr when the list is empty.
    static FrameRow* Step(const std::vector<FrameRow*>& shown, const FrameRow* selected, int delta);
};

} // namespace halvorn::app
