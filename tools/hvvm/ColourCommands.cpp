/*
 * Makes, lists and saves colour pictures through the session's colour panel and prints the outcome
 * as JSON. Each command first checks its arguments, then waits until neither a scan nor a stacking
 * is going on, because what the panel offers is read after that. Making a picture picks one of the
 * panel's options, starts it, waits for the run and reports the panel's record of it. Wrong usage
 * and waits that run out are thrown, while the message and error state of the work itself are read
 * from the status bar.
 */
#include "Commands.h"

#include "viewmodels/colour/ColourPanel.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "workflow/ColourPictureFile.h"

#include <optional>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

std::string Text(const QString& text) {
    return text.toStdString();
}

void WaitForWork(Session& session) {
    auto& vm = session.ViewModel;
    // Both have to be quiet at the same moment; a scan that has ended while stacks are still being
    // made does not count as idle.
    const auto idle = [&] { return !vm.Scan()->IsBusy() && !vm.Stack()->MakingStacks(); };
    if (!session.WaitUntil(idle, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm: the view model did not become idle");
    }
    session.Settle();
}

Json PlanJson(const ColourStackPlan& plan) {
    const auto path = [](const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); };
    // The role is a single character and is made a string of length one so that it prints as a
    // letter. Of the frames only the number is given, and a calibration file that the plan does
    // not have is null.
    return {{"Role", std::string(1, plan.Role)},
            {"Key", plan.Key},
            {"Frames", static_cast<int>(plan.Frames.size())},
            {"Reference", plan.Reference},
            {"Dark", path(plan.Dark)},
            {"Flat", path(plan.Flat)},
            {"DarkFlat", path(plan.DarkFlat)},
            {"Bias", path(plan.Bias)}};
}

} // namespace

Json RunColourMake(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm colour-make --target T --palette rgb|lrgb|hoo|sho [--all-frames] "
                              "[--match-snr] [--cancel-at F]";
    std::optional<std::string> target;
    std::optional<ColourPalette> palette;
    bool allFrames = false;
    bool matchSnr = false;
    std::optional<double> cancelAt;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option that needs a value is matched only when another argument follows. As the last
        // word, "--target" falls through to the final branch and gives the usage error.
        if (args[i] == "--target" && i + 1 < args.size()) {
            target = args[++i];
        } else if (args[i] == "--palette" && i + 1 < args.size()) {
            palette = Palettes::FromKey(args[++i]);
            if (!palette) {
                throw std::invalid_argument(usage);
            }
        } else if (args[i] == "--all-frames") {
            allFrames = true;
        } else if (args[i] == "--match-snr") {
            matchSnr = true;
        } else if (args[i] == "--cancel-at" && i + 1 < args.size()) {
            try {
                cancelAt = std::stod(args[++i]);
            } catch (const std::logic_error&) {
                throw std::invalid_argument(usage);
            }
        } else {
            throw std::invalid_argument(usage);
        }
    }
    if (!target || !palette) {
        throw std::invalid_argument(usage);
    }
    WaitForWork(session);
    auto& vm = session.ViewModel;
    app::ColourPanel& colour = *vm.Colour();
    std::optional<ColourPictureOption> chosen;
    for (const ColourPictureOption& option : colour.ColourOptions(QString::fromStdString(*target))) {
        // The search goes on after a match, so if the target offers the palette more than once the
        // last option is taken.
        if (option.Palette == *palette) {
            chosen = option;
        }
    }
    if (!chosen) {
        throw std::runtime_error("hvvm colour-make: " + *target + " offers no " + Palettes::Name(*palette) +
                                 " color picture");
    }
    // The option is a copy of the panel's, so these two choices hold for this request and leave
    // the offered list as it was.
    chosen->AllFrames = allFrames;
    chosen->MatchRgbSnr = matchSnr;
    // LastRun can still hold an earlier run. The count taken here tells them apart: if it is 2 now
    // and still 2 afterwards, no run was started, and if it is 3 the record is this command's.
    const int runsBefore = colour.RunsStarted();
    colour.MakeColourPicture(*chosen);
    // The wait is given the running state, the progress and the way to cancel as calls, so it can
    // ask for them anew; cancelAt stays empty unless "--cancel-at" was given.
    session.WaitForRun([&] { return colour.ColourRunning(); }, [&] { return colour.ColourProgress(); },
                       [&] { colour.CancelColour(); }, cancelAt, "the color picture");
    session.Settle();
    const app::ShownStackPanel& shown = *vm.ShownStack();
    // These defaults are what the result shows when no run was started, so its keys are the same
    // either way.
    Json plans = Json::array();
    Json reused = Json::object();
    Json picture = nullptr;
    Json counters = {{"StackCalls", 0}, {"Seconds", 0}, {"CancelToIdleMs", nullptr}};
    const auto& last = colour.LastRun();
    if (last && colour.RunsStarted() > runsBefore) {
        for (const ColourStackPlan& plan : last->Plans) {
            plans.push_back(PlanJson(plan));
        }
        for (const auto& [role, key] : last->Reused) {
            reused[std::string(1, role)] = key;
        }
        // A run can have a record and yet no picture; Picture then stays null while the plans, the
        // reused stacks and the counters are still filled in.
        if (last->Picture) {
            const ColourPicture& made = *last->Picture;
            picture = {{"Palette", Palettes::Name(made.Palette)},
                       {"Target", made.Target},
                       {"Caption", made.Caption},
                       {"Frames", made.Frames},
                       {"Width", made.Image.Width},
                       {"Height", made.Image.Height},
                       {"StoreKey", last->StoreKey},
                       {"Path", last->StorePath}};
        }
        counters = {{"StackCalls", last->StacksMade},
                    {"Seconds", last->Seconds},
                    {"CancelToIdleMs", last->CancelToIdleMs ? Json(*last->CancelToIdleMs) : Json(nullptr)}};
    }
    return {{"Status", Text(vm.StatusBar()->Status())},
            {"IsError", vm.StatusBar()->IsError()},
            {"IsStacking", vm.Stack()->MakingStacks()},
            {"Plans", plans},
            {"Reused", reused},
            {"StacksMade", last && colour.RunsStarted() > runsBefore ? last->StacksMade : 0},
            {"Picture", picture},
            {"ShownStackTitle", Text(shown.ShownStackTitle())},
            {"ShownStackBadge", Text(shown.ShownStackBadge())},
            {"ShownStackTag", Text(shown.ShownStackTag())},
            {"Counters", counters}};
}

