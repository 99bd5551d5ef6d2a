/*
 * Runs single workflow inputs from the command line and answers with JSON: one filter's stack, one
 * filter's stitched mosaic, the list of mosaic sources, or the file that one source resolves to.
 * The commands check their arguments first, wait until the view model is idle, and then go through
 * the hand-offs panel. Work that takes time reports back through a callback, or for the stitch
 * from a worker thread, while the calling thread stays in WaitUntil so that the UI queue keeps
 * turning. Wrong usage, failures, cancellations and waits that run out leave as exceptions, not as
 * JSON.
 */
#include "Commands.h"
#include "MastersDialogDriver.h"

#include "common/NumberCulture.h"
#include "mosaic/MosaicResult.h"
#include "viewmodels/handoffs/ColourRun.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/handoffs/OnDemandInputs.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/records/SessionGroup.h"
#include "workflow/EditorPlanes.h"

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

namespace halvorn::hvvm {
namespace {

// Runs the mosaic input once on its own thread, as the runner would, while this thread turns the UI's queue.
Json StitchedJson(Session& session, const WorkflowInputs& inputs, char letter, const MosaicOptions& options) {
    // The progress callbacks append under this lock, so they may come from several threads, and
    // this thread polls ended under it. The picture and the failure need no lock: the worker
    // writes them before it sets ended, and they are read only after the join.
    std::mutex lock;
    Json texts = Json::array();
    std::vector<double> fractions;
    std::shared_ptr<WorkPicture> picture;
    std::exception_ptr failure;
    bool ended = false;
    // Declared after everything it captures by reference. On any way out its destructor requests a
    // stop and joins before those locals are destroyed, so moving it further up would leave the
    // thread with dangling references.
    std::jthread worker([&](std::stop_token stop) {
        try {
            picture = inputs.MosaicFilter(
                letter, options,
                [&](double fraction) {
                    const std::lock_guard guard(lock);
                    fractions.push_back(fraction);
                },
                [&](std::string_view text) {
                    const std::lock_guard guard(lock);
                    texts.push_back(std::string(text));
                },
                stop);
        } catch (...) {
            // An exception that left the thread's function would end the process, so it is kept
            // here and thrown again on the calling thread.
            failure = std::current_exception();
        }
        // Reached after success and after failure alike; without it a failed stitch would keep the
        // caller waiting for the full 30 minutes.
        const std::lock_guard guard(lock);
        ended = true;
    });
    if (!session.WaitUntil(
            [&] {
                const std::lock_guard guard(lock);
                return ended;
            },
            std::chrono::minutes(30))) {
        // The queue keeps turning for up to another minute because the worker may need the UI
        // thread to get out of its call. Throwing at once would go straight to the joining
        // destructor, which turns no queue.
        worker.request_stop();
        session.WaitUntil(
            [&] {
                const std::lock_guard guard(lock);
                return ended;
            },
            std::chrono::minutes(1));
        throw std::runtime_error("hvvm: the mosaic did not end");
    }
    worker.join();
    session.Settle();
    // Must come before the picture is read, since the picture is still null when the input threw.
    if (failure) {
        std::rethrow_exception(failure);
    }
    // Equal neighbours count as rising: 0.2, 0.5, 0.5 gives true, while 0.5, 0.4 gives false. A
    // run that reported nothing also gives true, and its LastFraction is then null.
    const bool rising = std::ranges::is_sorted(fractions);
    return {{"Name", picture->Label()},
            {"Width", picture->Width()},
            {"Height", picture->Height()},
            {"Planes", picture->PlaneCount()},
            {"Panels", picture->Mosaic() ? Json(picture->Mosaic()->WarpedPanels.size()) : Json(nullptr)},
            {"FractionsRise", rising},
            {"LastFraction", fractions.empty() ? Json(nullptr) : Json(fractions.back())},
            {"Texts", texts}};
}

// One filter's mosaic as a mosaic workflow's input asks for it, on a thread of its own as the runner's: every
// panel's stack found or made on the UI thread (which this command keeps turning), then loaded and stitched.
Json RunMosaicInput(Session& session, char letter, const Arguments& args) {
    const std::string usage =
        "usage: hvvm workflow-input mosaic L [--target T] [--restack] [--panels T...] [--equalise] [--repeat]";
    StacksAsked asked;
    MosaicOptions options{.FlattenPanelsFirst = false, .PanelTrims = {}};
    bool repeat = false;
    // Starts at 2 because args[0] is "mosaic" and args[1] the filter letter, both checked by
    // RunWorkflowInput before it calls here.
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (ReadTargetFlag(args, i, asked)) {
        } else if (args[i] == "--equalise") {
            options.EqualizePanelFrameCounts = true;
        } else if (args[i] == "--repeat") {
            repeat = true;
        } else {
            throw std::invalid_argument(usage);
        }
    }
    WaitForMastersIdle(session, [&] { return !session.ViewModel.Stack()->MakingStacks(); });
    app::HandOffsPanel& handOffs = *session.ViewModel.HandOffs();
    const std::vector<SessionFacts> facts = handOffs.SessionFactsOf();
    const auto sources = handOffs.WorkflowSourcesOf(facts, asked.Target, asked.Panels);
    if (!sources) {
        throw std::runtime_error("Select a frame of the target first.");
    }
    const app::OnDemandInputs made(
        handOffs, session.Services.Dispatcher, NumberCulture::Invariant(),
        {.Target = sources->Target, .PanelTargets = asked.Panels, .StackAgain = asked.StackAgain});
    const WorkflowInputs inputs = made.Inputs(false, false, false, sources->Panels.size(), nullptr);
    // An empty function marks a target without a mosaic. It is tested here so that the caller gets
    // a clear message instead of a failed call on the worker thread.
    if (!inputs.MosaicFilter) {
        throw std::runtime_error("The target is no mosaic.");
    }
    Json json = StitchedJson(session, inputs, letter, options);
    if (repeat) {
        // The window's next stitch (a feather change) with the same inputs: what it stacks again, if anything.
        json["Repeated"] = StitchedJson(session, inputs, letter, options);
    }
    return json;
}

} // namespace

