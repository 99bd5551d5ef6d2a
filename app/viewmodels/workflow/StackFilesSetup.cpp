#include "viewmodels/workflow/StackFilesSetup.h"

#include "common/NumberCulture.h"
#include "process/tools/OutsideTools.h"
#include "process/tools/ToolRouting.h"
#include "workflow/graph/StepTools.h"
#include "workflow/recipes/WorkflowRecipes.h"

#include <memory>
#include <stdexcept>

namespace halvorn::app {
namespace {

// Everything the workflows' steps keep references to, in the order they are made.
struct StackServices {
    explicit StackServices(const FileWorkflowInputs::Files& files, const GaiaConeQuery::Options& options)
        : Tools(ProgramSearchRoots::FromEnvironment()), Steps(Tools), Catalogue(options),
          Inputs(files, NumberCulture::Invariant(), nullptr, &Catalogue, &Tools),
          Recipes{.Steps = Steps,
                  .Tools = Tools,
                  .Culture = NumberCulture::Invariant(),
                  .Catalogue = Catalogue,
                  .Solver = nullptr,
                  .ReferencePeak = 0,
                  .InternalErrors = {}} {}

    OutsideTools Tools;
    RoutedStepTools Steps;
    GaiaConeQuery Catalogue;
    FileWorkflowInputs Inputs;
    // The steps keep a reference to this record itself.
    RecipeServices Recipes;
};

// A folder name of the target: path separators and dots alone would climb out of the temporary folder.
std::string FolderNameOf(const std::string& target) {
    std::string name;
    for (const char c : target) {
        name += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    }
    if (name.empty() || name == "." || name == "..") {
        name = "target";
    }
    return "workflows-" + name;
}

} // namespace

WorkflowSetup StackFilesSetup(const std::string& target, const FileWorkflowInputs::Files& files,
                              const std::filesystem::path& temporaryRoot, const GaiaConeQuery::Options& catalogue,
                              std::stop_token stop) {
    auto services = std::make_shared<StackServices>(files, catalogue);
    ToolRouting::Refresh(services->Tools, stop);
    WorkflowSetup setup;
    setup.Target = target;
    setup.TemporaryRoot = temporaryRoot;
    setup.TemporaryDirectory = temporaryRoot / FolderNameOf(target);
    for (Workflow& workflow :
         WorkflowRecipes::Suggest(files.Filters(), services->Inputs.Inputs(), setup.TemporaryDirectory, services->Recipes)) {
        std::filesystem::create_directories(workflow.Folder);
        Workflow::SweepFolder(workflow.Folder);
        setup.Workflows.push_back(std::make_shared<Workflow>(std::move(workflow)));
    }
    if (setup.Workflows.empty()) {
        throw std::invalid_argument("These stacks give no workflow.");
    }
    for (const auto& [role, path] : files.Stacks) setup.StackFiles.push_back(path);
    for (const auto* path : {&files.Camera, &files.DualBand, &files.DualBandSii}) {
        if (*path) setup.StackFiles.push_back(**path);
    }
    setup.Tools = &services->Tools;
    setup.Keep = services;
    return setup;
}

} // namespace halvorn::app
