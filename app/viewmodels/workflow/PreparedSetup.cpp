/*
 * Builds a target's workflow setup from what the hand-offs panel knows at the moment of the call.
 * Session facts lead to the sources, and the sources give the title, the role letters and the
 * flags for the inputs. InputsSetup does the assembling and calls back for the inputs once its
 * tools are ready. StackFiles is then added on top, as a query that runs later.
 */
#include "viewmodels/workflow/PreparedSetup.h"

#include "catalog/MosaicBaseName.h"
#include "common/NumberCulture.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/handoffs/OnDemandInputs.h"
#include "viewmodels/workflow/StackFilesSetup.h"

#include <QPointer>

#include <stdexcept>

namespace halvorn::app {

WorkflowSetup PreparedSetup(HandOffsPanel& handOffs, UiDispatcher& ui, const std::optional<std::string>& target,
                            bool stackAgain, const std::optional<std::map<char, ChosenMasters>>& masters,
                            const std::vector<std::string>& panelTargets) {
    const std::vector<SessionFacts> facts = handOffs.SessionFactsOf();
    const auto sources = handOffs.WorkflowSourcesOf(facts, target, panelTargets);
    StackStore* store = handOffs.Stacks();
    // Both cases end in the same message, and the check has to precede the uses of `sources` and
    // `store` below.
    if (!sources || store == nullptr) {
        throw std::invalid_argument("Select a frame of the target first.");
    }
    const OnDemandInputs inputs(handOffs, ui, NumberCulture::Invariant(),
                                {.Target = sources->Target,
                                 .PanelTargets = panelTargets,
                                 .Masters = masters,
                                 .StackAgain = stackAgain});
    const std::size_t panels = sources->Panels.size();
    // Zero or one panel keeps the plain target name; the base name and count appear from two
    // panels on.
    const std::string title = panels < 2 ? sources->Target
                                         : BaseMosaicTargetName(sources->Target) + " (" + std::to_string(panels) +
                                               " panels)";
    // InputsSetup runs this callback before it returns, which is why it can capture the locals by
    // reference.
    WorkflowSetup setup = InputsSetup(
        title, sources->Roles,
        [&](const OutsideTools& tools, const GaiaConeQuery&, std::shared_ptr<const void>&) {
            return inputs.Inputs(!sources->Broadband.empty(), !sources->HaOiii.empty(), !sources->SiiOiii.empty(),
                                 panels, &tools);
        },
        store->TemporaryDirectory(), {}, handOffs.Solver(), {},
        sources->Target +
            " has no filters for a workflow (it needs R, G and B, Ha and OIII, or a color camera's frames).");
    // The target as found now: the selected frame may change while the window is open.
    setup.StackFiles = [handOffs = QPointer<HandOffsPanel>(&handOffs), found = sources->Target, panelTargets] {
        // The setup can outlive the panel; QPointer then reads null and the list is empty.
        if (!handOffs) {
            return std::vector<std::filesystem::path>{};
        }
        // The session facts are read anew at each call, while the target and its panels stay those
        // captured above.
        return StackFilesOf(handOffs->ExistingWorkflowFiles(handOffs->SessionFactsOf(), found, panelTargets));
    };
    return setup;
}

} // namespace halvorn::app
