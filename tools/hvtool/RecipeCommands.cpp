/*
 * Turns the words of `hvtool workflow` into calls on the workflow library and answers in JSON.
 * RecipeSuggest builds inputs from flags alone, with providers that throw if asked for a picture,
 * and prints the offered workflows. RecipeWorkflow reads real stack files, asks for an offer in
 * the same way, picks the workflow whose Id is the named recipe and runs the remaining words on it
 * through a WorkflowSession. Save and Load work on that same Workflow object, so settings applied
 * by `load` are there for a later `save`. Wrong words end in std::invalid_argument, while a
 * settings file that cannot be loaded becomes part of the answer.
 */
#include "RecipeCommands.h"

#include "ColourOptions.h"
#include "FitsOutput.h"
#include "OutputOverInput.h"
#include "OutsideFlags.h"
#include "SolvingDatabase.h"
#include "UserMessage.h"
#include "WorkflowSession.h"
#include "shared/WorkflowInputFiles.h"

#include "common/EchoedText.h"
#include "common/JsonFile.h"
#include "common/JsonText.h"
#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "process/GaiaConeQuery.h"
#include "process/tools/ToolRouting.h"
#include "workflow/FileWorkflowInputs.h"
#include "workflow/PictureSolving.h"
#include "workflow/PlateSolving.h"
#include "workflow/graph/StepTools.h"
#include "workflow/recipes/WorkflowFile.h"
#include "workflow/recipes/WorkflowRecipes.h"
#include "workflow/reviews/ReviewFactory.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace halvorn::hvtool {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view SuggestUsage =
    "usage: hvtool workflow suggest [--filters LETTERS] [--camera] [--dual-band] [--dual-band-sii] [--panels N]";
constexpr std::string_view RecipeUsage =
    "usage: hvtool workflow RECIPE --inputs INPUTS.json --cache DIR [--gaia-hosts A,B,C] [--db FILE | --folder DIR] "
    "[--rc-astro P] [--starnet P] [--deepsnr P] [--star-removal auto|rcastro|starnetastro] "
    "[--noise-reduction auto|rcastro|starnetastro] [--reference-peak V] [--time-limit S] COMMAND [; COMMAND]...";

// Each input edge is flattened to one string, the source step and its port joined by a colon: port
// "in" fed by From "a" and Port "out" is written as "in": "a:out". Tool and Options are null when
// the node has none, so the set of keys is the same for every node.
Json NodeJson(const WorkNode& node) {
    Json inputs = Json::object();
    for (const auto& [port, edge] : node.Inputs) {
        inputs[port] = edge.From + ":" + edge.Port;
    }
    return Json{{"Id", node.Id},
                {"Title", node.Title},
                {"Description", node.Description},
                {"Kind", ToString(node.Kind)},
                {"Tool", node.Tool ? Json(*node.Tool) : Json(nullptr)},
                {"Inputs", inputs},
                {"Optional", node.Optional},
                {"Enabled", node.Enabled},
                {"PauseBefore", node.PauseBefore},
                {"CanPauseAfter", node.CanPauseAfter},
                {"PauseAfter", node.PauseAfter},
                {"HasReview", node.Review.has_value()},
                {"Options", node.Options.HasValue() ? Json(node.Options.Text()) : Json(nullptr)}};
}

Json WorkflowJson(const Workflow& workflow) {
    Json nodes = Json::array();
    for (const WorkNode& node : workflow.Nodes) {
        nodes.push_back(NodeJson(node));
    }
    return Json{{"Id", workflow.Id},         {"Title", workflow.Title}, {"Summary", workflow.Summary},
                {"Needs", workflow.Needs},   {"Recommended", workflow.Recommended}, {"Nodes", nodes}};
}

