#include "Commands.h"

#include "viewmodels/FrameRow.h"
#include "viewmodels/MainViewModel.h"

#include <QStringList>

#include <stdexcept>

namespace halvorn::hvvm {
namespace {

std::string Text(const QString& text) {
    return text.toStdString();
}

Json CountersJson(const app::MainViewModel::ScanCounters& counters) {
    return {{"DrainTicks", counters.DrainTicks},
            {"MaxRowsPerTick", counters.MaxRowsPerTick},
            {"FilesRead", counters.FilesRead},
            {"FromStore", counters.FromStore},
            {"VerdictPassesStarted", counters.VerdictPassesStarted},
            {"VerdictPassesPublished", counters.VerdictPassesPublished}};
}

// Status, counts and counters after the view model went idle.
Json Outcome(Session& session, bool withRows, int goodBefore, int badBefore) {
    auto& vm = session.ViewModel;
    if (!session.WaitUntil([&] { return !vm.IsBusy(); }, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm: the view model did not become idle");
    }
    session.Settle();
    Json result{{"Status", Text(vm.Status())},
                {"IsError", vm.IsError()},
                {"ResultSummary", Text(vm.ResultSummary())},
                {"GoodCount", vm.GoodCount()},
                {"BadCount", vm.BadCount()},
                {"GoodChange", vm.GoodCount() - goodBefore},
                {"BadChange", vm.BadCount() - badBefore},
                {"ProfileName", Text(vm.ProfileName())}};
    if (withRows) {
        result["Rows"] = RowsJson(vm.AllRows());
    }
    result["Counters"] = CountersJson(vm.Counters());
    return result;
}

} // namespace

Json RunScan(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    QStringList folders;
    bool subfolders = false;
    bool rescan = false;
    bool headers = false;
    std::optional<std::size_t> cancelAfter;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--subfolders") {
            subfolders = true;
        } else if (args[i] == "--rescan") {
            rescan = true;
        } else if (args[i] == "--headers") {
            headers = true;
        } else if (args[i] == "--cancel-after" && i + 1 < args.size()) {
            cancelAfter = std::stoul(args[++i]);
        } else {
            folders.push_back(QString::fromStdString(args[i]));
        }
    }
    if (folders.isEmpty()) {
        throw std::invalid_argument("usage: hvvm scan DIR... [--subfolders] [--headers] [--rescan] "
                                    "[--cancel-after N]");
    }
    vm.ResetCounters();
    vm.SetFolderPath(folders.join("; "));
    vm.SetScanSubfolders(subfolders);
    vm.SetCalculateMetrics(!headers);
    rescan ? vm.Rescan() : vm.Analyse();
    if (cancelAfter) {
        session.WaitUntil([&] { return !vm.IsRunning() || vm.AllRows().size() >= *cancelAfter; });
        vm.Cancel();
    }
    return Outcome(session, true, vm.GoodCount(), vm.BadCount());
}

Json RunRows(Session& session, const Arguments&) {
    return Json{{"Rows", RowsJson(session.ViewModel.AllRows())}};
}

Json RunClear(Session& session, const Arguments&) {
    session.ViewModel.ClearScan();
    return Json{{"Status", Text(session.ViewModel.Status())}, {"FrameCount", session.ViewModel.FrameCount()}};
}

Json RunProfile(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm profile NAME");
    }
    auto& vm = session.ViewModel;
    const int good = vm.GoodCount();
    const int bad = vm.BadCount();
    vm.ResetCounters();
    vm.SelectProfile(QString::fromStdString(args[0]));
    return Outcome(session, false, good, bad);
}

Json RunThreshold(Session& session, const Arguments& args) {
    if (args.size() != 2) {
        throw std::invalid_argument("usage: hvvm threshold NAME VALUE");
    }
    auto& vm = session.ViewModel;
    const int good = vm.GoodCount();
    const int bad = vm.BadCount();
    vm.ResetCounters();
    const QByteArray name = QByteArray::fromStdString(args[0]);
    if (vm.metaObject()->indexOfProperty(name.constData()) < 0 ||
        !vm.setProperty(name.constData(), std::stod(args[1]))) {
        throw std::invalid_argument("hvvm threshold: unknown threshold " + args[0]);
    }
    return Outcome(session, false, good, bad);
}

Json RunVerdict(Session& session, const Arguments& args) {
    if (args.size() < 2) {
        throw std::invalid_argument("usage: hvvm verdict PATH... good|bad|clear");
    }
    auto& vm = session.ViewModel;
    const std::string verdict = args.back();
    if (verdict != "good" && verdict != "bad" && verdict != "clear") {
        throw std::invalid_argument("hvvm verdict: the verdict is good, bad or clear");
    }
    const int good = vm.GoodCount();
    const int bad = vm.BadCount();
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        app::FrameRow* row = vm.RowOf(QString::fromStdString(args[i]));
        if (row == nullptr) {
            throw std::invalid_argument("hvvm verdict: no row for " + args[i]);
        }
        vm.SetSelectedRow(row);
        verdict == "good" ? vm.ApproveFrame() : verdict == "bad" ? vm.RejectFrame() : vm.ClearFrameVerdict();
    }
    return Outcome(session, true, good, bad);
}

} // namespace halvorn::hvvm
