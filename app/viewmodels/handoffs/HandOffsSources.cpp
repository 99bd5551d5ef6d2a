/*
 * Decides whether the selected target has any workflow to offer, and finds the sessions a workflow
 * draws on. Session facts are made afresh for each question and passed on as pointers into that
 * vector, so the vector has to live as long as the answer is read. RefreshWorkflows keeps the last
 * answer and its reason in the panel and signals when either changes.
 */
#include "viewmodels/handoffs/HandOffsPanel.h"

#include "catalog/MosaicBaseName.h"
#include "colour/ColourPalette.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/records/SessionGroup.h"
#include "workflow/ColourOptions.h"

namespace halvorn::app {

std::optional<std::string> HandOffsPanel::SelectedTarget() const {
    const SessionGroup* session = m_needs.State.SelectedSession();
    if (session == nullptr) {
        return std::nullopt;
    }
    return session->Target().toStdString();
}

namespace {

// The pointers lead into `facts`, which must neither grow nor go away while they are in use.
std::vector<const SessionFacts*> OfTarget(const std::vector<SessionFacts>& facts, const std::string& target) {
    std::vector<const SessionFacts*> sessions;
    for (const SessionFacts& session : facts) {
        if (SameName(session.Target, target)) {
            sessions.push_back(&session);
        }
    }
    return sessions;
}

} // namespace

std::vector<const SessionFacts*> HandOffsPanel::PointersTo(const std::vector<SessionFacts>& facts) {
    std::vector<const SessionFacts*> pointers;
    pointers.reserve(facts.size());
    for (const SessionFacts& session : facts) {
        pointers.push_back(&session);
    }
    return pointers;
}

std::optional<WorkflowSources> HandOffsPanel::WorkflowSourcesOf(const std::vector<SessionFacts>& facts,
                                                                const std::optional<std::string>& target,
                                                                const std::vector<std::string>& panelTargets) {
    return WorkflowSourcing::Find(target, panelTargets, SelectedTarget(), PointersTo(facts), Filters());
}

// A reason is looked up only when a target is selected, nothing runs and no workflow is offered;
// during a scan or a stack it stays empty. Of several shortfalls the first one is shown.
void HandOffsPanel::RefreshWorkflows(bool hasColourOptions) {
    const bool has = HasWorkflows(hasColourOptions);
    QString reason;
    const auto target = SelectedTarget();
    const bool busy = m_needs.State.ScanRunning() || m_needs.State.AnyStackRunning();
    if (!has && !busy && target) {
        const std::vector<SessionFacts> facts = SessionFactsOf();
        const std::vector<ColourShortfall> shortfalls = ColourOptions::Shortfalls(OfTarget(facts, *target), Filters());
        if (!shortfalls.empty()) {
            reason = QString::fromStdString(shortfalls.front().Reason);
        }
    }
    // Signals on a real change only, so it can be called as often as wished.
    if (has != m_hasWorkflows || reason != m_workflowsReason) {
        m_hasWorkflows = has;
        m_workflowsReason = reason;
        emit HasWorkflowsChanged();
    }
}

// Remembered value 1 gives 1; any other value gives 0.
int HandOffsPanel::WorkflowSetOf(const SessionFacts& session) const {
    constexpr int allFrames = 1;
    const auto remembered = m_needs.RememberedFrameSet(WorkflowSourcing::WorkflowSetKey(session));
    return remembered == allFrames ? allFrames : 0;
}

std::vector<std::string> HandOffsPanel::TargetsToJoin(const std::string& target) const {
    const std::vector<SessionFacts> facts = SessionFactsOf();
    return WorkflowSourcing::TargetsToJoin(target, PointersTo(facts));
}

bool HandOffsPanel::HasCameraFrames(const std::vector<SessionGroup*>& sessions) {
    // The facts live while the filters read them.
    std::vector<SessionFacts> facts;
    facts.reserve(sessions.size());
    for (const SessionGroup* session : sessions) {
        facts.push_back(FactsOf(*session));
    }
    return Filters().HasCameraFrames(PointersTo(facts));
}

// True when all names share one base name and the sessions hold at least two sibling panels of the
// first. The panels are counted among the sessions, not among `targets`.
bool HandOffsPanel::FormsMosaic(const std::vector<std::string>& targets) const {
    if (targets.empty()) {
        return false;
    }
    const std::string base = BaseMosaicTargetName(targets.front());
    const bool oneBase = std::ranges::all_of(
        targets, [&](const std::string& target) { return SameName(BaseMosaicTargetName(target), base); });
    if (!oneBase) {
        return false;
    }
    const std::vector<SessionFacts> facts = SessionFactsOf();
    return WorkflowSourcing::MosaicSiblingPanels(targets.front(), {}, PointersTo(facts)).size() >= 2;
}

// The cheap answers come first: given colour options settle it, a running scan or stack refuses
// it. Colour-camera frames of the target are then enough by themselves; without them it takes a
// mosaic.
bool HandOffsPanel::HasWorkflows(bool hasColourOptions) {
    if (hasColourOptions) {
        return true;
    }
    if (m_needs.State.ScanRunning() || m_needs.State.AnyStackRunning()) {
        return false;
    }
    const auto target = SelectedTarget();
    if (!target) {
        return false;
    }
    const std::vector<SessionFacts> facts = SessionFactsOf();
    const SessionFilters filters = Filters();
    if (filters.HasCameraFrames(OfTarget(facts, *target))) {
        return true;
    }
    // A mosaic counts with two panels or more, and only if the roles in PanelRoles suffice for at
    // least one palette.
    const auto sources = WorkflowSourcing::Find(target, {}, std::nullopt, PointersTo(facts), filters);
    return sources && sources->Panels.size() >= 2 && !Palettes::Available(sources->PanelRoles).empty();
}

} // namespace halvorn::app
