#pragma once

#include "process/GaiaConeQuery.h"
#include "viewmodels/workflow/WorkflowSetup.h"
#include "workflow/FileWorkflowInputs.h"

#include <filesystem>
#include <stop_token>
#include <string>

namespace halvorn::app {

// A target's workflow setup made from its stack files: the workflows the recipes propose for those stacks (the
// recommended one first), their cache files in a scratch folder of the target inside the stack store's temporary
// folder, and the outside tools found on this machine. The services the steps work with are made here and kept
// with the setup. Fails with std::invalid_argument when the stacks give no workflow.
WorkflowSetup StackFilesSetup(const std::string& target, const FileWorkflowInputs::Files& files,
                              const std::filesystem::path& temporaryRoot, const GaiaConeQuery::Options& catalogue,
                              std::stop_token stop);

} // namespace halvorn::app
