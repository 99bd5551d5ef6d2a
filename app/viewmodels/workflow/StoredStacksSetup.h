#pragma once

#include "viewmodels/workflow/WorkflowSetup.h"

#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

class HandOffsPanel;

// A target's workflow setup over the workflow stacks already stored for it (none: the selected frame's target),
// the other targets as its panels; the scratch folder lies in the stack store's temporary folder. Fails with
// std::invalid_argument and the text the status line shows when there is no target or none of its stacks.
WorkflowSetup StoredStacksSetup(HandOffsPanel& handOffs, const std::optional<std::string>& target,
                                const std::vector<std::string>& panelTargets);

} // namespace halvorn::app
