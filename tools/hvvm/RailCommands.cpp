/*
 * Works the rail, the frame list and the notices as a user would and returns the resulting state
 * as JSON. The commands share one pattern: check the arguments, call the panel, let the session
 * settle, then read the state through RailJson, SessionsJson or ShownJson. Reading earlier could
 * catch lists that have not yet followed the change. Renaming or resetting a target also waits for
 * the scan to be idle before the sessions are read. The state lives in the session's view model,
 * so a sort, filter or view set by one command is what the next one on that session starts from.
 */
#include "Commands.h"

#include "viewmodels/common/FrameRow.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/rail/RailStacks.h"
#include "viewmodels/rail/TargetMapping.h"
#include "viewmodels/records/RailNode.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/stack/StackEntries.h"

#include <chrono>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

constexpr auto SearchSettles = std::chrono::milliseconds(400); // past the rail search's pause

std::string Text(const QString& text) {
    return text.toStdString();
}

// Shared by rail nodes and sessions, so both report the same three keys. Rejected goes out as Bad.
Json CountsJson(const app::RailNode::FrameCounts& counts) {
    return {{"Frames", counts.Frames}, {"Good", counts.Good}, {"Bad", counts.Rejected}};
}

// Selected is found by comparing node pointers, so it marks the very node the panel holds as
// selected. With nothing selected, each line has false and SelectedSession is null.
Json RailJson(app::MainViewModel& vm) {
    Json nodes = Json::array();
    for (app::RailNode* node : vm.Rail()->RailItems()->AllNodes()) {
        Json line{{"Key", Text(node->Key())},         {"Label", Text(node->Label())},
                  {"Kind", node->KindValue()},        {"Depth", node->Depth()},
                  {"IsExpanded", node->IsExpanded()}, {"Selected", node == vm.Rail()->SelectedSession()},
                  {"StackNote", Text(node->StackNote())}, {"StackOpacity", node->StackOpacity()}};
        // Merges the three counts into the node's own object, beside Key and Label, and not as a
        // nested one.
        line.update(CountsJson(node->CountFrames()));
        nodes.push_back(std::move(line));
    }
    return {
        {"Nodes", nodes},
        {"SelectedSession", vm.Rail()->SelectedSession() ? Json(Text(vm.Rail()->SelectedSession()->Key())) : Json()},
        {"RailSearch", Text(vm.Rail()->RailSearch())},
        {"ResultSummary", Text(vm.Frames()->ResultSummary())}};
}

// Counts the frames from the session's rows, where RailJson takes the counts from the rail node.
Json SessionsJson(app::MainViewModel& vm) {
    Json sessions = Json::array();
    for (const app::SessionGroup* session : vm.Rail()->Sessions()) {
        app::RailNode::FrameCounts counts;
        for (const app::FrameRow* row : session->Frames()) {
            ++counts.Frames;
            // A good frame needs the verdict and no error, while a bad one is counted by its
            // verdict alone; other frames add to Frames only. Four rows with the verdicts good,
            // good with an error, bad and an empty one give Frames 4, Good 1 and Bad 1, so Good
            // and Bad need not add up to Frames.
            counts.Good += !row->Result().Error && row->Result().Verdict == "good" ? 1 : 0;
            counts.Rejected += row->Result().Verdict == "bad" ? 1 : 0;
        }
        Json line{{"SessionKey", Text(session->Key())}, {"Target", Text(session->Target())},
                  {"Filter", Text(session->Filter())},  {"Exposure", Text(app::RailNode::Exposure(*session))},
                  {"Night", Text(session->Night())},    {"Label", Text(session->Label())}};
        line.update(CountsJson(counts));
        sessions.push_back(std::move(line));
    }
    Json targets = Json::array();
    for (const app::TargetMapping* mapping : vm.Rail()->Targets()) {
        targets.push_back({{"Found", Text(mapping->Found())},
                           {"Canonical", Text(mapping->Canonical())},
                           {"Frames", mapping->FrameCount()}});
    }
    return {{"Sessions", sessions}, {"Targets", targets}};
}