// Providers that only say they are there: suggesting never asks them for a picture.
WorkflowInputs PresentInputs(bool camera, bool dualBand, bool dualBandSii, int panels) {
    // Returns the exception instead of throwing it, so that each provider below holds its own
    // throw and needs no picture to return. The providers capture it by copy because they leave
    // this function inside the returned inputs.
    const auto absent = [](std::string_view) { return InvalidOperation("Suggesting reads no pictures."); };
    WorkflowInputs inputs;
    inputs.ColourPicture = [absent](const ColourInputOptions&, const StatusReceiver&,
                                    std::stop_token) -> std::shared_ptr<WorkPicture> { throw absent(""); };
    inputs.Stack = [absent](char, const StatusReceiver&, std::stop_token) -> std::shared_ptr<WorkPicture> {
        throw absent("");
    };
    const auto pair = [absent](const StatusReceiver&, std::stop_token) -> WorkflowInputs::LinePair { throw absent(""); };
    // The optional providers are set only when their flag was given; one left unset says that the
    // target has no such source.
    if (camera) {
        inputs.CameraStack = [absent](const StatusReceiver&, std::stop_token) -> std::shared_ptr<WorkPicture> {
            throw absent("");
        };
    }
    if (dualBand) inputs.DualBand = pair;
    if (dualBandSii) inputs.DualBandSii = pair;
    // With 0 panels MosaicFilter stays unset, while PanelCount is filled in either way.
    if (panels > 0) {
        inputs.MosaicFilter = [absent](char, const MosaicOptions&, const ProgressReceiver&, const StatusReceiver&,
                                       std::stop_token) -> std::shared_ptr<WorkPicture> { throw absent(""); };
    }
    inputs.PanelCount = panels;
    return inputs;
}

// `set ID Options=JSON` on a recipe's step: the settings file's keys over the step's current settings.
StepOptions MergedRecipeOptions(const WorkNode& node, const std::string& text) {
    // The changes are laid over a full copy of the current settings, so keys that the text leaves
    // out keep their values. With {"type": T, "a": 1, "b": 2} as the current settings, the text
    // {"a": 5} gives {"type": T, "a": 5, "b": 2}. The node itself is const here: a refusal at any
    // point leaves its settings as they were.
    const std::optional<Json> current = WorkflowFile::OptionsToJson(node.Options);
    if (!current) {
        throw std::invalid_argument("hvtool workflow set: the step '" + node.Id + "' has no settings to change.");
    }
    Json changes;
    try {
        changes = ParseJsonText(text, "The options text");
    } catch (const InvalidData&) {
        throw std::invalid_argument("hvtool workflow set: the options are not JSON: " + EchoedText(text));
    }
    if (!changes.is_object()) {
        throw std::invalid_argument("hvtool workflow set: the options are not a JSON object.");
    }
    Json merged = *current;
    for (const auto& [key, value] : changes.items()) {
        // The type says which kind of settings the step has and cannot be changed by `set`. It is
        // passed over rather than refused, so an options object copied whole, type included, is
        // still accepted.
        if (key == "type") {
            continue;
        }
        // A misspelt setting would otherwise be passed over without a word.
        const bool trims = key == "panelTrims" && (*current)["type"] == "mosaic";
        // On a mosaic step panelTrims is accepted even when the current settings do not list it;
        // any other key has to be there already. The refusal names the keys that can be set,
        // leaving out the type.
        if (!current->contains(key) && !trims) {
            std::string known;
            for (const auto& [name, ignored] : current->items()) {
                if (name != "type") known += (known.empty() ? "" : ", ") + name;
            }
            throw std::invalid_argument("hvtool workflow set: the step '" + node.Id + "' has no setting '" +
                                        EchoedText(key) + "' (it has " + known + ").");
        }
        // A value is replaced whole: a nested object in the text takes the place of the old one
        // and is not merged into it.
        merged[key] = value;
    }
    std::optional<StepOptions> options = WorkflowFile::OptionsFromJson(merged, node.Options, NumberCulture::Invariant());
    if (!options) {
        throw std::invalid_argument("hvtool workflow set: the step '" + node.Id + "' has no settings to change.");
    }
    return *options;
}

// Every file the workflow reads: the inputs file and each stack it names.
std::vector<std::filesystem::path> InputPathsOf(const std::filesystem::path& inputsFile,
                                                const FileWorkflowInputs::Files& files) {
    std::vector<std::filesystem::path> paths{inputsFile};
    for (const auto& [role, stack] : files.Stacks) {
        paths.push_back(stack);
    }
    // The braces copy the three optionals into a temporary list that lives as long as the loop;
    // the ones without a file are skipped.
    for (const auto& single : {files.Camera, files.DualBand, files.DualBandSii}) {
        if (single) {
            paths.push_back(*single);
        }
    }
    for (const auto& [role, panels] : files.Panels) {
        paths.insert(paths.end(), panels.begin(), panels.end());
    }
    return paths;
}

