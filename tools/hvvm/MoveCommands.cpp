/*
 * Carries out the summary and move commands by driving the session's view model the way its views
 * would, then answers with JSON. Both commands read their words first and wait for scan and move
 * to be idle before they switch view or read results. A move goes through the view model's own
 * steps: open the move panel, set layout and root, confirm, wait, then read what was moved. State
 * lives in the view model, so the order of these calls decides what the JSON shows.
 */
#include "Commands.h"

#include "viewmodels/owner/MainViewModel.h"

#include <stdexcept>

namespace halvorn::hvvm {
namespace {

std::string Text(const QString& text) {
    return text.toStdString();
}

// Scan and move must both be idle at the same check, because either one can still change the rows
// that the callers read next. After 30 minutes it throws instead of reporting half-finished
// numbers.
void WaitUntilIdle(Session& session) {
    auto& vm = session.ViewModel;
    if (!session.WaitUntil([&] { return !vm.Scan()->IsBusy() && !vm.Move()->IsMoving(); }, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm: the view model did not become idle");
    }
    session.Settle();
}

Json SummaryJson(app::MainViewModel& vm) {
    Json groups = Json::array();
    // Frames is the group's own count, while Kept, Weaker and Unusable are the sizes of its three
    // lists.
    for (const app::SummaryGroup* group : vm.Summary()->SummaryGroups()) {
        groups.push_back({{"Label", Text(group->Label())},
                          {"Frames", group->Frames()},
                          {"Kept", group->KeptFrames().size()},
                          {"Weaker", group->WeakerFrames().size()},
                          {"Unusable", group->UnusableFrames().size()},
                          {"Integration", Text(group->Integration())},
                          {"MoveCount", group->MoveCount()},
                          {"Freed", Text(group->Freed())},
                          {"NeedsLook", group->MovesMost()},
                          {"MoveLabel", Text(group->MoveLabel())},
                          {"AdviceTip", Text(group->AdviceTip())}});
    }
    return {{"Headline", Text(vm.Summary()->StorageHeadline())},
            {"Detail", Text(vm.Summary()->StorageDetail())},
            {"MoveButtonText", Text(vm.Summary()->MoveButtonText())},
            {"MovesWeakerAndUnusable", vm.Summary()->MovesWeakerAndUnusable()},
            {"Groups", groups}};
}

} // namespace

Json RunSummary(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--policy" && i + 1 < args.size() && (args[i + 1] == "0" || args[i + 1] == "1")) {
            // The policy 1 becomes "all" and 0 becomes "unusable". It is applied while parsing, so
            // with a repeated option the last one holds, and a bad word after a good pair throws
            // with that policy already set.
            vm.Summary()->SetSummaryMove(args[++i] == "1" ? "all" : "unusable");
        } else {
            throw std::invalid_argument("usage: hvvm summary [--policy 0|1]");
        }
    }
    WaitUntilIdle(session);
    vm.Frames()->SetView("summary");
    return SummaryJson(vm);
}

Json RunMove(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm move --rejected|--weaker [--to DIR] [--layout subfolder|flat|tree]";
    auto& vm = session.ViewModel;
    std::string which;
    // Stays empty without --to, which leaves the view model's own root in place.
    std::optional<QString> destination;
    std::string layout;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--rejected" || args[i] == "--weaker") {
            // One of the two switches is required. If both are given, the later one decides.
            which = args[i];
        } else if (args[i] == "--to" && i + 1 < args.size()) {
            destination = QString::fromStdString(args[++i]);
        } else if (args[i] == "--layout" && i + 1 < args.size()) {
            layout = args[++i];
            if (layout != "subfolder" && layout != "flat" && layout != "tree") {
                throw std::invalid_argument(usage);
            }
        } else {
            throw std::invalid_argument(usage);
        }
    }
    if (which.empty()) {
        throw std::invalid_argument(usage);
    }
    // Bad words have been refused by now, so a usage error never starts a move.
    WaitUntilIdle(session);
    if (which == "--rejected") {
        vm.Move()->MoveRejected();
    } else {
        // The Summary view's move-out: the unusable frames, or every rejected one with the "all" policy.
        vm.Frames()->SetView("summary");
        vm.Summary()->MoveOut();
    }
    // The move panel did not open, so there is nothing to confirm. The status line carries the
    // explanation, and Moved is an empty list so that callers can read it in each outcome.
    if (!vm.Move()->IsMoveVisible()) {
        return {{"Status", Text(vm.StatusBar()->Status())},
                {"IsError", vm.StatusBar()->IsError()},
                {"Moved", Json::array()}};
    }
    if (layout == "tree") {
        vm.Move()->SetMoveToTree(true);
    } else if (layout == "flat") {
        vm.Move()->SetMoveToFlat(true);
    } else if (layout == "subfolder") {
        vm.Move()->SetMoveToSubfolder(true);
    }
    if (destination) {
        vm.Move()->SetMoveRoot(*destination);
    }
    // Title and preview are read after layout and root are set, so they describe the move about to
    // be confirmed, and before ConfirmMove changes the state.
    Json result{{"MoveTitle", Text(vm.Move()->MoveTitle())}, {"MovePreview", Text(vm.Move()->MovePreview())}};
    vm.Move()->ConfirmMove();
    // Not moving right after the confirm is reported as an error with nothing moved, and the panel
    // is cancelled.
    if (!vm.Move()->IsMoving()) {
        vm.Move()->CancelMove();
        result["MoveError"] = Text(vm.Move()->MoveError());
        result["Status"] = Text(vm.StatusBar()->Status());
        result["IsError"] = true;
        result["Moved"] = Json::array();
        return result;
    }
    // Waits for the move and for a scan still running, so LastMove, Status and FrameCount below
    // are final values.
    WaitUntilIdle(session);
    Json moved = Json::array();
    for (const auto& [from, to] : vm.Move()->LastMove().Moved) {
        moved.push_back({{"From", from}, {"To", to}});
    }
    Json failures = Json::array();
    for (const auto& failure : vm.Move()->LastMove().Failures) {
        failures.push_back(failure);
    }
    result["Moved"] = moved;
    result["Failures"] = failures;
    result["Status"] = Text(vm.StatusBar()->Status());
    result["IsError"] = vm.StatusBar()->IsError();
    result["FrameCount"] = vm.Frames()->FrameCount();
    return result;
}

} // namespace halvorn::hvvm
