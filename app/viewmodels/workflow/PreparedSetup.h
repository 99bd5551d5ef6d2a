#pragma once

#include "viewmodels/records/ChosenMasters.h"
#include "viewmodels/workflow/WorkflowSetup.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

class HandOffsPanel;
class UiDispatcher;

// A target's workflow setup whose inputs make each stack the first time a step asks for it (the stored one when it
// fits; every letter anew once with `stackAgain`), calibrated with the masters chosen per letter: the workflows the
// recipes suggest for the target's filters and colour-camera frames, titled by the target; for a mosaic, whose panels
// are stacked on demand too (each panel anew once with `stackAgain`), by its base name and panel count
// ("M 94 (2 panels)"). The stack files are the
// target's stored workflow stacks at the time. Fails with std::invalid_argument and the status line's text ("Select a
// frame of the target first.", "<target> has no filters for a workflow (…).").
WorkflowSetup PreparedSetup(HandOffsPanel& handOffs, UiDispatcher& ui, const std::optional<std::string>& target,
                            bool stackAgain, const std::optional<std::map<char, ChosenMasters>>& masters,
                            const std::vector<std::string>& panelTargets);

} // namespace halvorn::app
