/*
 * Sets up what a test graph needs and hands the rest of the command line to a WorkflowSession. The
 * first word chooses the path: `suggest` and recipe ids go to the recipe commands, a .json name
 * goes on here. Flags fill the tools, the database, the cone settings and the cache folder; then
 * the graph is read and the session runs the commands. The services point at the solver and the
 * tool steps hold a reference to `tools`, so both must live until the last command ends.
 */
#include "ColourOptions.h"
#include "Commands.h"
#include "OutsideFlags.h"
#include "ProcessPicture.h"
#include "RecipeCommands.h"
#include "SolvingDatabase.h"
#include "WorkflowGraphFile.h"
#include "WorkflowSession.h"

#include "common/EchoedText.h"
#include "common/JsonText.h"
#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "common/ScopedTempDir.h"
#include "process/GaiaConeQuery.h"
#include "process/tools/OutsideTools.h"
#include "process/tools/ToolRouting.h"
#include "workflow/PictureSolving.h"
#include "workflow/PlateSolving.h"
#include "workflow/graph/StepTools.h"
#include "workflow/reviews/ReviewFactory.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

namespace halvorn::hvtool {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Usage =
    "usage: hvtool workflow GRAPH.json [--cache DIR] [--rc-astro P] [--starnet P] [--deepsnr P] "
    "[--star-removal auto|rcastro|starnetastro] [--noise-reduction auto|rcastro|starnetastro] [--reference-peak V] [--time-limit S] "
    "[--db FILE | --folder DIR] [--gaia-hosts URL,...] [--attempt-seconds N] COMMAND [; COMMAND]...";

// A test graph's step options: the JSON's fields over the current ones.
StepOptions MergedOptions(const WorkNode& node, const std::string& text) {
    // Starts from the step's present options, so its body name and the fields not mentioned stay.
    // Fields are replaced whole: {"Factor":3} over {"Factor":2,"Label":"a"} gives Factor 3 and
    // keeps Label, while a nested object is not merged.
    TestBodyOptions options;
    if (const TestBodyOptions* current = node.Options.As<TestBodyOptions>()) {
        options = *current;
    }
    Json changes;
    try {
        changes = ParseJsonText(text, "The options text");
    } catch (const InvalidData&) {
        throw std::invalid_argument("hvtool workflow set: the options are not JSON: " + EchoedText(text));
    }
    // An array is valid JSON too, but its items would be stored under their indexes, "0", "1" and
    // so on, as field names.
    if (!changes.is_object()) {
        throw std::invalid_argument("hvtool workflow set: the options are not a JSON object.");
    }
    for (const auto& [name, value] : changes.items()) {
        options.Fields[name] = value;
    }
    return StepOptions::Of(options);
}

int WorkflowCommand(Arguments args, std::stop_token stop) {
    if (args.empty()) {
        throw std::invalid_argument(std::string(Usage));
    }
    if (args[0] == "suggest") {
        return RecipeSuggest(args.subspan(1));
    }
    // A test graph is named by its file; anything else is the id of a recipe.
    if (std::filesystem::path(args[0]).extension() != ".json") {
        // The extension is compared letter for letter, so `g.JSON` lands here as well.
        return RecipeWorkflow(args, stop);
    }
    OutsideTools tools{ProgramSearchRoots::FromEnvironment()};
    double referencePeak = 0;
    std::optional<std::filesystem::path> cache;
    SolvingDatabase database;
    bool databaseNamed = false;
    ConeSettings cone;
    std::size_t at = 1;
    // Flags end at the first word without "--": for `g.json --cache d run A` the loop leaves `at`
    // at 3, where `run` stands, and the session gets the words from there.
    for (; at < args.size() && args[at].starts_with("--"); ++at) {
        if (args[at] == "--cache" && at + 1 < args.size()) {
            cache = args[++at];
        } else if (database.Parse(args, at, Usage)) {
            databaseNamed = true;
        } else if (!cone.Parse(args, at) && !TakeOutsideFlag("workflow", args, at, tools, referencePeak)) {
            throw std::invalid_argument(std::string(Usage));
        }
    }
    // The colour calibration's review solves the picture only with a star database named here.
    PlateSolving solving;
    if (databaseNamed) {
        database.LoadInto(solving);
    }
    const PictureSolving solver(solving);
    const GaiaConeQuery catalogue(cone.QueryOptions());
    const ReviewServices services{.Tools = tools,
                                  .Culture = NumberCulture::Invariant(),
                                  .Solver = databaseNamed ? &solver : nullptr,
                                  .Catalogue = catalogue};
    ToolRouting::Refresh(tools, stop);
    const RoutedStepTools stepTools(tools);
    std::unique_ptr<Workflow> workflow = ReadTestGraph(args[0], stepTools, tools, referencePeak);
    // Held outside the branch so that the temporary folder's object lives until the commands have
    // run.
    std::optional<ScopedTempDir> scratch;
    if (cache) {
        workflow->Folder = *cache;
        Workflow::SweepFolder(*cache);
    } else {
        scratch.emplace("veldrin-wf-");
        workflow->Folder = scratch->Path();
    }
    WorkflowSession session(*workflow, services, stop, std::string(Usage), MergedOptions);
    session.RunAll(args.subspan(at));
    return 0;
}

} // namespace

// Runs test graphs of workflow steps command by command: runs, state, settings, replaced outputs and clearing.
int RunWorkflow(Arguments args) {
    return RunStoppable(args, WorkflowCommand);
}

} // namespace halvorn::hvtool
