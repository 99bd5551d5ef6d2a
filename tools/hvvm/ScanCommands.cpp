/*
 * Runs the scan, verdict, profile and stored-scan commands against the session's view model.
 * Commands that change verdicts or rows mostly follow one path: note the good and bad counts,
 * reset the counters, make the change, then let a shared helper wait for idle and build the JSON.
 * Because the work goes on after the starting call returns, results are read only after that wait.
 * The view model lives in the session, so a command sees the rows, selection and profile left by
 * earlier ones.
 */
#include "Commands.h"

#include "viewmodels/common/FrameRow.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/owner/PropertyLookup.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

std::string Text(const QString& text) {
    return text.toStdString();
}

// Status, counts and counters after the view model went idle.
Json Outcome(Session& session, bool withRows, int goodBefore, int badBefore) {
    auto& vm = session.ViewModel;
    if (!session.WaitUntil([&] { return !vm.Scan()->IsBusy(); }, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm: the view model did not become idle");
    }
    session.Settle();
    Json result{{"Status", Text(vm.StatusBar()->Status())},
                {"IsError", vm.StatusBar()->IsError()},
                {"ResultSummary", Text(vm.Frames()->ResultSummary())},
                {"GoodCount", vm.Frames()->GoodCount()},
                {"BadCount", vm.Frames()->BadCount()},
                {"GoodChange", vm.Frames()->GoodCount() - goodBefore},
                {"BadChange", vm.Frames()->BadCount() - badBefore},
                {"ProfileName", Text(vm.Screening()->ProfileName())}};
    // Rows are left out for commands that only change the rules, which keeps their output to
    // counts and status; RunRows gives the rows separately.
    if (withRows) {
        result["Rows"] = RowsJson(vm.Frames()->AllRows());
    }
    result["Counters"] = app::CountersJson(vm);
    return result;
}

} // namespace

Json RunScan(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    QStringList folders;
    bool subfolders = false;
    bool rescan = false;
    bool headers = false;
    // Optional rather than a plain number, so that --cancel-after 0 differs from no cancelling at
    // all.
    std::optional<std::size_t> cancelAfter;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--subfolders") {
            subfolders = true;
        } else if (args[i] == "--rescan") {
            rescan = true;
        } else if (args[i] == "--headers") {
            headers = true;
        } else if (args[i] == "--cancel-after" && i + 1 < args.size()) {
            // std::stoul throws on text that is not a number, and as parsing comes first, the view
            // model has not been touched by then.
            cancelAfter = std::stoul(args[++i]);
        } else {
            folders.push_back(QString::fromStdString(args[i]));
        }
    }
    if (folders.isEmpty()) {
        throw std::invalid_argument("usage: hvvm scan DIR... [--subfolders] [--headers] [--rescan] "
                                    "[--cancel-after N]");
    }
    vm.ScanRuns().ResetCounters();
    // The panel takes its folders as one text, so "a" and "b" are passed as "a; b". Folders and
    // both options must be set before the scan starts below.
    vm.Scan()->SetFolderPath(folders.join("; "));
    vm.Scan()->SetScanSubfolders(subfolders);
    // The option is the reverse of the setting: --headers switches the metrics off.
    vm.Scan()->SetCalculateMetrics(!headers);
    rescan ? vm.Scan()->Rescan() : vm.Scan()->Analyse();
    if (cancelAfter) {
        // Waits for N rows or for the end of the scan, whichever comes first. With N = 5 and three
        // frames the scan's end releases it; with N = 0 the row test holds at once. More than N
        // rows can be there by the time Cancel is called, and Outcome still waits for the
        // cancelled scan to become idle.
        session.WaitUntil([&] { return !vm.Scan()->IsRunning() || vm.Frames()->AllRows().size() >= *cancelAfter; });
        vm.Scan()->Cancel();
    }
    return Outcome(session, true, vm.Frames()->GoodCount(), vm.Frames()->BadCount());
}

Json RunRows(Session& session, const Arguments&) {
    return Json{{"Rows", RowsJson(session.ViewModel.Frames()->AllRows())}};
}

Json RunClear(Session& session, const Arguments&) {
    session.ViewModel.Scan()->ClearScan();
    return Json{{"Status", Text(session.ViewModel.StatusBar()->Status())},
                {"FrameCount", session.ViewModel.Frames()->FrameCount()}};
}

Json RunProfile(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm profile NAME");
    }
    auto& vm = session.ViewModel;
    // The counts are noted before the profile is selected, since selecting it can change verdicts
    // and the differences would then be lost.
    const int good = vm.Frames()->GoodCount();
    const int bad = vm.Frames()->BadCount();
    vm.ScanRuns().ResetCounters();
    vm.Screening()->SelectProfile(QString::fromStdString(args[0]));
    return Outcome(session, false, good, bad);
}

