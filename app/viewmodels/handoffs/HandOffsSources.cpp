#include "viewmodels/handoffs/HandOffsPanel.h"

#include "colour/ColourPalette.h"

namespace halvorn::app {

namespace {

std::vector<const SessionFacts*> PointersTo(const std::vector<SessionFacts>& facts) {
    std::vector<const SessionFacts*> pointers;
    pointers.reserve(facts.size());
    for (const SessionFacts& session : facts) {
        pointers.push_back(&session);
    }
    return pointers;
}

} // namespace

std::optional<WorkflowSources> HandOffsPanel::WorkflowSourcesOf(const std::vector<SessionFacts>& facts,
                                                                const std::optional<std::string>& target,
                                                                const std::vector<std::string>& panelTargets) {
    return WorkflowSourcing::Find(target, panelTargets, m_needs.SelectedTarget(), PointersTo(facts), Filters());
}

void HandOffsPanel::RefreshWorkflows(bool hasColourOptions) {
    const bool has = HasWorkflows(hasColourOptions);
    if (has != m_hasWorkflows) {
        m_hasWorkflows = has;
        emit HasWorkflowsChanged();
    }
}

int HandOffsPanel::WorkflowSetOf(const SessionFacts& session) const {
    constexpr int allFrames = 1;
    const auto remembered = m_needs.RememberedFrameSet(WorkflowSourcing::WorkflowSetKey(session));
    return remembered == allFrames ? allFrames : 0;
}

std::vector<std::string> HandOffsPanel::TargetsToJoin(const std::string& target) const {
    const std::vector<SessionFacts> facts = SessionFactsOf();
    return WorkflowSourcing::TargetsToJoin(target, PointersTo(facts));
}

bool HandOffsPanel::HasWorkflows(bool hasColourOptions) {
    if (hasColourOptions) {
        return true;
    }
    if (m_needs.IsBusy()) {
        return false;
    }
    const auto target = m_needs.SelectedTarget();
    if (!target) {
        return false;
    }
    const std::vector<SessionFacts> facts = SessionFactsOf();
    std::vector<const SessionFacts*> ofTarget;
    for (const SessionFacts& session : facts) {
        if (SameName(session.Target, *target)) {
            ofTarget.push_back(&session);
        }
    }
    const SessionFilters filters = Filters();
    if (filters.HasCameraFrames(ofTarget)) {
        return true;
    }
    const auto sources = WorkflowSourcing::Find(target, {}, std::nullopt, PointersTo(facts), filters);
    return sources && sources->Panels.size() >= 2 && !Palettes::Available(sources->PanelRoles).empty();
}

} // namespace halvorn::app
