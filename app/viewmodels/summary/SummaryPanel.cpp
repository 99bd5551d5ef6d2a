#include "viewmodels/summary/SummaryPanel.h"

#include "viewmodels/frames/FramesPanel.h"
#include "viewmodels/move/MovePanel.h"
#include "viewmodels/scan/ScanPanel.h"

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

QString MoveLabel(int count, const QString& word) {
    if (count == 1) {
        return "Move 1 " + word + " frame…";
    }
    return "Move " + QString::number(count) + " " + word + " frames…";
}

} // namespace

SummaryPanel::SummaryPanel(SettingsSaver& settings, const NumberCulture& culture, const FramesPanel& frames,
                           const ScanPanel& scan, MovePanel& move, QObject* parent)
    : QObject(parent), m_settings(settings), m_culture(culture), m_frames(frames), m_scan(scan), m_move(move) {}

MovePolicy SummaryPanel::SummaryPolicy() const {
    return m_settings.Settings().SummaryMove == AllRejectedSetting ? MovePolicy::AllRejected : MovePolicy::UnusableOnly;
}

void SummaryPanel::Refresh() {
    if (!m_frames.IsSummaryView() || m_frames.AllRows().empty()) {
        if (!m_storage) {
            return;
        }
        m_storage.reset();
    } else {
        m_storage = StorageSummary::Build(m_frames.AllRows(), SummaryPolicy(), m_culture);
    }
    emit StorageChanged();
    emit SummaryGroupsChanged();
}

bool SummaryPanel::HasFramesToMove() const {
    return m_storage && m_storage->MoveCount() > 0 && !m_scan.IsRunning();
}

void SummaryPanel::SetSummaryMove(const QString& value) {
    if (m_settings.Settings().SummaryMove == value.toStdString()) {
        return;
    }
    m_settings.Settings().SummaryMove = value.toStdString();
    m_settings.Request();
    emit SummaryPolicyChanged();
    Refresh();
}

std::vector<const SummaryGroup*> SummaryPanel::SummaryGroups() const {
    std::vector<const SummaryGroup*> groups;
    if (!m_storage) {
        return groups;
    }
    for (const auto& group : m_storage->Groups()) {
        groups.push_back(&group);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const SummaryGroup* left, const SummaryGroup* right) {
        return left->Label().toLower().localeAwareCompare(right->Label().toLower()) < 0;
    });
    const QString key = m_summarySort;
    const bool descending = m_summaryDescending;
    std::stable_sort(groups.begin(), groups.end(), [&](const SummaryGroup* left, const SummaryGroup* right) {
        const SummaryGroup* first = descending ? right : left;
        const SummaryGroup* second = descending ? left : right;
        if (key == "target") {
            return first->Label().toUpper().localeAwareCompare(second->Label().toUpper()) < 0;
        }
        return SortValue(*first, key) < SortValue(*second, key);
    });
    return groups;
}

QVariantList SummaryPanel::SummaryGroupValues() const {
    QVariantList values;
    for (const SummaryGroup* group : SummaryGroups()) {
        values.push_back(QVariant::fromValue(*group));
    }
    return values;
}

void SummaryPanel::SortSummary(const QString& key) {
    if (key == m_summarySort) {
        m_summaryDescending = !m_summaryDescending;
    } else {
        m_summarySort = key;
        m_summaryDescending = key != "target";
    }
    emit SummaryGroupsChanged();
}

QString SummaryPanel::SortHeader(const QString& key, const QString& title) const {
    if (key != m_summarySort) {
        return title;
    }
    return title + (m_summaryDescending ? " ▼" : " ▲");
}

void SummaryPanel::MoveOut() {
    if (m_storage) {
        m_move.OpenMoveOf(m_storage->ToMove(), "rejected");
    }
}

void SummaryPanel::MoveGroup(int index) {
    const auto groups = SummaryGroups();
    if (index < 0 || static_cast<std::size_t>(index) >= groups.size() || m_scan.IsRunning()) {
        return;
    }
    const SummaryGroup& group = *groups[static_cast<std::size_t>(index)];
    m_move.OpenMoveOf(group.ToMove(), SummaryPolicy() == MovePolicy::AllRejected ? "rejected" : "unusable",
                      group.Label());
}

void SummaryPanel::OpenSummaryLine(int index, const QString& kind) {
    const auto groups = SummaryGroups();
    if (index < 0 || static_cast<std::size_t>(index) >= groups.size()) {
        return;
    }
    const SummaryGroup& group = *groups[static_cast<std::size_t>(index)];
    const SummaryPick pick = kind == "kept"       ? group.Kept()
                             : kind == "weaker"   ? group.Weaker()
                             : kind == "unusable" ? group.Unusable()
                                                  : group.All();
    if (pick.Any()) {
        emit PickOpened(pick);
    }
}

QString SummaryPanel::MoveRejectedLabel() const {
    return MoveLabel(m_frames.BadCount(), "rejected");
}

QString SummaryPanel::MoveGoodLabel() const {
    return MoveLabel(m_frames.GoodCount(), "good");
}

} // namespace halvorn::app
