/*
 * Carries out the star database command: it either reports the panel's state as JSON, or starts an
 * install from a file or by download and follows it to its end. RunStarDb checks the arguments and
 * hands the chosen start to RunInstall as a callable. RunInstall starts it, waits until the panel
 * is no longer busy, then waits for the sky solving before it reads the outcome. The two installs
 * share these waits and differ in how they can be cancelled: after a time for a file, at a
 * progress value for a download.
 */
#include "Commands.h"

#include "viewmodels/owner/MainViewModel.h"

#include <QTimer>

#include <stdexcept>

namespace halvorn::hvvm {
namespace {

std::string Text(const QString& text) {
    return text.toStdString();
}

// An empty text becomes JSON null, so that a reader can tell "no version" from a version's text.
Json Nullable(const QString& text) {
    return text.isEmpty() ? Json(nullptr) : Json(Text(text));
}

// Rows whose frame has a sky solution.
int RowsWithPlates(const app::MainViewModel& vm) {
    int count = 0;
    for (const app::FrameRow* row : vm.Frames()->AllRows()) {
        const FrameResult& record = row->Result();
        // Plate may be empty, so it is tested before HasWcs is asked; a plate without a solution
        // counts as 0.
        count += record.Plate && record.Plate->HasWcs() ? 1 : 0;
    }
    return count;
}

Json StatusJson(app::MainViewModel& vm) {
    const app::StarDatabasePanel& starDb = *vm.StarDatabase();
    return {{"StarDbMissing", starDb.StarDbMissing()},
            {"HasStarDbPrompt", vm.Notices()->HasStarDbPrompt()},
            {"StarDbText", Text(starDb.StarDbText())},
            {"CanDownloadStarDatabase", starDb.CanDownloadStarDatabase()},
            {"IsStarDbBusy", starDb.IsStarDbBusy()},
            {"StarDbProgress", starDb.StarDbProgress()},
            {"IsAvailable", starDb.IsAvailable()},
            {"Version", Nullable(starDb.Version())}};
}

// Runs one install to its end, cancelling it after a time or at a progress, and says how it ended.
Json RunInstall(Session& session, const std::function<void()>& start, std::optional<int> cancelAfterMs,
                std::optional<double> cancelAt) {
    app::MainViewModel& vm = session.ViewModel;
    app::StarDatabasePanel& starDb = *vm.StarDatabase();
    Json progress = Json::array();
    // Connected before start(), so that progress signalled during the start itself is recorded
    // too.
    const auto connection = QObject::connect(&starDb, &app::StarDatabasePanel::StarDbProgressChanged, &starDb,
                                             [&] { progress.push_back(starDb.StarDbProgress()); });
    start();
    if (cancelAfterMs) {
        // The timer is set once start() has returned and fires only while events are processed. It
        // captures the panel alone and no local of this function.
        QTimer::singleShot(*cancelAfterMs, &starDb, [&starDb] { starDb.Cancel(); });
    }
    // Solved in the answer is a difference: 3 rows with a solution here and 10 after the waits
    // give 7.
    const int platesBefore = RowsWithPlates(vm);
    session.WaitForRun([&] { return starDb.IsStarDbBusy(); }, [&] { return starDb.StarDbProgress(); },
                       [&] { starDb.Cancel(); }, cancelAt, "the star database install");
    // The slot writes to the local progress array, so it must be cut off before this function
    // returns.
    QObject::disconnect(connection);
    // A finished install solves the frames on screen.
    session.WaitForRun([&] { return vm.Sky()->IsSolving(); }, [&] { return vm.Sky()->SolveProgress(); }, [] {},
                       std::nullopt, "the solving of the frames on screen");
    session.Settle();
    return {{"Status", Text(vm.StatusBar()->Status())},
            {"IsError", vm.StatusBar()->IsError()},
            {"StarDbMissing", starDb.StarDbMissing()},
            {"Version", Nullable(starDb.Version())},
            {"Solved", RowsWithPlates(vm) - platesBefore},
            {"ProgressValues", progress}};
}

} // namespace

Json RunStarDb(Session& session, const Arguments& args) {
    const std::string usage =
        "usage: hvvm stardb [status] | install FILE [--cancel-after-ms N] | download [--cancel-at F]";
    app::StarDatabasePanel& starDb = *session.ViewModel.StarDatabase();
    session.Settle();
    if (args.empty() || (args.size() == 1 && args[0] == "status")) {
        return StatusJson(session.ViewModel);
    }
    // Two words are a plain install, four carry the option, which is accepted only after the file
    // name.
    if (args[0] == "install" && (args.size() == 2 || (args.size() == 4 && args[2] == "--cancel-after-ms"))) {
        std::optional<int> cancelAfterMs;
        if (args.size() == 4) {
            cancelAfterMs = std::stoi(args[3]);
        }
        const QString file = QString::fromStdString(args[1]);
        // The callable refers to the local file name, which is still alive because RunInstall
        // calls it before it returns.
        return RunInstall(session, [&] { starDb.InstallFromFile(file); }, cancelAfterMs, std::nullopt);
    }
    if (args[0] == "download" && (args.size() == 1 || (args.size() == 3 && args[1] == "--cancel-at"))) {
        std::optional<double> cancelAt;
        if (args.size() == 3) {
            cancelAt = std::stod(args[2]);
        }
        return RunInstall(session, [&] { starDb.Download(); }, std::nullopt, cancelAt);
    }
    throw std::invalid_argument(usage);
}

} // namespace halvorn::hvvm