// Expects exactly the words after `save`: for `save a.json --target M31` these are "a.json",
// "--target" and "M31", so words[0] is the file and words[2] the target's name.
Json Save(const Workflow& workflow, Arguments words, std::span<const std::filesystem::path> inputs) {
    if (words.size() != 3 || words[1] != "--target") {
        throw std::invalid_argument("usage: save FILE --target NAME");
    }
    // Has to come before the write, so that a refusal leaves the workflow's own input files as
    // they are.
    RefuseReplacingInputs("settings file", words[0], inputs);
    WorkflowFile::Save(words[0], workflow, words[2]);
    return Json{{"Saved", words[0]}};
}

// Wrong usage throws, but a file that cannot be used is answered with Matched 0 and an Error text.
// A successful load has the count from Apply and a null Error, so a caller can tell the cases
// apart by Error alone.
Json Load(Workflow& workflow, Arguments words) {
    if (words.size() != 1) {
        throw std::invalid_argument("usage: load FILE");
    }
    try {
        const WorkflowFile::Loaded loaded = WorkflowFile::Load(words[0]);
        // Checked before Apply, so the settings of another workflow never reach this one, even
        // where step names happen to agree.
        if (loaded.WorkflowId != workflow.Id) {
            return Json{{"Matched", 0},
                        {"Error", "The file holds the settings of the workflow '" + EchoedText(loaded.WorkflowId) +
                                      "', not of '" + workflow.Id + "'."}};
        }
        return Json{{"Matched", WorkflowFile::Apply(workflow, loaded, NumberCulture::Invariant())}, {"Error", nullptr}};
    } catch (const std::runtime_error& error) {
        // A file that is missing, not regular, too large, not JSON or of another kind: nothing was applied.
        return Json{{"Matched", 0}, {"Error", UserMessage(error)}};
    }
}

} // namespace

int RecipeSuggest(Arguments args) {
    std::string filters;
    bool camera = false;
    bool dualBand = false;
    bool dualBandSii = false;
    int panels = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--filters" && i + 1 < args.size()) {
            filters = args[++i];
            // The role returned is dropped: the call is made to check the letter. Each character
            // is handed over as a string of its own, so "LRGB" means four calls.
            for (const char role : filters) {
                halvorn::tools::FilterRoleOf(std::string(1, role), "--filters", "hvtool workflow");
            }
        } else if (args[i] == "--camera") {
            camera = true;
        } else if (args[i] == "--dual-band") {
            dualBand = true;
        } else if (args[i] == "--dual-band-sii") {
            dualBandSii = true;
        } else if (args[i] == "--panels" && i + 1 < args.size()) {
            const double count = NumberArgument("workflow suggest", "--panels", args[++i]);
            // The range is tested first and in negated form, so NaN fails it too, and the cast to
            // int is reached only by values that fit. 2.5 is in range but casts to 2 and is
            // refused; 1000 passes.
            if (!(count >= 0 && count <= 1000) || count != static_cast<int>(count)) {
                throw std::invalid_argument("hvtool workflow suggest: --panels must be a whole number from 0 to 1000");
            }
            panels = static_cast<int>(count);
        } else {
            // Also reached by --filters or --panels as the last word, since both need a word after
            // them.
            throw std::invalid_argument(std::string(SuggestUsage));
        }
    }
    // The services are filled only as far as an offer needs them: no solver, no reference peak and
    // no handler for internal errors, because no step is run here.
    const OutsideTools tools(ProgramSearchRoots::FromEnvironment());
    const RoutedStepTools stepTools(tools);
    const GaiaConeQuery catalogue(GaiaConeQuery::Options{});
    const RecipeServices services{.Steps = stepTools,
                                  .Tools = tools,
                                  .Culture = NumberCulture::Invariant(),
                                  .Catalogue = catalogue,
                                  .Solver = nullptr,
                                  .ReferencePeak = 0,
                                  .InternalErrors = {}};
    Json list = Json::array();
    // "workflows" takes the place that the --cache folder has in RecipeWorkflow. No folder is
    // created here and WorkflowJson does not print one, so the name does not show in the output.
    for (const Workflow& workflow : WorkflowRecipes::Suggest(filters, PresentInputs(camera, dualBand, dualBandSii, panels),
                                                             "workflows", services)) {
        list.push_back(WorkflowJson(workflow));
    }
    fmt::print("{}\n", list.dump());
    return 0;
}

