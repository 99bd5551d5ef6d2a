/*
 * Keeps the choices for one stack on top of facts fixed at construction. Indexes for the frame set
 * and the filter type are clamped, while a pick in a master list is refused when it is out of
 * range. Picks by index or by path all pass through Pick, which signals only a real change;
 * SetOptions replaces a list and signals every time. Chosen finally reduces the four entries to
 * those set by hand.
 */
#include "viewmodels/handoffs/WorkflowMastersRow.h"

#include <algorithm>
#include <filesystem>

namespace halvorn::app {

// Members are initialised in the order they are declared, so m_facts must stay declared ahead of
// m_frameSet and m_type, which read it here.
WorkflowMastersRow::WorkflowMastersRow(Facts facts, QObject* parent)
    : QObject(parent), m_facts(std::move(facts)), m_frameSet(std::clamp(m_facts.FrameSetIndex, 0, 1)),
      m_type(std::clamp(m_facts.TypeIndex, 0, 2)) {}

int WorkflowMastersRow::StartingFrameSet(std::optional<int> remembered, int good, int all) {
    if (remembered) {
        return std::clamp(*remembered, 0, 1);
    }
    constexpr int fewGood = 4;
    // With 4 good frames, 8 in all start on the second set and 7 on the first. The max keeps a
    // count of 0 good from passing with any total: it then takes at least 2 frames.
    return good <= fewGood && all >= 2 * std::max(good, 1) ? 1 : 0;
}

QString WorkflowMastersRow::AutomaticText(const std::vector<std::optional<std::string>>& nightly) {
    std::vector<std::string> distinct;
    for (const auto& path : nightly) {
        if (path && std::ranges::find(distinct, *path) == distinct.end()) {
            distinct.push_back(*path);
        }
    }
    if (distinct.empty()) {
        return QStringLiteral("Automatic: none found");
    }
    // Entries without a master were skipped above but count here: one file name is shown only if
    // it serves every entry, so a file for two frames and none for a third gives the "each night's
    // own" text.
    const bool everyNightHasOne = std::ranges::all_of(nightly, [](const auto& path) { return path.has_value(); });
    if (distinct.size() == 1 && everyNightHasOne) {
        return QStringLiteral("Automatic: ") + QString::fromStdString(std::filesystem::path(distinct.front()).filename().string());
    }
    return QStringLiteral("Automatic: each night's own (%1 files)").arg(distinct.size());
}

QStringList WorkflowMastersRow::FrameSetNames() const {
    return {QStringLiteral("Good frames (%1)").arg(m_facts.GoodCount),
            QStringLiteral("Good and rejected (%1)").arg(m_facts.AllCount)};
}

void WorkflowMastersRow::SetFrameSetIndex(int index) {
    m_frameSet = std::clamp(index, 0, 1);
    // The warning follows every switch, also one back to the same set.
    emit FrameSetIndexChanged();
    emit FrameWarningChanged();
    emit HasFrameWarningChanged();
}

QString WorkflowMastersRow::FrameWarning() const {
    // The count follows the chosen set, so the warning can come and go with the switch: 4 frames
    // warn, 5 do not.
    const int frames = m_frameSet == 1 ? m_facts.AllCount : m_facts.GoodCount;
    if (frames >= WarnBelowFrames) {
        return {};
    }
    return QStringLiteral("Only %1 frames: satellite trails and other outliers cannot be taken out.").arg(frames);
}

QStringList WorkflowMastersRow::TypeNames() {
    return {QStringLiteral("Broadband (no filter, UV/IR cut, light-pollution)"),
            QStringLiteral("Dual-band Ha + OIII (L-eXtreme, ALP-T, D1...)"),
            QStringLiteral("Dual-band SII + OIII (D2...)")};
}

void WorkflowMastersRow::SetTypeIndex(int index) {
    m_type = std::clamp(index, 0, 2);
    emit TypeIndexChanged();
}

char WorkflowMastersRow::EffectiveRole() const {
    if (!m_facts.HasTypeChoice) {
        return m_facts.Role;
    }
    return m_type == 1 ? 'D' : m_type == 2 ? 'E' : 'C';
}

std::optional<MasterOption> WorkflowMastersRow::Choice(MasterKind kind) const {
    const MasterOption* chosen = m_lists.Chosen(kind);
    // The entry is copied out, so a caller can keep it across a later SetOptions.
    return chosen != nullptr ? std::optional(*chosen) : std::nullopt;
}

void WorkflowMastersRow::SetOptions(MasterKind kind, std::vector<MasterOption> options, int selected) {
    m_lists.Set(kind, std::move(options), selected);
    // Sent after the list and its index are both stored, since the getters behind these signals
    // read m_lists. The list goes first, so a view can take it before the index into it.
    emit ListsChanged();
    emit ChoiceChanged();
}

void WorkflowMastersRow::Pick(MasterKind kind, int index) {
    if (index == m_lists.Index(kind) || !m_lists.Choose(kind, index)) {
        return;
    }
    emit ChoiceChanged();
}

void WorkflowMastersRow::PickAt(int kind, int index) {
    // Checked before the cast, because the number comes from outside and may match no kind: -1 or
    // 4 is ignored.
    if (kind >= 0 && kind < static_cast<int>(AllMasterKinds.size())) {
        Pick(static_cast<MasterKind>(kind), index);
    }
}

bool WorkflowMastersRow::PickPath(MasterKind kind, const std::optional<std::string>& path) {
    const std::optional<int> index = m_lists.IndexOfPath(kind, path);
    if (!index) {
        return false;
    }
    // Pick does nothing when the entry is already chosen; the true below means that the path is in
    // the list, not that the choice changed.
    Pick(kind, *index);
    return true;
}

std::optional<ChosenMasters> WorkflowMastersRow::Chosen() const {
    const auto explicitOf = [&](MasterKind kind) -> std::optional<ChosenMaster> {
        const std::optional<MasterOption> option = Choice(kind);
        // An empty list has no choice and counts as automatic.
        if (!option || option->Automatic) {
            return std::nullopt;
        }
        return ChosenMaster{.Path = option->Path};
    };
    ChosenMasters chosen{.Dark = explicitOf(MasterKind::Dark),
                         .Flat = explicitOf(MasterKind::Flat),
                         .Bias = explicitOf(MasterKind::Bias),
                         .DarkFlat = explicitOf(MasterKind::DarkFlat)};
    if (!chosen.Dark && !chosen.Flat && !chosen.Bias && !chosen.DarkFlat) {
        return std::nullopt;
    }
    return chosen;
}

} // namespace halvorn::app
