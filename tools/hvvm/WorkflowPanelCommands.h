#pragma once

#include "Commands.h"

#include <optional>

namespace halvorn::app {
class WorkflowViewModel;
}

namespace halvorn::hvvm {

// The step panel as "workflow panel" and every workflow command print it: the switches, the editor shown, every
// panel value (the noise panel's as "Denoise.<name>"), the chosen step's record by field names and the name lists.
Json PanelJson(const app::WorkflowViewModel& model);

// "workflow panel", "set NAME VALUE", "reset NAME" and "crop ..."; none for any other command.
std::optional<Json> RunPanelCommand(Session& session, app::WorkflowViewModel& model, const Arguments& args);

} // namespace halvorn::hvvm