int RecipeWorkflow(Arguments args, std::stop_token stop) {
    const std::string recipe = args[0];
    ConeSettings cone;
    SolvingDatabase database;
    bool databaseNamed = false;
    double referencePeak = 0;
    std::optional<std::string> inputsFile;
    std::optional<std::filesystem::path> cache;
    std::size_t at = 1;
    // Options end at the first word without a leading "--"; the rest belongs to the commands, so
    // the --target of a `save` is not taken for an option here. Whoever takes an option must leave
    // `at` on the last word it used, because the loop steps on from there.
    for (; at < args.size() && args[at].starts_with("--"); ++at) {
        if (args[at] == "--inputs" && at + 1 < args.size()) {
            inputsFile = args[++at];
        } else if (args[at] == "--cache" && at + 1 < args.size()) {
            cache = args[++at];
        } else if (database.Parse(args, at, RecipeUsage)) {
            databaseNamed = true;
        } else if (!cone.Parse(args, at) && !TakeOutsideFlag("workflow", args, at, cone.Tools, referencePeak)) {
            throw std::invalid_argument(std::string(RecipeUsage));
        }
    }
    if (!inputsFile || !cache) {
        throw std::invalid_argument(std::string(RecipeUsage));
    }
    const FileWorkflowInputs::Files files = halvorn::tools::ReadWorkflowInputFiles(*inputsFile, "hvtool workflow");
    PlateSolving solving;
    std::optional<PictureSolving> solver;
    // Without a named database the solver stays empty, and the providers, the recipe services and
    // the review services below are all given a null solver.
    if (databaseNamed) {
        database.LoadInto(solving);
        solver.emplace(solving);
    }
    const GaiaConeQuery catalogue(cone.QueryOptions());
    // Takes the addresses of the solver, the catalogue and the tools. These are locals declared
    // earlier, so they are destroyed after the providers.
    const FileWorkflowInputs providers(files, NumberCulture::Invariant(), solver ? &*solver : nullptr, &catalogue,
                                       &cone.Tools);
    // Placed after the flags have been read into cone.Tools and before the step tools and the
    // offer are made from them.
    ToolRouting::Refresh(cone.Tools, stop);
    const RoutedStepTools stepTools(cone.Tools);
    const RecipeServices services{
        .Steps = stepTools,
        .Tools = cone.Tools,
        .Culture = NumberCulture::Invariant(),
        .Catalogue = catalogue,
        .Solver = solver ? &*solver : nullptr,
        .ReferencePeak = referencePeak,
        .InternalErrors = [](std::string_view message) { fmt::print(stderr, "internal error: {}\n", message); }};
    const ReviewServices reviews{.Tools = cone.Tools,
                                 .Culture = NumberCulture::Invariant(),
                                 .Solver = solver ? &*solver : nullptr,
                                 .Catalogue = catalogue};
    std::vector<Workflow> offered = WorkflowRecipes::Suggest(files.Filters(), providers.Inputs(), *cache, services);
    std::string ids;
    for (Workflow& workflow : offered) {
        // Ids are collected before the comparison, so that the error at the end can name the whole
        // offer when nothing matches.
        ids += (ids.empty() ? "" : ", ") + workflow.Id;
        if (workflow.Id != recipe) {
            continue;
        }
        // Creates missing parent folders as well and accepts a folder that exists, so a second run
        // on the same cache gets past this line. The sweep comes after it, and before the session
        // can use the folder.
        std::filesystem::create_directories(workflow.Folder);
        Workflow::SweepFolder(workflow.Folder);
        // The callback refers to an element of `offered`, so that vector must not change while the
        // session lives. The input paths are gathered once and stored in the callback.
        WorkflowSession session(
            workflow, reviews, stop, std::string(RecipeUsage), MergedRecipeOptions,
            [&workflow, inputs = InputPathsOf(*inputsFile, files)](const std::string& name,
                                                                   Arguments words) -> std::optional<Json> {
                if (name == "save") return Save(workflow, words, inputs);
                if (name == "load") return Load(workflow, words);
                // No value means that the command is not one of the two handled here, which is
                // different from an answer that holds an error.
                return std::nullopt;
            });
        // `at` is the index of the first command word, or args.size() when there is none, which
        // gives an empty span.
        session.RunAll(args.subspan(at));
        return 0;
    }
    throw std::invalid_argument("hvtool workflow: '" + EchoedText(recipe) + "' is not a workflow for these inputs; " +
                                (ids.empty() ? std::string("they offer none.") : "they offer " + ids + "."));
}

} // namespace halvorn::hvtool
