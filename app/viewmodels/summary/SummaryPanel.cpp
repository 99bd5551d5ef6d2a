/*
 * Turns the frame list's rows into a StorageSummary and serves its groups in the chosen order,
 * with the commands that act on them. Refresh builds or drops m_storage, and SummaryGroups hands
 * out pointers into it, so these hold only until the next Refresh. A line is known by its place in
 * the current order, which is why the methods that take an index sort the groups again and look it
 * up there. Moves are opened on the move panel, and picks leave through PickOpened.
 */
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
    // "frees", the first sort key, ends here, as does any key not named above. A double holds
    // whole byte counts exactly up to 2^53.
    return static_cast<double>(group.FreedBytes());
}

QString MoveLabel(int count, const QString& word) {
    if (count == 1) {
        return "Move 1 " + word + " frame…";
    }
    return "Move " + QString::number(count) + " " + word + " frames…";
}

} // namespace

// Both connections name this as their context, so Qt ends them when the panel is destroyed.
SummaryPanel::SummaryPanel(SettingsSaver& settings, const NumberCulture& culture, FramesPanel& frames,
                           const ScanPanel& scan, MovePanel& move, QObject* parent)
    : QObject(parent), m_settings(settings), m_culture(culture), m_frames(frames), m_scan(scan), m_move(move) {
    // The commands' tests read the list's narrowing and the scan, which announce their changes elsewhere.
    connect(&frames, &FramesPanel::FocusChanged, this, [this] { m_commands.ReevaluateAll(); });
    connect(&scan, &ScanPanel::IsRunningChanged, this, [this] { m_commands.ReevaluateAll(); });
}

MovePolicy SummaryPanel::SummaryPolicy() const {
    // Any stored text other than "all", an empty or unknown one included, means the unusable
    // frames only.
    return m_settings.Settings().SummaryMove == AllRejectedSetting ? MovePolicy::AllRejected : MovePolicy::UnusableOnly;
}

void SummaryPanel::Refresh() {
    if (!m_frames.IsSummaryView() || m_frames.AllRows().empty()) {
        // There was no summary and there is none now, so nothing is announced.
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
    // The setting is written before the signal because the policy getters read it from there.
    // Refresh comes last and builds the groups anew under the new policy.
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
    // Labels are put in ascending order first, whatever the chosen direction, so that the stable
    // sort below leaves equal values in label order. Groups C, A and B with 5, 9 and 5 frames come
    // out as A, B, C when sorted by frames descending.
    std::stable_sort(groups.begin(), groups.end(), [](const SummaryGroup* left, const SummaryGroup* right) {
        return left->Label().toLower().localeAwareCompare(right->Label().toLower()) < 0;
    });
    const QString key = m_summarySort;
    const bool descending = m_summaryDescending;
    // Descending swaps the operands instead of negating the result: a negated "less" would call
    // equal groups less than each other, which std::stable_sort does not allow. Reversing the
    // finished list would turn the label order of ties around.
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
    // From the initial "frees" descending, "time" sorts descending, "time" again ascending, and
    // "target" then ascending. The order is worked out when the groups are read, so no Refresh is
    // needed.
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
    // The scan is tested here as well as in the command, since this method can also be invoked
    // directly.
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
    // A kind that is none of these three, such as "all" or an empty text, picks the whole line.
    const SummaryPick pick = kind == "kept"       ? group.Kept()
                             : kind == "weaker"   ? group.Weaker()
                             : kind == "unusable" ? group.Unusable()
                                                  : group.All();
    if (pick.Any()) {
        emit PickOpened(pick);
    }
}

// Counted by the frame list and not by m_storage, so the label does not depend on a summary being
// built.
QString SummaryPanel::MoveRejectedLabel() const {
    return MoveLabel(m_frames.BadCount(), "rejected");
}

QString SummaryPanel::MoveGoodLabel() const {
    return MoveLabel(m_frames.GoodCount(), "good");
}

const SummaryGroup* SummaryPanel::GroupAt(const QVariant& index) const {
    bool isNumber = false;
    // toInt gives 0 for a missing or non-numeric value, which alone would pass for the first line;
    // the flag tells the two apart.
    const int at = index.toInt(&isNumber);
    const auto groups = SummaryGroups();
    if (!isNumber || at < 0 || static_cast<std::size_t>(at) >= groups.size()) {
        return nullptr;
    }
    return groups[static_cast<std::size_t>(at)];
}

Command* SummaryPanel::MoveOutCommand() {
    return m_commands.Get(
        "MoveOut", [this](const QVariant&) { MoveOut(); }, [this] { return HasFramesToMove(); });
}

Command* SummaryPanel::MoveGroupCommand() {
    return m_commands.Get(
        "MoveGroup", [this](const QVariant& index) { MoveGroup(index.toInt()); },
        [this] { return m_storage.has_value() && !m_scan.IsRunning(); });
}

Command* SummaryPanel::OpenSummaryPickCommand() {
    return m_commands.Get(
        "OpenSummaryPick",
        [this](const QVariant& pick) {
            const QVariantMap values = pick.toMap();
            // Tests the raw value before it becomes an int, so a pick without a usable Index opens
            // nothing.
            if (GroupAt(values.value("Index")) != nullptr) {
                OpenSummaryLine(values.value("Index").toInt(), values.value("Kind").toString());
            }
        },
        [this] { return m_storage.has_value(); });
}

Command* SummaryPanel::SetSummaryMoveCommand() {
    return m_commands.Get("SetSummaryMove", [this](const QVariant& value) {
        // Whatever the view sends, only "all" or "unusable" reaches the settings by this way.
        SetSummaryMove(value.toString() == AllRejectedSetting ? AllRejectedSetting : "unusable");
    });
}

Command* SummaryPanel::SortSummaryCommand() {
    return m_commands.Get("SortSummary", [this](const QVariant& key) {
        static const QStringList Keys{"target", "frames", "time", "frees", "action"};
        // An unknown key would sort by freed bytes while no column header showed an arrow, so it
        // is ignored.
        if (Keys.contains(key.toString())) {
            SortSummary(key.toString());
        }
    });
}

// The test depends on the list's narrowing, which the constructor's FocusChanged connection has
// evaluated again on each change.
Command* SummaryPanel::BackToSummaryCommand() {
    return m_commands.Get(
        "BackToSummary", [this](const QVariant&) { m_frames.BackToSummary(); }, [this] { return m_frames.HasFocus(); });
}

Command* SummaryPanel::ClearFocusCommand() {
    return m_commands.Get(
        "ClearFocus", [this](const QVariant&) { m_frames.ClearFocus(); }, [this] { return m_frames.HasFocus(); });
}

} // namespace halvorn::app