Json RunThreshold(Session& session, const Arguments& args) {
    if (args.size() != 2) {
        throw std::invalid_argument("usage: hvvm threshold NAME VALUE");
    }
    auto& vm = session.ViewModel;
    const int good = vm.Frames()->GoodCount();
    const int bad = vm.Frames()->BadCount();
    vm.ScanRuns().ResetCounters();
    const QByteArray name = QByteArray::fromStdString(args[0]);
    auto& screening = *vm.Screening();
    // The property is looked up first because QObject::setProperty with an undeclared name would
    // add a dynamic property to the panel. With a declared name it still returns false when the
    // value cannot be converted or written. NAME must therefore match the property's spelling,
    // case included.
    if (screening.metaObject()->indexOfProperty(name.constData()) < 0 ||
        !screening.setProperty(name.constData(), std::stod(args[1]))) {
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
    const int good = vm.Frames()->GoodCount();
    const int bad = vm.Frames()->BadCount();
    // The frames are selected together, as the list hands a multi-selection in, and the verdict given to them.
    std::vector<app::FrameRow*> rows;
    // Stops before the last argument, which is the verdict. Rows are looked up before anything is
    // selected, so an unknown path throws with the selection and the verdicts unchanged.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        app::FrameRow* row = vm.Frames()->RowOf(QString::fromStdString(args[i]));
        if (row == nullptr) {
            throw std::invalid_argument("hvvm verdict: no row for " + args[i]);
        }
        rows.push_back(row);
    }
    // At least two arguments were required, so there is at least one row and front() is valid. The
    // single selection is set first and the full list after it.
    vm.Frames()->SetSelectedRow(rows.front());
    vm.Frames()->SetSelectedRows(rows);
    auto& frames = *vm.Frames();
    // The verdict was checked above, so the last branch can only mean clear.
    verdict == "good" ? frames.ApproveFrame() : verdict == "bad" ? frames.RejectFrame() : frames.ClearFrameVerdict();
    return Outcome(session, true, good, bad);
}

Json RunStored(Session& session, const Arguments& args) {
    QStringList folders;
    for (const auto& folder : args) {
        folders.push_back(QString::fromStdString(folder));
    }
    auto& vm = session.ViewModel;
    vm.ScanRuns().ResetCounters();
    vm.Store()->LoadStoredScans(folders, true);
    // The end of loading is recognised by the status text, which must match the status bar's
    // wording exactly, ellipsis included. If that wording changes, this condition holds at once
    // and only the idle wait in Outcome remains.
    session.WaitUntil([&] { return vm.StatusBar()->Status() != "Loading stored scans from the database…"; });
    return Outcome(session, true, vm.Frames()->GoodCount(), vm.Frames()->BadCount());
}

Json RunForgetMissing(Session& session, const Arguments&) {
    auto& vm = session.ViewModel;
    vm.Store()->ForgetMissingScans();
    session.WaitUntil([&] { return !vm.Store()->IsCleaningCache(); });
    session.Settle();
    return Json{{"Status", Text(vm.StatusBar()->Status())},
                {"IsError", vm.StatusBar()->IsError()},
                {"CacheSummary", Text(vm.Store()->CacheSummary())}};
}

Json RunForgetAll(Session& session, const Arguments& args) {
    // Forgetting needs an explicit --yes, as the command answers the confirmation prompt itself.
    if (args.size() != 1 || args[0] != "--yes") {
        throw std::invalid_argument("usage: hvvm forget-all --yes");
    }
    auto& vm = session.ViewModel;
    vm.Store()->ForgetScanCache();
    // ForgetScanCache only raises the prompt; a prompt that is not visible is taken to mean that
    // there is no open database, and Confirm is not reached.
    if (!vm.Prompts()->IsConfirmVisible()) {
        throw std::runtime_error("hvvm forget-all: the scan database is not open");
    }
    // Kept before confirming, while the prompt is still the one being answered.
    const QString title = vm.Prompts()->ConfirmTitle();
    vm.Prompts()->Confirm();
    // Either the success text or an error ends the wait, so a failure is reported in the JSON
    // through IsError.
    session.WaitUntil(
        [&] { return vm.StatusBar()->Status().startsWith("Forgot the stored scans") || vm.StatusBar()->IsError(); });
    session.Settle();
    return Json{{"ConfirmTitle", Text(title)},
                {"Status", Text(vm.StatusBar()->Status())},
                {"IsError", vm.StatusBar()->IsError()},
                {"CacheSummary", Text(vm.Store()->CacheSummary())}};
}

