#pragma once

#include "viewmodels/workflow/StepLook.h"
#include "workflow/graph/Workflow.h"

#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

// What the window shows of one step's last run, copied from the step where reading it is safe: on the runner's
// thread as its events happen, or on the UI thread while no run goes on or the run waits at a pause. The window
// never reads a step's run fields while the runner may be writing them.
struct StepView {
    std::string Id;
    NodeState State = NodeState::NotRun;
    StepLook Look;
    bool Fresh = false;
    bool Enabled = true;
    double Seconds = 0;
    std::string Note;
    std::optional<std::string> Error;
    int Revision = 0;
    std::optional<PictureMap> Outputs;

    // Every step of the workflow, in its order.
    static std::vector<StepView> AllOf(const Workflow& workflow);
};

} // namespace halvorn::app
