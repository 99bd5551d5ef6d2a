#pragma once

#include <vector>

namespace halvorn::app {

class FrameRow;

// The frame list's extended selection: a plain click selects one row, Ctrl adds or removes a row, Shift selects
// the shown rows from the anchor (the last row clicked without Shift) to the clicked one, Ctrl+Shift adds that
// range to the selection. Rows are compared by address only.
class RowSelection {
public:
    struct Result {
        std::vector<FrameRow*> Selected; // in the shown order
        FrameRow* Current = nullptr;     // the row shown in the viewer; none when the selection became empty
        FrameRow* Anchor = nullptr;
    };

    static Result Click(const std::vector<FrameRow*>& shown, const std::vector<FrameRow*>& selected, FrameRow* anchor,
                        FrameRow* clicked, bool ctrl, bool shift);
};

} // namespace halvorn::app
