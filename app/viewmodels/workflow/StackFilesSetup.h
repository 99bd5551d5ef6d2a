#pragma once

#include "process/GaiaConeQuery.h"
#include "viewmodels/workflow/WorkflowSetup.h"
#include "workflow/FileWorkflowInputs.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {
class PictureSolver;
} // namespace halvorn

namespace halvorn::app {

// A target's workflow setup made from its stack files: the workflows the recipes propose for those stacks (the
// recommended one first), their cache files in a scratch folder of the target inside the stack store's temporary
// folder, and the outside tools found on this machine. The services the steps work with are made here and kept
// with the setup. Fails with std::invalid_argument when the stacks give no workflow.
// Makes the workflows' inputs once the services they may read are made; what the providers need to outlive the
// workflows goes into `state`.
using InputsMaker = std::function<WorkflowInputs(const OutsideTools& tools, const GaiaConeQuery& catalogue,
                                                 std::shared_ptr<const void>& state)>;
// A target's workflow setup over the inputs made: the workflows the recipes propose for the filters (role letters
// in "LRGBHOS") and the inputs, as StackFilesSetup; fails with std::invalid_argument and `noWorkflow` when they give
// none. The steps and reviews solve their pictures with `solver` (the window's star database; none: the colour
// calibration falls back to the stellar locus), which the setup keeps alive.
WorkflowSetup InputsSetup(const std::string& target, const std::string& filters, const InputsMaker& makeInputs,
                          const std::filesystem::path& temporaryRoot, const GaiaConeQuery::Options& catalogue,
                          std::shared_ptr<const PictureSolver> solver, std::stop_token stop,
                          const std::string& noWorkflow);

// The files of the filters' stacks, then the colour camera's broadband and dual-band ones, then the mosaic panels',
// each once.
std::vector<std::filesystem::path> StackFilesOf(const FileWorkflowInputs::Files& files);

WorkflowSetup StackFilesSetup(const std::string& target, const FileWorkflowInputs::Files& files,
                              const std::filesystem::path& temporaryRoot, const GaiaConeQuery::Options& catalogue,
                              std::shared_ptr<const PictureSolver> solver, std::stop_token stop);

} // namespace halvorn::app
