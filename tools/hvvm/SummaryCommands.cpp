/*
 * Works the summary view from the command line: one command picks a group of frames from a summary
 * line, the other clears that pick or goes back to the summary. Both wait for the scan, run a
 * command object of the summary panel, settle, and then answer with what the frame list shows.
 */
#include "Commands.h"

#include "viewmodels/owner/MainViewModel.h"

#include <stdexcept>

namespace halvorn::hvvm {
namespace {

std::string Text(const QString& text) {
    return text.toStdString();
}

// What the list shows after a pick or its end: the narrowing, the view and the rows in order.
Json FocusJson(app::MainViewModel& vm) {
    Json rows = Json::array();
    for (const app::FrameRow* row : vm.Frames()->ShownRows().Items()) {
        rows.push_back(row->Result().Path);
    }
    return {{"HasFocus", vm.Frames()->HasFocus()},
            {"FocusTitle", Text(vm.Frames()->FocusTitle())},
            {"ViewMode", vm.Frames()->ViewModeValue()},
            {"Rows", rows}};
}

// Waits for the scan before settling the session, so that the groups and rows are not read while
// it is still running. It gives up after 30 minutes.
void Settle(Session& session) {
    auto& vm = session.ViewModel;
    if (!session.WaitUntil([&] { return !vm.Scan()->IsBusy(); }, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm: the view model did not become idle");
    }
    session.Settle();
}

} // namespace

Json RunSummaryPick(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm summary-pick GROUP all|kept|weaker|unusable (GROUP: a line's label or "
                              "its place from 0)";
    if (args.size() != 2 || (args[1] != "all" && args[1] != "kept" && args[1] != "weaker" && args[1] != "unusable")) {
        throw std::invalid_argument(usage);
    }
    auto& vm = session.ViewModel;
    Settle(session);
    vm.Frames()->SetView("summary");
    const auto groups = vm.Summary()->SummaryGroups();
    int index = -1;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // A line matches by its label or by its place, and the first match from the top wins. If
        // the line at place 0 were labelled "1", the argument "1" would pick that line and not the
        // one at place 1.
        if (Text(groups[i]->Label()) == args[0] || std::to_string(i) == args[0]) {
            index = static_cast<int>(i);
            break;
        }
    }
    // The index keeps its -1 when no line matched, which is refused before the command runs.
    if (index < 0) {
        throw std::invalid_argument("hvvm: the summary has no line " + args[0]);
    }
    vm.Summary()->OpenSummaryPickCommand()->Run(
        QVariantMap{{"Index", index}, {"Kind", QString::fromStdString(args[1])}});
    session.Settle();
    return FocusJson(vm);
}

Json RunSummaryFocus(Session& session, const Arguments& args) {
    if (args.size() != 1 || (args[0] != "clear" && args[0] != "back")) {
        throw std::invalid_argument("usage: hvvm summary-focus clear|back");
    }
    auto& vm = session.ViewModel;
    Settle(session);
    // What Run returns is stored before the session settles; the rows are added afterwards, so
    // they show the list after the command took effect.
    Json result{
        {"CouldRun",
         (args[0] == "back" ? vm.Summary()->BackToSummaryCommand() : vm.Summary()->ClearFocusCommand())->Run()}};
    session.Settle();
    result.update(FocusJson(vm));
    return result;
}

} // namespace halvorn::hvvm