Json RunProfiles(Session& session, const Arguments&) {
    auto& vm = session.ViewModel;
    Json names = Json::array();
    for (const auto& name : vm.Screening()->ProfileNames()) {
        names.push_back(Text(name));
    }
    return Json{{"Profiles", names},
                {"ProfileName", Text(vm.Screening()->ProfileName())},
                {"CanDeleteProfile", vm.Screening()->CanDeleteProfile()}};
}

Json RunSaveProfile(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm save-profile NAME");
    }
    auto& vm = session.ViewModel;
    const int good = vm.Frames()->GoodCount();
    const int bad = vm.Frames()->BadCount();
    vm.ScanRuns().ResetCounters();
    // The same three steps as in the panel: ask to save, fill in the name, confirm. A rejected
    // name does not throw here; it is reported as ProfileNameError beside the list of profiles.
    vm.Screening()->SaveProfile();
    vm.Screening()->SetProfileNameInput(QString::fromStdString(args[0]));
    vm.Screening()->ConfirmSaveProfile();
    Json result = Outcome(session, false, good, bad);
    result["ProfileNameError"] = Text(vm.Screening()->ProfileNameError());
    result["Profiles"] = RunProfiles(session, {})["Profiles"];
    return result;
}

Json RunDeleteProfile(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm delete-profile NAME");
    }
    auto& vm = session.ViewModel;
    // CanDeleteProfile and DeleteProfile take no name and work on the current profile, so the
    // named one is selected first. It stays selected if the check below throws.
    vm.Screening()->SelectProfile(QString::fromStdString(args[0]));
    // Selecting can start work on the frames; deletion waits until that is over.
    session.WaitUntil([&] { return !vm.Scan()->IsBusy(); });
    if (!vm.Screening()->CanDeleteProfile()) {
        throw std::invalid_argument("hvvm delete-profile: " + args[0] + " is not a profile of your own");
    }
    vm.Screening()->DeleteProfile();
    vm.Prompts()->Confirm();
    Json result = Outcome(session, false, vm.Frames()->GoodCount(), vm.Frames()->BadCount());
    result["Profiles"] = RunProfiles(session, {})["Profiles"];
    return result;
}

Json RunRejectFor(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    const int good = vm.Frames()->GoodCount();
    const int bad = vm.Frames()->BadCount();
    vm.ScanRuns().ResetCounters();
    // The named kinds are ticked, the others unticked; ticking first keeps one kind ticked throughout.
    static const std::pair<const char*, IssueClass> Kinds[] = {{"clouds", IssueClass::Clouds},
                                                               {"bright-sky", IssueClass::BrightSky},
                                                               {"roundness", IssueClass::Roundness},
                                                               {"soft", IssueClass::Soft}};
    // Names are checked before the first box changes, so one misspelt kind leaves the ticks as
    // they were.
    for (const auto& arg : args) {
        if (std::none_of(std::begin(Kinds), std::end(Kinds), [&](const auto& kind) { return arg == kind.first; })) {
            throw std::invalid_argument("hvvm reject-for: the kinds are clouds, bright-sky, roundness and soft");
        }
    }
    // For the single argument "soft", the first pass ticks soft and the second unticks clouds,
    // bright-sky and roundness. Without arguments the first pass does nothing and the second
    // unticks the four kinds.
    for (const bool tick : {true, false}) {
        for (const auto& [name, kind] : Kinds) {
            const bool named = std::find(args.begin(), args.end(), name) != args.end();
            if (named == tick) {
                vm.Screening()->SetRejectFor(kind, tick);
            }
        }
    }
    Json result = Outcome(session, false, good, bad);
    // Read back from the panel, so the output shows what it holds now and not what was asked for.
    result["RejectFor"] = vm.Screening()->RejectFor();
    return result;
}

// Only reads, without waiting, so the answer describes the rows as they stand at the call. Each
// notice comes as a flag, a full text and a brief one.
Json RunNotices(Session& session, const Arguments&) {
    auto& vm = session.ViewModel;
    return Json{{"HasCopies", vm.Notices()->HasCopies()},
                {"CopiesNotice", Text(vm.Notices()->CopiesNotice())},
                {"CopiesBrief", Text(vm.Notices()->CopiesBrief())},
                {"HasMixedRigs", vm.Notices()->HasMixedRigs()},
                {"MixedRigNotice", Text(vm.Notices()->MixedRigNotice())},
                {"MixedRigBrief", Text(vm.Notices()->MixedRigBrief())},
                {"HasCheckGaps", vm.Notices()->HasCheckGaps()},
                {"CheckGapNotice", Text(vm.Notices()->CheckGapNotice())},
                {"CheckGapBrief", Text(vm.Notices()->CheckGapBrief())},
                {"HasNotices", vm.Notices()->HasNotices()}};
}

} // namespace halvorn::hvvm
