/*
 * Works on the selected frame, on the FITS viewer setting and on opening files, through the panels
 * of the session's view model. Header and plate commands act on whatever frame is selected, so a
 * select or open normally comes before them. Where a panel works in the background, the command
 * starts it, waits for its busy flag to clear, lets the session settle and then reads the panel
 * into JSON.
 */
#include "Commands.h"

#include "viewmodels/common/FrameRow.h"
#include "viewmodels/owner/MainViewModel.h"

#include <stdexcept>

namespace halvorn::hvvm {
namespace {

std::string Text(const QString& text) {
    return text.toStdString();
}

} // namespace

Json RunSelect(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    if (args.empty()) {
        throw std::invalid_argument("usage: hvvm select PATH...");
    }
    // Each path is selected in turn, as quick clicks would: only the last one's work counts.
    for (const auto& path : args) {
        app::FrameRow* row = vm.Frames()->RowOf(QString::fromStdString(path));
        // An unknown path stops the command here, with the paths before it already selected in
        // turn.
        if (row == nullptr) {
            throw std::invalid_argument("hvvm: no row for " + path);
        }
        vm.Frames()->SetSelectedRow(row);
    }
    session.Settle();
    // The argument check guarantees that the loop ran at least once, and the last row it set is
    // read here.
    return {{"Selected", vm.Frames()->SelectedRow()->Result().Path},
            {"SelectedReasons", Text(vm.Frames()->SelectedReasons())}};
}

Json RunHeader(Session& session, const Arguments& args) {
    auto& header = *session.ViewModel.Header();
    QString filter;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--filter" && i + 1 < args.size()) {
            filter = QString::fromStdString(args[++i]);
        } else {
            throw std::invalid_argument("usage: hvvm header [--filter TEXT]");
        }
    }
    // Set on each call, even when empty, so a filter from an earlier command does not carry over.
    // It is in place before the header opens, and the lines returned below are the ones the panel
    // shows.
    header.SetHeaderFilter(filter);
    header.SetHeaderOpen(true);
    if (!session.WaitUntil([&] { return !header.IsReadingHeader(); })) {
        throw std::runtime_error("hvvm: the header was not read in time");
    }
    session.Settle();
    Json lines = Json::array();
    for (const auto& line : header.HeaderShownLines()) {
        lines.push_back(
            {{"Keyword", Text(line.Keyword)}, {"Value", Text(line.Value)}, {"Comment", Text(line.Comment)}});
    }
    return {{"HeaderTitle", Text(header.HeaderTitle())},
            {"HeaderCountText", Text(header.HeaderCountText())},
            {"ReadsStarted", header.HeaderReadsStarted()},
            {"Lines", lines}};
}

Json RunWcs(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm wcs OUT");
    }
    vm.Sky()->SaveWcsFile(QString::fromStdString(args[0]));
    Json result{{"Status", Text(vm.StatusBar()->Status())}, {"IsError", vm.StatusBar()->IsError()}};
    const app::FrameRow* row = vm.Frames()->SelectedRow();
    // Without a selected row or a plate the Solution key is left out, and Status and IsError alone
    // tell the outcome. The null test must come first, since the row is dereferenced next.
    if (row != nullptr && row->Result().Plate) {
        result["Solution"] = Text(app::SkyPanel::DescribeSolution(*row->Result().Plate, vm.Culture()));
    }
    return result;
}

Json RunFitsViewer(Session& session, const Arguments& args) {
    auto& settings = *session.ViewModel.Settings();
    if (args.size() != 1 || (args[0] != "status" && args[0] != "on" && args[0] != "off")) {
        throw std::invalid_argument("usage: hvvm fits-viewer status|on|off");
    }
    const auto settle = [&] {
        if (!session.WaitUntil([&] { return !settings.IsSwitchingFitsViewer(); })) {
            throw std::runtime_error("hvvm: the FITS viewer switch did not finish");
        }
        session.Settle();
    };
    // The current state is read afresh before it is compared, because the panel can only toggle
    // and a stale value would switch the wrong way.
    settings.RefreshFitsViewer();
    settle();
    // Toggles only when the wish and the state differ: "on" with the viewer already default does
    // nothing, "off" in that state toggles.
    if (args[0] != "status" && (args[0] == "on") != settings.FitsViewerDefault()) {
        settings.ToggleFitsViewer();
        // Gives the switch up to 100 ms to raise its flag; otherwise settle could find the flag
        // still down and return before the switch began. The result is ignored, as the switch may
        // already be over.
        session.WaitUntil([&] { return settings.IsSwitchingFitsViewer(); }, std::chrono::milliseconds(100));
        settle();
    }
    return {{"CanRegister", settings.CanSwitchFitsViewer()},
            {"FitsViewerDefault", settings.FitsViewerDefault()},
            {"FitsViewerNote", Text(settings.FitsViewerNote())}};
}

} // namespace halvorn::hvvm

namespace halvorn::hvvm {

// Takes the opening step as a function, so the listening, waiting and reporting are the same
// however the files are opened. The listener must be connected before that step runs, or an early
// FilesPicked signal would be missed.
Json OpenedOutcome(Session& session, const std::function<void()>& open) {
    auto& vm = session.ViewModel;
    QStringList picked;
    // The slot writes to a local variable by reference, so the connection must not outlive this
    // call; the timeout path disconnects before it throws too. If the signal comes more than once,
    // the last list is kept.
    const auto watch = QObject::connect(vm.Open(), &app::OpenPanel::FilesPicked, &vm,
                                        [&picked](const QStringList& paths) { picked = paths; });
    open();
    // Both flags must be down together, since opening files can also set off a scan.
    const bool opened =
        session.WaitUntil([&] { return !vm.Scan()->IsBusy() && !vm.Open()->IsOpening(); }, std::chrono::minutes(30));
    if (!opened) {
        QObject::disconnect(watch);
        throw std::runtime_error("hvvm: the files were not opened in time");
    }
    // The opened frames are picked once the scan's own ending has run, in a task of their own: still listening.
    session.Settle();
    QObject::disconnect(watch);
    Json pickedJson = Json::array();
    for (const auto& path : picked) {
        pickedJson.push_back(path.toStdString());
    }
    // Fetched once, so the three editor values below describe the same moment.
    Json handOff = EditHandOff(session);
    return {
        {"Status", vm.StatusBar()->Status().toStdString()},
        {"IsError", vm.StatusBar()->IsError()},
        {"CanEdit", handOff["CanEdit"]},
        {"EditorOpen", handOff["EditorOpen"]},
        {"Editor", handOff["Editor"]},
        {"ViewerMode", vm.Frames()->ViewerMode()},
        {"FrameCount", vm.Frames()->FrameCount()},
        {"ResultSummary", vm.Frames()->ResultSummary().toStdString()},
        {"Selected", vm.Frames()->SelectedRow() != nullptr ? vm.Frames()->SelectedRow()->Result().Path : std::string()},
        {"Picked", pickedJson}};
}

Json RunOpen(Session& session, const Arguments& args) {
    if (args.empty()) {
        throw std::invalid_argument("usage: hvvm open FILE...");
    }
    QStringList files;
    for (const auto& file : args) {
        files << QString::fromStdString(file);
    }
    return OpenedOutcome(session, [&] { session.ViewModel.Open()->OpenFiles(files); });
}

} // namespace halvorn::hvvm
