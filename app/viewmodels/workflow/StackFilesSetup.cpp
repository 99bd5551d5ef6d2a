/*
 * Assembles workflow setups together with the services their steps depend on. InputsSetup makes
 * the services, refreshes the tools, asks the caller's callback for the inputs, and turns the
 * recipes' suggestions into workflows with prepared folders. StackFilesSetup is the variant whose
 * inputs come from stack files. The setup holds plain pointers into the services, so its Keep
 * member must live as long as they are used.
 */
#include "viewmodels/workflow/StackFilesSetup.h"

#include "common/NumberCulture.h"
#include "process/tools/OutsideTools.h"
#include "process/tools/ToolRouting.h"
#include "workflow/graph/StepTools.h"
#include "workflow/recipes/WorkflowRecipes.h"
#include "workflow/reviews/ReviewFactory.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace halvorn::app {
namespace {

// Everything the workflows' steps keep references to, in the order they are made; the inputs' own state last, so
// that it goes before the services it reads.
struct StackServices {
    // Members are initialised in the order of their declaration, whatever the order written here.
    // Steps takes Tools, and Recipes takes the members before it, so moving a declaration can hand
    // out something not yet constructed.
    StackServices(const GaiaConeQuery::Options& options, std::shared_ptr<const PictureSolver> solver)
        : Solver(std::move(solver)), Tools(ProgramSearchRoots::FromEnvironment()), Steps(Tools), Catalogue(options),
          Recipes{.Steps = Steps,
                  .Tools = Tools,
                  .Culture = NumberCulture::Invariant(),
                  .Catalogue = Catalogue,
                  .Solver = Solver.get(),
                  .ReferencePeak = 0,
                  .InternalErrors = {}} {}

    // Shared ownership sits here because Recipes and Reviews receive only the raw pointer, which
    // is null when there is no solver.
    std::shared_ptr<const PictureSolver> Solver;
    OutsideTools Tools;
    RoutedStepTools Steps;
    GaiaConeQuery Catalogue;
    // The steps keep a reference to this record itself.
    RecipeServices Recipes;
    ReviewServices Reviews{
        .Tools = Tools, .Culture = NumberCulture::Invariant(), .Solver = Solver.get(), .Catalogue = Catalogue};
    // Filled by the InputsMaker when its inputs need something kept alive; the erased type is
    // still destroyed properly.
    std::shared_ptr<const void> InputState;
};

// A folder name of the target: path separators and dots alone would climb out of the temporary folder.
std::string FolderNameOf(const std::string& target) {
    // "a/b" gives "workflows-a_b", while an empty name, "." and ".." give "workflows-target".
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

WorkflowSetup InputsSetup(const std::string& target, const std::string& filters, const InputsMaker& makeInputs,
                          const std::filesystem::path& temporaryRoot, const GaiaConeQuery::Options& catalogue,
                          std::shared_ptr<const PictureSolver> solver, std::stop_token stop,
                          const std::string& noWorkflow) {
    // On the heap from the start, so the addresses that the steps and the setup hold stay the same
    // when the setup is moved or copied.
    auto services = std::make_shared<StackServices>(catalogue, std::move(solver));
    // Comes before the inputs and the recipes, as both are given these tools.
    ToolRouting::Refresh(services->Tools, stop);
    const WorkflowInputs inputs = makeInputs(services->Tools, services->Catalogue, services->InputState);
    WorkflowSetup setup;
    setup.Target = target;
    setup.TemporaryRoot = temporaryRoot;
    setup.TemporaryDirectory = temporaryRoot / FolderNameOf(target);
    for (Workflow& workflow : WorkflowRecipes::Suggest(filters, inputs, setup.TemporaryDirectory, services->Recipes)) {
        // The folder is created first so that the sweep has one to work on; an existing folder is
        // no error.
        std::filesystem::create_directories(workflow.Folder);
        Workflow::SweepFolder(workflow.Folder);
        setup.Workflows.push_back(std::make_shared<Workflow>(std::move(workflow)));
    }
    // The recipes may suggest nothing for the given filters. The exception then releases the
    // services, and the caller's text explains why.
    if (setup.Workflows.empty()) {
        throw std::invalid_argument(noWorkflow);
    }
    setup.Tools = &services->Tools;
    setup.Culture = &NumberCulture::Invariant();
    // Captures a plain pointer into the services, so the callback works only while Keep or another
    // owner holds them. The call inside goes to the free function of the same name.
    setup.OpenReview = [reviews = &services->Reviews](const std::string& kind, const std::optional<std::string>& tool,
                                                      const PictureMap& inputs, std::stop_token token) {
        return OpenReview(kind, tool, inputs, *reviews, token);
    };
    setup.Keep = services;
    return setup;
}

std::vector<std::filesystem::path> StackFilesOf(const FileWorkflowInputs::Files& files) {
    std::vector<std::filesystem::path> paths;
    for (const auto& [role, path] : files.Stacks) paths.push_back(path);
    // These three are optional and are passed over when unset.
    for (const auto* path : {&files.Camera, &files.DualBand, &files.DualBandSii}) {
        if (*path) paths.push_back(**path);
    }
    for (const auto& [role, panels] : files.Panels) paths.insert(paths.end(), panels.begin(), panels.end());
    // A stack reached twice (a filter's that is also a panel's) is listed once.
    std::vector<std::filesystem::path> unique;
    // The linear search keeps the first-seen order, which a sorted set would lose: a, b, b, c
    // gives a, b, c.
    for (const std::filesystem::path& path : paths) {
        if (std::ranges::find(unique, path) == unique.end()) unique.push_back(path);
    }
    return unique;
}

WorkflowSetup StackFilesSetup(const std::string& target, const FileWorkflowInputs::Files& files,
                              const std::filesystem::path& temporaryRoot, const GaiaConeQuery::Options& catalogue,
                              std::shared_ptr<const PictureSolver> solver, std::stop_token stop) {
    WorkflowSetup setup = InputsSetup(
        target, files.Filters(),
        // The setup's services keep the solver alive as long as the inputs.
        [&files, solving = solver.get()](const OutsideTools& tools, const GaiaConeQuery& gaia,
                                         std::shared_ptr<const void>& state) {
            auto held = std::make_shared<FileWorkflowInputs>(files, NumberCulture::Invariant(), solving, &gaia, &tools);
            // Hands the object to the services, so it lives as long as the workflows' providers
            // may need it; otherwise it could end with this callback.
            state = held;
            return held->Inputs();
        },
        temporaryRoot, catalogue, std::move(solver), stop, "These stacks give no workflow.");
    // The list is fixed here, once; later calls return the same paths without looking at the disk.
    setup.StackFiles = [paths = StackFilesOf(files)] { return paths; };
    return setup;
}

} // namespace halvorn::app
