#pragma once

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

namespace halvorn::app {

class FrameRow;

// An extended selection over items shown in an order (the frame list's rows, the rail's nodes): a plain click
// selects one item, Ctrl adds or removes an item, Shift selects the shown items from the anchor (the last item
// clicked without Shift) to the clicked one, Ctrl+Shift adds that range to the selection. Items are compared by
// address only.
template <class Item>
class ExtendedSelection {
public:
    struct Result {
        std::vector<Item*> Selected; // in the shown order
        Item* Current = nullptr;     // the item shown; none when the selection became empty
        Item* Anchor = nullptr;
    };

    static Result Click(const std::vector<Item*>& shown, const std::vector<Item*>& selected, Item* anchor,
                        Item* clicked, bool ctrl, bool shift) {
        const auto clickedAt = std::find(shown.begin(), shown.end(), clicked);
        if (clickedAt == shown.end()) {
            return {selected, selected.empty() ? nullptr : selected.front(), anchor};
        }
        std::set<const Item*> chosen;
        if (ctrl) {
            chosen.insert(selected.begin(), selected.end());
        }
        Result result;
        result.Anchor = clicked;
        result.Current = clicked;
        const auto anchorAt = std::find(shown.begin(), shown.end(), anchor);
        if (shift && anchorAt != shown.end()) {
            const auto [first, last] = std::minmax(anchorAt, clickedAt);
            chosen.insert(first, std::next(last));
            result.Anchor = anchor;
        } else if (ctrl && chosen.contains(clicked)) {
            chosen.erase(clicked);
            result.Current = nullptr;
        } else {
            chosen.insert(clicked);
        }
        std::copy_if(shown.begin(), shown.end(), std::back_inserter(result.Selected),
                     [&chosen](const Item* item) { return chosen.contains(item); });
        if (result.Current == nullptr && !result.Selected.empty()) {
            result.Current = result.Selected.front();
        }
        return result;
    }
};

// The frame list's selection.
using RowSelection = ExtendedSelection<FrameRow>;

} // namespace halvorn::app