// One filter input of a target's workflows, run as the workflow runner runs it: the filter's stack found or made on
// demand, then read back balanced as the picture a workflow starts from.
Json RunWorkflowInput(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm workflow-input filter|mosaic L [--target T] [--restack]";
    // The filter is exactly one character, so "L" passes and "Ha" is refused before anything is
    // waited for.
    if (args.size() < 2 || (args[0] != "filter" && args[0] != "mosaic") || args[1].size() != 1) {
        throw std::invalid_argument(usage);
    }
    const char letter = args[1][0];
    if (args[0] == "mosaic") {
        return RunMosaicInput(session, letter, args);
    }
    std::optional<std::string> target;
    bool restack = false;
    for (std::size_t i = 2; i < args.size(); ++i) {
        // A trailing "--target" without a value fails this test and ends in the usage error below.
        if (args[i] == "--target" && i + 1 < args.size()) {
            target = args[++i];
        } else if (args[i] == "--restack") {
            restack = true;
        } else {
            throw std::invalid_argument(usage);
        }
    }
    auto& vm = session.ViewModel;
    const auto idle = [&] { return !vm.Scan()->IsBusy() && !vm.Stack()->MakingStacks(); };
    if (!session.WaitUntil(idle, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm: the view model did not become idle");
    }
    session.Settle();
    app::HandOffsPanel& handOffs = *vm.HandOffs();
    const std::vector<SessionFacts> facts = handOffs.SessionFactsOf();
    const auto sources = handOffs.WorkflowSourcesOf(facts, target, {});
    if (!sources) {
        throw std::runtime_error("Select a frame of the target first.");
    }
    const SessionFilters filters = handOffs.Filters();
    std::vector<const SessionFacts*> ofLetter;
    // A target may have several sessions of the same filter. All whose role equals the letter are
    // gathered, and JoinNights makes one set of facts from them, which gives the key, name and
    // night count asked for below.
    for (const SessionFacts* candidate : sources->Sessions) {
        if (filters.RoleOf(*candidate) == letter) {
            ofLetter.push_back(candidate);
        }
    }
    if (ofLetter.empty()) {
        throw std::runtime_error("The target has no " + std::string(1, letter) + " frames.");
    }
    const SessionFacts joined = JoinNights(ofLetter);
    std::vector<std::unique_ptr<app::SessionGroup>> owned;
    app::SessionGroup* group = app::ColourRun::SessionOf(joined.Key, vm.Rail()->Sessions(), owned);
    if (group == nullptr) {
        throw std::runtime_error("hvvm workflow-input: the sessions of " + std::string(1, letter) + " are not listed");
    }
    Json texts = Json::array();
    // Null unless --restack was given; otherwise a set that holds just this command's letter.
    auto again = restack ? std::make_shared<std::set<char>>(std::set<char>{letter}) : nullptr;
    // Empty until the outcome callback fills it, which is what the wait below polls for.
    std::optional<app::Outcome<app::FilterStacks::Ensured>> result;
    handOffs.FilterStackMaker().Ensure(
        {.Session = group,
         .Name = joined.Filter.empty() ? joined.Label() : joined.Filter,
         .NightCount = joined.NightCount,
         .Letter = letter,
         .Set = handOffs.WorkflowSetOf(joined),
         .StackAgain = again,
         .Report = [&](const QString& text) { texts.push_back(text.toStdString()); }},
        [&](app::Outcome<app::FilterStacks::Ensured> outcome) { result = std::move(outcome); });
    if (!session.WaitUntil([&] { return result.has_value(); }, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm: the stack did not end");
    }
    session.Settle();
    // Cancelled and failed outcomes are turned into exceptions first, so the value is taken only
    // from a success.
    if (result->IsCancelled()) {
        throw std::runtime_error("Cancelled.");
    }
    if (result->IsFailed()) {
        throw std::runtime_error(result->Error());
    }
    const app::FilterStacks::Ensured& ensured = result->Value();
    // The planes are read back from the stack's file, so Width, Height and Planes describe the
    // balanced picture and not the stack's entry.
    const BalancedPlanes planes = EditorPlanes::BalancedStackPlanes(ensured.Entry.Path);
    // ReferenceIndex is given only for a stack made by this call; when an existing one was found
    // it is null and Made is false.
    return {{"Name", joined.Filter + " stack"},
            {"Width", planes.Width},
            {"Height", planes.Height},
            {"Planes", planes.Planes.size()},
            {"Stack",
             {{"Path", ensured.Entry.Path},
              {"Key", ensured.Entry.Key},
              {"Frames", ensured.Entry.Frames},
              {"ReferenceIndex", ensured.Made ? Json(ensured.Reference) : Json(nullptr)},
              {"Caption", ensured.Entry.Caption}}},
            {"Made", ensured.Made},
            {"Texts", texts}};
}

} // namespace halvorn::hvvm

namespace halvorn::hvvm {

// Lists the sources a mosaic can be built from. The Id printed for each is what RunMosaicResolve
// takes as its first argument.
Json RunMosaicSources(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm mosaic-sources");
    }
    if (!session.WaitUntil([&] { return !session.ViewModel.Scan()->IsBusy(); }, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm: the view model did not become idle");
    }
    session.Settle();
    Json choices = Json::array();
    for (const app::MosaicSourceChoice& choice : session.ViewModel.HandOffs()->MosaicSourceChoices()) {
        Json goods = Json::object();
        // JSON keys are texts, so the role character becomes a text of one letter: role 'R' with
        // 12 good frames is printed as "R": 12.
        for (const auto& [role, good] : choice.GoodFramesByRole) {
            goods[std::string(1, role)] = good;
        }
        // Optional values that are absent are printed as null, so every choice has the same set of
        // keys.
        choices.push_back(
            {{"Id", choice.Id},
             {"Group", choice.Group},
             {"Title", choice.Title},
             {"Subtitle", choice.Subtitle},
             {"Badge", choice.Badge},
             {"IsReady", choice.IsReady},
             {"ExistingPath", choice.ExistingPath ? Json(*choice.ExistingPath) : Json(nullptr)},
             {"TargetName", choice.TargetName ? Json(*choice.TargetName) : Json(nullptr)},
             {"GoodFramesByRole", goods},
             {"HasPreviewPlate", choice.HasUsablePreview()},
             {"PreviewRaDeg", choice.PreviewPlate ? Json(choice.PreviewPlate->RaDeg) : Json(nullptr)},
             {"PreviewDecDeg", choice.PreviewPlate ? Json(choice.PreviewPlate->DecDeg) : Json(nullptr)},
             {"PreviewWidth", choice.PreviewWidth},
             {"PreviewHeight", choice.PreviewHeight},
             {"PreviewChannels", choice.PreviewChannels},
             {"SampleFramePath", choice.SampleFramePath ? Json(*choice.SampleFramePath) : Json(nullptr)}});
    }
    return {{"Choices", choices}};
}

// Finds the source with the given Id and asks it for its file, with optional caps by filter
// letter, then waits until the path or a failure arrives.
Json RunMosaicResolve(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm mosaic-resolve ID [--caps L=N...]";
    if (args.empty()) {
        throw std::invalid_argument(usage);
    }
    app::MosaicSourceChoice::Resolve ask;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--caps") {
            // Takes values until the next word that starts with "--". "L=20" sets the cap of 'L'
            // to 20, a letter given twice keeps its last number, and text that does not begin with
            // a number makes std::stoi throw.
            while (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
                const std::string& cap = args[++i];
                if (cap.size() < 3 || cap[1] != '=') {
                    throw std::invalid_argument(usage);
                }
                ask.Caps[cap[0]] = std::stoi(cap.substr(2));
            }
        } else {
            throw std::invalid_argument(usage);
        }
    }
    const auto idle = [&] { return !session.ViewModel.Scan()->IsBusy() && !session.ViewModel.Stack()->MakingStacks(); };
    if (!session.WaitUntil(idle, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm: the view model did not become idle");
    }
    session.Settle();
    // Held as a local copy because the iterator found below points into it and is used after the
    // lookup.
    const auto choices = session.ViewModel.HandOffs()->MosaicSourceChoices();
    const auto choice = std::ranges::find_if(choices, [&](const auto& c) { return c.Id == args[0]; });
    if (choice == choices.end()) {
        throw std::runtime_error("hvvm mosaic-resolve: no choice " + args[0]);
    }
    Json texts = Json::array();
    ask.Report = [&](const QString& text) { texts.push_back(text.toStdString()); };
    std::optional<app::Outcome<std::string>> result;
    choice->ResolvePath(ask, [&](app::Outcome<std::string> outcome) { result = std::move(outcome); });
    if (!session.WaitUntil([&] { return result.has_value(); }, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm: the panel's file did not come");
    }
    session.Settle();
    // Covers both ways of having no value; the error text is read only when the outcome was not a
    // cancellation.
    if (!result->HasValue()) {
        throw std::runtime_error(result->IsCancelled() ? std::string("Cancelled.") : result->Error());
    }
    return {{"Path", result->Value()}, {"Texts", texts}};
}

} // namespace halvorn::hvvm
