/*
 * Turns what is already stored for a target into a workflow setup, after checking that the target
 * has frames and at least one usable file; both refusals are thrown before anything is set up.
 */
#include "viewmodels/workflow/StoredStacksSetup.h"

#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/workflow/StackFilesSetup.h"

#include <stdexcept>

namespace halvorn::app {

WorkflowSetup StoredStacksSetup(HandOffsPanel& handOffs, const std::optional<std::string>& target,
                                const std::vector<std::string>& panelTargets) {
    const auto facts = handOffs.SessionFactsOf();
    const auto sources = handOffs.WorkflowSourcesOf(facts, target, panelTargets);
    StackStore* store = handOffs.Stacks();
    // Has to come before the setup call below, which dereferences both.
    if (!sources || store == nullptr) {
        throw std::invalid_argument("Select a target's frames to open its workflows.");
    }
    const FileWorkflowInputs::Files files = handOffs.ExistingWorkflowFiles(facts, target, panelTargets);
    // One file of any sort is enough: a lone Camera stack passes, with the other fields empty.
    if (files.Stacks.empty() && files.Panels.empty() && !files.Camera && !files.DualBand && !files.DualBandSii) {
        throw std::invalid_argument("Stack the target's frames first: the workflows start from its stacks.");
    }
    return StackFilesSetup(sources->Target, files, store->TemporaryDirectory(), {}, handOffs.Solver(), {});
}

} // namespace halvorn::app