// The value a row is sorted by, as the list would compare it.
Json SortValue(const app::FrameRow& row, app::SortKey key) {
    const auto& result = row.Result();
    // A frame whose measuring failed, or has not been done, gives null for the measured numbers,
    // so that a value it merely holds is not taken for a result.
    const bool measured = result.Measured && !result.Error;
    // Writes an absent value as null, which keeps it apart from a real 0.
    const auto optional = [](const std::optional<double>& value) { return value ? Json(*value) : Json(); };
    switch (key) {
    case app::SortKey::Name:
        return Text(row.Name());
    case app::SortKey::Quality:
        // An error takes the place of the verdict, so a failed frame shows as error whatever
        // verdict it carries.
        return result.Error ? Json("error") : Json(result.Verdict);
    case app::SortKey::Ellipticity:
        return measured ? Json(result.CoherentEllip) : Json();
    case app::SortKey::Angle:
        return measured ? Json(result.TrailAngle) : Json();
    case app::SortKey::Fwhm:
        // The two units can be present independently: Pixels depends on the frame being measured,
        // Arcsec on its own optional value.
        return Json{{"Arcsec", optional(result.FwhmArcsec())}, {"Pixels", measured ? Json(result.StarFwhm()) : Json()}};
    case app::SortKey::Stars:
        return measured ? Json(result.NStars) : Json();
    case app::SortKey::Glow:
        return optional(row.CloudLoss());
    case app::SortKey::Altitude:
        // Not tied to measured, so a frame that has not been measured can still show an altitude.
        return optional(result.Altitude);
    case app::SortKey::Reasons:
        return Text(row.Reasons());
    case app::SortKey::Ai:
        return optional(row.AiScore());
    // The three time orders share one value with target, filter and start time, so a reader can
    // check the grouping as well as the time within it.
    case app::SortKey::Time:
    case app::SortKey::FilterTime:
    case app::SortKey::TargetFilterTime:
        return Json{{"Target", Text(row.TargetName())},
                    {"Filter", Text(row.FilterText())},
                    {"DateObs", result.DateObs ? Json(*result.DateObs) : Json()}};
    case app::SortKey::Exposure:
        return result.ExpTime ? Json(*result.ExpTime) : Json();
    }
    // A key without a case above gives null.
    return {};
}

// Rows are listed in the order the frame list shows them, each with the value for the current sort
// key, so the order can be checked from the reply alone. The sheet is given as the number of
// frames in each line; RunSheet adds the paths.
Json ShownJson(app::MainViewModel& vm) {
    Json rows = Json::array();
    const app::SortKey key = vm.Frames()->Sort();
    for (const app::FrameRow* row : vm.Frames()->ShownRows().Items()) {
        rows.push_back(
            {{"Path", row->Result().Path}, {"Verdict", row->Result().Verdict}, {"Value", SortValue(*row, key)}});
    }
    Json sheet = Json::array();
    for (const auto& line : vm.Frames()->SheetLines()) {
        sheet.push_back(static_cast<int>(line.Frames.size()));
    }
    return {{"Sort", Text(app::RowOrder::NameOf(key))},
            {"Descending", vm.Frames()->SortDescending()},
            {"ResultSummary", Text(vm.Frames()->ResultSummary())},
            {"ListCommon", Text(vm.Frames()->ListCommon())},
            {"Rows", rows},
            {"SheetLines", sheet}};
}

// Throws when the scan is still busy after thirty minutes, so a caller never goes on to report
// sessions in the middle of a change.
void WaitIdle(Session& session) {
    if (!session.WaitUntil([&] { return !session.ViewModel.Scan()->IsBusy(); }, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm: the view model did not become idle");
    }
    session.Settle();
}

} // namespace

