#pragma once

#include "viewmodels/common/RowKeys.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <type_traits>
#include <vector>

namespace halvorn::app {

class FrameRow;

// How the frame list behaves under the keyboard and its column headers. The keyboard moves the selection one row
// up or down the shown rows, stopping at either end; with nothing selected (or the selection filtered out) the
// first step lands on the first or last row. A header click sorts by its column's key: ascending, unless that key
// is already sorted ascending; the sorted column's header carries a triangle for the direction.
class ListBehaviour {
public:
    // The row a step of delta (-1 or +1) selects, or nullptr when the list is empty.
    static FrameRow* Step(const std::vector<FrameRow*>& shown, const FrameRow* selected, int delta) {
        return StepIn(shown, selected, delta);
    }
    // The same step through any shown items (the rail's lines).
    template <class Item>
    static Item* StepIn(const std::vector<Item*>& shown, const std::type_identity_t<Item>* selected, int delta) {
        if (shown.empty()) {
            return nullptr;
        }
        const auto at = std::find(shown.begin(), shown.end(), selected);
        if (at == shown.end()) {
            return delta < 0 ? shown.back() : shown.front();
        }
        const auto index = static_cast<long>(at - shown.begin()) + delta;
        return shown[static_cast<std::size_t>(std::clamp(index, 0L, static_cast<long>(shown.size()) - 1))];
    }

    // The sort key behind a column's sort member ("Fwhm", "Cloud", …); none for a member the list does not sort by.
    static std::optional<SortKey> IndexFor(const QString& member);
    // The direction a click on the column of `key` sorts in, given the active key and direction.
    static bool DescendingAfterClick(SortKey key, int activeKey, bool descending);
    // A header's text: the title, followed by "  ▲" or "  ▼" while its member's key is the active one (-1: none).
    static QString HeaderText(const QString& title, const QString& member, int activeKey, bool descending);
};

} // namespace halvorn::app