Json RunColourReady(Session& session, const Arguments& args) {
    // After this check a non-empty list can only be "--all", which is why the menu below is asked
    // for with no more than the emptiness of args.
    if (!args.empty() && (args.size() != 1 || args[0] != "--all")) {
        throw std::invalid_argument("usage: hvvm colour-ready [--all]");
    }
    WaitForWork(session);
    Json ready = Json::array();
    for (const QVariant& item : session.ViewModel.Colour()->ReadyMenu(!args.empty())) {
        const QVariantMap entry = item.toMap();
        ready.push_back({{"Palette", Text(entry.value("Palette").toString())},
                         {"Target", Text(entry.value("Target").toString())},
                         {"AllFrames", entry.value("AllFrames").toBool()},
                         {"Shown", entry.value("Shown").toBool()},
                         {"Text", Text(entry.value("Text").toString())},
                         {"Detail", Text(entry.value("Hint").toString())}});
    }
    return {{"Ready", ready}};
}

Json RunColourSave(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm colour-save PATH");
    }
    WaitForWork(session);
    app::ColourPanel& colour = *session.ViewModel.Colour();
    // Checked after the wait, since work that was still going on could change which picture is on
    // screen.
    if (colour.ShownColour() == nullptr) {
        throw std::runtime_error("hvvm colour-save: no color picture is on screen");
    }
    // Taken before the save starts, so it is the name suggested for the picture as it stood when
    // the save was asked for.
    const QString suggested = colour.SuggestedFileName();
    colour.SaveColour(QString::fromStdString(args[0]));
    // This waits for the end of the save and not for its success. The caller learns how it went
    // from Status and IsError.
    if (!session.WaitUntil([&] { return !colour.IsSaving(); }, std::chrono::minutes(5))) {
        throw std::runtime_error("hvvm: the save did not end");
    }
    session.Settle();
    return {{"Status", Text(session.ViewModel.StatusBar()->Status())},
            {"IsError", session.ViewModel.StatusBar()->IsError()},
            {"SuggestedFileName", Text(suggested)}};
}

} // namespace halvorn::hvvm
