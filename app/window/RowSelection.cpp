/*
 * Turns one click into a new selection by building a set of chosen rows, then reading that set
 * back in the shown order.
 */
#include "window/RowSelection.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace halvorn::app {

RowSelection::Result RowSelection::Click(const std::vector<FrameRow*>& shown, const std::vector<FrameRow*>& selected,
                                         FrameRow* anchor, FrameRow* clicked, bool ctrl, bool shift) {
    const auto clickedAt = std::find(shown.begin(), shown.end(), clicked);
    // A click on a row that isn't shown leaves the selection and the anchor as they were.
    if (clickedAt == shown.end()) {
        return {selected, selected.empty() ? nullptr : selected.front(), anchor};
    }
    std::set<const FrameRow*> chosen;
    if (ctrl) {
        chosen.insert(selected.begin(), selected.end());
    }
    Result result;
    result.Anchor = clicked;
    result.Current = clicked;
    const auto anchorAt = std::find(shown.begin(), shown.end(), anchor);
    // With no anchor among the shown rows, Shift falls through to the branches below.
    if (shift && anchorAt != shown.end()) {
        // The anchor may lie on either side: anchor 3 and click 1 choose rows 1 to 3, next()
        // taking in the far end.
        const auto [first, last] = std::minmax(anchorAt, clickedAt);
        chosen.insert(first, std::next(last));
        result.Anchor = anchor;
    } else if (ctrl && chosen.contains(clicked)) {
        chosen.erase(clicked);
        result.Current = nullptr;
    } else {
        chosen.insert(clicked);
    }
    // Copying from the shown rows drops selected ones that are no longer shown.
    std::copy_if(shown.begin(), shown.end(), std::back_inserter(result.Selected),
                 [&chosen](const FrameRow* row) { return chosen.contains(row); });
    if (result.Current == nullptr && !result.Selected.empty()) {
        result.Current = result.Selected.front();
    }
    return result;
}

} // namespace halvorn::app
