/*
 * Builds the storage summary of the frames on screen, sorts its lines, and leads from a line to
 * the move dialog or to the frames behind it. m_storage exists only in the Summary view with rows
 * present, and RefreshStorage is what creates or drops it. Lines are addressed by their position
 * in SummaryGroups, which sorts afresh on each call, so an index holds only for the present sort
 * and storage. Opening a line puts the paths of its frames in m_focus, which narrows the list
 * until DropFocus clears it.
 */
#include "viewmodels/MainViewModel.h"

#include <QLocale>

#include <algorithm>

namespace halvorn::app {

namespace {

constexpr const char* AllRejectedSetting = "all";

// The value a summary line is sorted by for a column key; "target" is sorted by text instead.
double SortValue(const SummaryGroup& group, const QString& key) {
    if (key == "frames") {
        return group.Frames();
    }
    if (key == "time") {
        return group.KeptHours();
    }
    if (key == "action") {
        return group.MoveCount();
    }
    return static_cast<double>(group.FreedBytes());
}

} // namespace

MovePolicy MainViewModel::SummaryPolicy() const {
    // Any stored value other than "all" counts as UnusableOnly, so an unknown or empty setting
    // selects the smaller set of frames.
    return m_settings.Settings().SummaryMove == AllRejectedSetting ? MovePolicy::AllRejected : MovePolicy::UnusableOnly;
}

// Has to run after a change of view mode, rows or policy, since the summary is a snapshot of all
// three. When there was no summary and none is due, it returns without a signal.
void MainViewModel::RefreshStorage() {
    if (m_viewMode != ViewMode::Summary || m_allRows.empty()) {
        if (!m_storage) {
            return;
        }
        m_storage.reset();
    } else {
        m_storage = StorageSummary::Build(m_allRows, SummaryPolicy(), m_culture);
    }
    emit StorageChanged();
    emit SummaryGroupsChanged();
}

bool MainViewModel::HasFramesToMove() const {
    return m_storage && m_storage->MoveCount() > 0 && !m_scan->IsRunning();
}

void MainViewModel::SetSummaryMove(const QString& value) {
    if (m_settings.Settings().SummaryMove == value.toStdString()) {
        return;
    }
    // The new value is stored before the signal and the rebuild, because both lead back to
    // SummaryPolicy, which reads the setting.
    m_settings.Settings().SummaryMove = value.toStdString();
    m_settings.Request();
    emit SummaryPolicyChanged();
    RefreshStorage();
}

// The pointers refer to groups held by m_storage and must not be kept past the next
// RefreshStorage.
std::vector<const SummaryGroup*> MainViewModel::SummaryGroups() const {
    std::vector<const SummaryGroup*> groups;
    if (!m_storage) {
        return groups;
    }
    for (const auto& group : m_storage->Groups()) {
        groups.push_back(&group);
    }
    // Sorting by label first gives ties a fixed order, which the stable sort below preserves.
    std::stable_sort(groups.begin(), groups.end(), [](const SummaryGroup* left, const SummaryGroup* right) {
        return left->Label().toLower().localeAwareCompare(right->Label().toLower()) < 0;
    });
    const QString key = m_summarySort;
    const bool descending = m_summaryDescending;
    std::stable_sort(groups.begin(), groups.end(), [&](const SummaryGroup* left, const SummaryGroup* right) {
        // Descending swaps the operands instead of negating the result, so equal values still
        // compare as equal and stay in label order. With M31 at 12 frames, M33 at 12 and M42 at
        // 30, descending "frames" gives M42, M31, M33.
        const SummaryGroup* first = descending ? right : left;
        const SummaryGroup* second = descending ? left : right;
        if (key == "target") {
            return first->Label().toUpper().localeAwareCompare(second->Label().toUpper()) < 0;
        }
        return SortValue(*first, key) < SortValue(*second, key);
    });
    return groups;
}

QVariantList MainViewModel::SummaryGroupValues() const {
    QVariantList values;
    for (const SummaryGroup* group : SummaryGroups()) {
        // Each group is copied into its QVariant, so the list stays valid after m_storage is
        // rebuilt.
        values.push_back(QVariant::fromValue(*group));
    }
    return values;
}

void MainViewModel::SortSummary(const QString& key) {
    if (key == m_summarySort) {
        m_summaryDescending = !m_summaryDescending;
    } else {
        m_summarySort = key;
        // A new column starts with its largest values on top, while "target" starts from A.
        // Choosing "time" twice therefore gives descending, then ascending.
        m_summaryDescending = key != "target";
    }
    emit SummaryGroupsChanged();
}

QString MainViewModel::SortHeader(const QString& key, const QString& title) const {
    if (key != m_summarySort) {
        return title;
    }
    return title + (m_summaryDescending ? " ▼" : " ▲");
}

QString MainViewModel::MoveLabel(int count, const QString& word) {
    if (count == 1) {
        return "Move 1 " + word + " frame…";
    }
    return "Move " + QString::number(count) + " " + word + " frames…";
}

// Hands over paths and not row pointers, so the dialog does not depend on how long the rows live.
void MainViewModel::OpenMove(const std::vector<FrameRow*>& rows, const QString& kind, const QString& group) {
    std::vector<std::string> paths;
    paths.reserve(rows.size());
    for (const FrameRow* row : rows) {
        paths.push_back(row->Result().Path);
    }
    m_move->OpenMove(paths, kind, group);
}

void MainViewModel::MoveOut() {
    if (m_storage) {
        OpenMove(m_storage->ToMove(), "rejected");
    }
}

void MainViewModel::MoveGroup(int index) {
    const auto groups = SummaryGroups();
    // The index comes from the view and may be out of date. Moving is also refused while a scan is
    // running.
    if (index < 0 || static_cast<std::size_t>(index) >= groups.size() || m_scan->IsRunning()) {
        return;
    }
    const SummaryGroup& group = *groups[static_cast<std::size_t>(index)];
    OpenMove(group.ToMove(), SummaryPolicy() == MovePolicy::AllRejected ? "rejected" : "unusable", group.Label());
}

QString MainViewModel::SessionMoveLabel(int count, const QString& word) const {
    const QString node =
        m_railPanel->SelectedSession() != nullptr ? m_railPanel->SelectedSession()->Label() : QString();
    return "Move " + QString::number(count) + " " + word + (count == 1 ? " frame" : " frames") + " from " + node + "…";
}

// Replaces the session and verdict filters with the frames of the pick. An empty pick changes
// nothing, so the focus set here is never empty.
void MainViewModel::OpenSummaryPick(const SummaryPick& pick) {
    if (!pick.Any()) {
        return;
    }
    m_railPanel->SetSelectedSession(nullptr);
    SetVerdictFilter(VerdictFilter::All);
    std::set<std::string> paths;
    for (const FrameRow* row : pick.Frames) {
        paths.insert(row->Result().Path);
    }
    m_focus = std::move(paths);
    m_focusTitle = pick.Title();
    emit FocusChanged();
    // Must follow the assignment of m_focus and precede the read of m_rows, because the first row
    // shown is the one that gets selected.
    ApplyFilter();
    const auto& shown = m_rows->Items();
    SetSelectedRow(shown.empty() ? nullptr : shown.front());
    SetViewMode(ViewMode::Grid);
}

void MainViewModel::OpenSummaryLine(int index, const QString& kind) {
    const auto groups = SummaryGroups();
    if (index < 0 || static_cast<std::size_t>(index) >= groups.size()) {
        return;
    }
    const SummaryGroup& group = *groups[static_cast<std::size_t>(index)];
    // A kind other than the three named opens all frames of the line.
    OpenSummaryPick(kind == "kept"       ? group.Kept()
                    : kind == "weaker"   ? group.Weaker()
                    : kind == "unusable" ? group.Unusable()
                                         : group.All());
}

// Leaves filtering to the caller and returns whether there was a focus to drop, so that ClearFocus
// refilters only when something changed.
bool MainViewModel::DropFocus() {
    if (!m_focus) {
        return false;
    }
    m_focus.reset();
    m_focusTitle.clear();
    emit FocusChanged();
    return true;
}

void MainViewModel::ClearFocus() {
    if (DropFocus()) {
        ApplyFilter();
    }
}

void MainViewModel::BackToSummary() {
    ClearFocus();
    SetViewMode(ViewMode::Summary);
}

} // namespace halvorn::app
