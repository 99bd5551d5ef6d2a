// The frame list's order: the list's column, the viewer's choice and the direction.
#include "viewmodels/frames/FramesPanel.h"

#include "viewmodels/common/PropertyRule.h"

#include <algorithm>

namespace halvorn::app {
namespace {

// Highest key accepted as a list sort index, by both SetSortIndex and the header command.
constexpr int LastSortKey = static_cast<int>(SortKey::Exposure);

} // namespace

// Position is what m_viewerSortIndex stores, so this order must match ViewerSortLabels entry for
// entry: index 2 is FilterTime here and "Filter, then time" there.
const std::vector<SortKey>& FramesPanel::ViewerSortKeys() {
    static const std::vector<SortKey> Keys = {
        SortKey::Time,     SortKey::Name,     SortKey::FilterTime, SortKey::TargetFilterTime,
        SortKey::Exposure, SortKey::Altitude, SortKey::Fwhm,       SortKey::Stars};
    return Keys;
}

QStringList FramesPanel::SortLabels() {
    return {"Name", "Verdict", "Trailing", "Angle", "FWHM", "Stars", "Cloud glow", "Altitude", "Reasons"};
}

QStringList FramesPanel::ViewerSortLabels() {
    return {"Capture time", "Name",     "Filter, then time", "Target, filter, time",
            "Exposure",     "Altitude", "FWHM (measured)",   "Stars (measured)"};
}

SortKey FramesPanel::Sort() const {
    if (!m_viewerMode) {
        return static_cast<SortKey>(m_sortIndex);
    }
    const auto& keys = ViewerSortKeys();
    // SetViewerSortIndex only bounds the index from below, so the upper end is held here: with 8
    // keys, an index of 12 reads position 7, Stars.
    return keys[static_cast<std::size_t>(std::clamp(m_viewerSortIndex, 0, static_cast<int>(keys.size()) - 1))];
}

RowOrder FramesPanel::CurrentOrder() const {
    return RowOrder(Sort(), m_sortDescending, m_viewerMode, m_look.Filters());
}

int FramesPanel::ActiveSortIndex() const {
    if (!m_viewerMode) {
        return m_sortIndex;
    }
    const int key = static_cast<int>(Sort());
    // In viewer mode, keys from Time onwards have no column in the list to mark, hence -1.
    return key < static_cast<int>(SortKey::Time) ? key : -1;
}

void FramesPanel::SetSortIndex(int key) {
    if (key < 0 || key > LastSortKey || !Assign(m_sortIndex, key)) {
        return;
    }
    emit SortChanged();
    // While SetSort is changing key and direction together, the filter run is left to it.
    if (!m_settingSort) {
        ApplyFilter();
    }
}

void FramesPanel::SetSortDescending(bool on) {
    if (!Assign(m_sortDescending, on)) {
        return;
    }
    emit SortChanged();
    if (!m_settingSort) {
        ApplyFilter();
    }
}

QString FramesPanel::SortDirectionText() const {
    return m_sortDescending ? "↓" : "↑";
}

void FramesPanel::SetViewerSortIndex(int index) {
    if (!Assign(m_viewerSortIndex, std::max(index, 0))) {
        return;
    }
    emit SortChanged();
    if (!m_settingSort) {
        ApplyFilter();
    }
}

// Sets key and direction with a single ApplyFilter at the end, as m_settingSort holds back the one
// in each setter. An unchanged order does nothing, and neither does a key the viewer doesn't offer
// while in viewer mode.
void FramesPanel::SetSort(SortKey key, bool descending) {
    if (m_viewerMode) {
        const auto& keys = ViewerSortKeys();
        const auto choice = std::find(keys.begin(), keys.end(), key);
        if (choice == keys.end()) {
            return;
        }
        const int index = static_cast<int>(choice - keys.begin());
        if (index == m_viewerSortIndex && descending == m_sortDescending) {
            return;
        }
        m_settingSort = true;
        SetViewerSortIndex(index);
    } else {
        if (static_cast<int>(key) == m_sortIndex && descending == m_sortDescending) {
            return;
        }
        m_settingSort = true;
        SetSortIndex(static_cast<int>(key));
    }
    SetSortDescending(descending);
    m_settingSort = false;
    ApplyFilter();
}

Command* FramesPanel::SetSortCommand() {
    // The list's column header: the same column again turns the direction round.
    return m_commands.Get("SetSort", [this](const QVariant& column) {
        const int key = column.toInt();
        if (key >= 0 && key <= LastSortKey) {
            // Descending only if the column is already the active one and ascending: first click
            // on a new column sorts ascending, the second descending, the third ascending again.
            SetSort(static_cast<SortKey>(key), key == static_cast<int>(Sort()) && !m_sortDescending);
        }
    });
}

} // namespace halvorn::app