// Options take effect in the order given, except the keys of --expand: those are collected first
// and looked up after the loop, in the tree that the other options leave. So --expand may stand
// before --by-target or --search and still name nodes of the final tree.
Json RunRail(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    std::vector<QString> expand;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--tree" || args[i] == "--flat") {
            // Grouping by target is switched off first, as --tree and --flat choose between the
            // two session layouts. When layout options are mixed, the last one decides: --tree
            // --by-target ends grouped by target.
            vm.Rail()->SetRailByTarget(false);
            vm.Rail()->SetSessionsAsTree(args[i] == "--tree");
        } else if (args[i] == "--by-target") {
            vm.Rail()->SetRailByTarget(true);
        } else if (args[i] == "--search") {
            if (i + 1 >= args.size()) {
                throw std::invalid_argument("hvvm rail: --search needs a text");
            }
            vm.Rail()->SetRailSearch(QString::fromStdString(args[++i]));
            // The condition is never true, so this waits out the full time. The search acts after
            // a pause, and without the wait the nodes read below could still be those from before
            // the text was set.
            session.WaitUntil([] { return false; }, SearchSettles);
        } else if (args[i] == "--expand") {
            // Takes each following argument up to the next one that starts with two dashes:
            // --expand a b --flat collects a and b and leaves --flat to the outer loop. With no
            // key after it, the option adds nothing.
            while (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
                expand.push_back(QString::fromStdString(args[++i]));
            }
        } else {
            throw std::invalid_argument("hvvm rail: unknown option " + args[i]);
        }
    }
    for (const QString& key : expand) {
        bool found = false;
        // Goes on after a match, so several nodes with the same key are all expanded. A key that
        // matches none is an error, though keys handled before it stay expanded.
        for (app::RailNode* node : vm.Rail()->RailItems()->AllNodes()) {
            if (node->Key() == key) {
                node->SetIsExpanded(true);
                found = true;
            }
        }
        if (!found) {
            throw std::invalid_argument("hvvm rail: no rail node has the key " + key.toStdString());
        }
    }
    // The stack marks follow the store's listing, which a stack just made starts.
    session.WaitUntil([&] { return !vm.Entries()->IsRefreshingRecent() && !vm.RailStacksList()->IsListing(); },
                      std::chrono::minutes(1));
    session.Settle();
    return RailJson(vm);
}

Json RunSessions(Session& session, const Arguments&) {
    return SessionsJson(session.ViewModel);
}

// The word all is tested before the key is looked up, so it always means showing all sessions.
Json RunSelectSession(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm select-session KEY (a rail key, a session key, or all)");
    }
    auto& vm = session.ViewModel;
    const QString key = QString::fromStdString(args[0]);
    if (key == "all") {
        vm.Rail()->ShowAllSessions();
    } else if (!vm.Rail()->SelectSessionByKey(key) && !vm.Rail()->SelectSessionByKey("s:" + key)) {
        throw std::invalid_argument("hvvm select-session: no rail node has the key " + args[0]);
    }
    session.Settle();
    Json result = RailJson(vm);
    result["Shown"] = ShownJson(vm);
    return result;
}

// Returns the sessions instead of the rail, since both the session's target and the Found and
// Canonical names of the mappings can be compared there.
Json RunTargetRename(Session& session, const Arguments& args) {
    if (args.size() != 2) {
        throw std::invalid_argument("usage: hvvm target-rename FROM TO");
    }
    session.ViewModel.Rail()->RenameTarget(QString::fromStdString(args[0]), QString::fromStdString(args[1]));
    // The sessions are read once the scan is no longer busy; before that they could still be
    // grouped under the earlier name.
    WaitIdle(session);
    return SessionsJson(session.ViewModel);
}

Json RunTargetReset(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm target-reset NAME");
    }
    session.ViewModel.Rail()->ResetTarget(QString::fromStdString(args[0]));
    WaitIdle(session);
    return SessionsJson(session.ViewModel);
}

