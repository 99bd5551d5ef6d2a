#pragma once

#include "workflow/graph/Workflow.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace halvorn {
class OutsideTools;
}

namespace halvorn::app {

// What the workflow window opens with: the target, the workflows proposed for it (the recommended one first, at
// least one), the scratch folder their cache files go to and the stack files they start from. The workflows' steps
// keep references to the services they were built with; Keep holds those alive as long as the workflows.
struct WorkflowSetup {
    std::string Target;
    std::vector<std::shared_ptr<Workflow>> Workflows;
    // The target's scratch folder; deleted when the window closes, but only when it lies inside TemporaryRoot.
    std::filesystem::path TemporaryDirectory;
    // The stack store's temporary folder.
    std::filesystem::path TemporaryRoot;
    std::vector<std::filesystem::path> StackFiles;
    // The outside tools, for the names of the programs a step runs; may be none.
    const OutsideTools* Tools = nullptr;
    std::shared_ptr<const void> Keep;
};

} // namespace halvorn::app