// The first check refuses a second argument other than --desc, so two arguments are enough to mean
// descending: Fwhm --desc sorts downwards, Fwhm alone upwards.
Json RunSort(Session& session, const Arguments& args) {
    if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--desc")) {
        throw std::invalid_argument("usage: hvvm sort KEY [--desc]");
    }
    const auto key = app::RowOrder::Parse(QString::fromStdString(args[0]));
    if (!key) {
        throw std::invalid_argument("hvvm sort: unknown key " + args[0] +
                                    " (Name, Quality, Ellipticity, Angle, Fwhm, Stars, Glow, Altitude, Reasons, Ai, "
                                    "Time, FilterTime, TargetFilterTime, Exposure)");
    }
    session.ViewModel.Frames()->SetSort(*key, args.size() == 2);
    session.Settle();
    return ShownJson(session.ViewModel);
}

// Without --name the name filter is not touched, so one set earlier on the same session stays in
// force.
Json RunFilter(Session& session, const Arguments& args) {
    if (args.empty() || (args[0] != "all" && args[0] != "good" && args[0] != "bad")) {
        throw std::invalid_argument("usage: hvvm filter all|good|bad [--name TEXT]");
    }
    auto& vm = session.ViewModel;
    vm.Frames()->SetFilter(QString::fromStdString(args[0]));
    if (args.size() == 3 && args[1] == "--name") {
        vm.Frames()->SetNameFilter(QString::fromStdString(args[2]));
    } else if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm filter all|good|bad [--name TEXT]");
    }
    session.Settle();
    Json result = ShownJson(vm);
    // The rail's nodes are added so that their frame counts can be read beside the filtered rows.
    result["Rail"] = RailJson(vm)["Nodes"];
    return result;
}

// The name is handed on unchecked; ViewMode in the reply tells which view the panel is in
// afterwards.
Json RunView(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm view NAME (single, grid, table, report, summary, ...)");
    }
    session.ViewModel.Frames()->SetView(QString::fromStdString(args[0]));
    session.Settle();
    Json result = ShownJson(session.ViewModel);
    result["ViewMode"] = session.ViewModel.Frames()->ViewModeValue();
    return result;
}

// Switches to the grid before setting a width, as the sheet's lines belong to that view. Without
// --width the sheet keeps the width it has.
Json RunSheet(Session& session, const Arguments& args) {
    auto* frames = session.ViewModel.Frames();
    if (!args.empty() && (args.size() != 2 || args[0] != "--width")) {
        throw std::invalid_argument("usage: hvvm sheet [--width W]");
    }
    frames->SetView("grid");
    if (!args.empty()) {
        double width = 0;
        try {
            width = std::stod(args[1]);
        } catch (const std::exception&) {
            throw std::invalid_argument("hvvm sheet: the width is a number of pixels, not " + args[1]);
        }
        frames->SetSheetWidth(width);
    }
    session.Settle();
    Json result = ShownJson(session.ViewModel);
    Json lines = Json::array();
    // Read after the session has settled, so the lines match the new width. They are the same
    // lines that ShownJson counted: SheetLines of 4, 4 and 1 goes with three arrays of 4, 4 and 1
    // paths.
    for (const auto& line : frames->SheetLines()) {
        Json paths = Json::array();
        for (const app::FrameRow* row : line.Frames) {
            paths.push_back(row->Result().Path);
        }
        lines.push_back(std::move(paths));
    }
    result["SheetColumns"] = frames->SheetColumns();
    result["Lines"] = std::move(lines);
    return result;
}

// Answers with the notices as they stand afterwards, so the caller can see at once whether the
// dismissed one is gone.
Json RunDismissNotice(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm dismiss-notice copies|mixed-setup|check-gap");
    }
    if (args[0] == "copies") {
        vm.Notices()->DismissCopiesNotice();
    } else if (args[0] == "mixed-setup") {
        vm.Notices()->DismissRigNotice();
    } else if (args[0] == "check-gap") {
        vm.Notices()->DismissGapNotice();
    } else {
        throw std::invalid_argument("hvvm dismiss-notice: the kind is copies, mixed-setup or check-gap");
    }
    session.Settle();
    return RunNotices(session, {});
}

} // namespace halvorn::hvvm
