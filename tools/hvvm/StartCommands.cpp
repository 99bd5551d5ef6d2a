/*
 * Answers the commands around the start panel: listing the recent folders, opening or forgetting
 * one by its index, opening dropped paths, and trimming a path to a width. RecentEntries turns the
 * panel's list into JSON for the three commands on recent folders, and IndexIn checks an index
 * against that same list before a command acts on it. Commands that change something let the
 * session settle or wait for the scan first, and read the answer from the view model afterwards.
 */
#include "Commands.h"

#include "viewmodels/common/ElidePath.h"
#include "viewmodels/owner/MainViewModel.h"

#include <QFont>
#include <QGuiApplication>

#include <charconv>
#include <optional>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

// The window's text size, in pixels, which the paths of its lists are trimmed for.
constexpr int WindowFontPixels = 13;

Json Strings(const QStringList& list) {
    Json array = Json::array();
    for (const auto& item : list) {
        array.push_back(item.toStdString());
    }
    return array;
}

Json RecentEntries(const app::StartPanel& start) {
    Json entries = Json::array();
    for (const QVariant& item : start.RecentFolders()) {
        // Each entry is a map held in a QVariant. A key that is absent reads as an empty text, an
        // empty list or false and does not fail.
        const QVariantMap entry = item.toMap();
        entries.push_back({{"Title", entry.value("Title").toString().toStdString()},
                           {"Location", entry.value("Location").toString().toStdString()},
                           {"Detail", entry.value("Detail").toString().toStdString()},
                           {"Tip", entry.value("Tip").toString().toStdString()},
                           {"Folders", Strings(entry.value("Folders").toStringList())},
                           {"Subfolders", entry.value("Subfolders").toBool()}});
    }
    return entries;
}

// Turns the single argument into a position in the recent list, or throws. With 3 entries, 0 to 2
// pass, and "3" ends in "No recent folder 3: the list has 3 entries (0-based)."
int IndexIn(const Arguments& args, const char* usage, const app::StartPanel& start) {
    int index = -1;
    if (args.size() != 1 ||
        std::from_chars(args[0].data(), args[0].data() + args[0].size(), index).ec != std::errc()) {
        throw std::invalid_argument(std::string("usage: hvvm ") + usage);
    }
    // from_chars reads a minus sign, so a negative index gets this far and has to be refused here.
    if (index < 0 || index >= start.RecentFolders().size()) {
        throw std::invalid_argument("No recent folder " + args[0] + ": the list has " +
                                    std::to_string(start.RecentFolders().size()) + " entries (0-based).");
    }
    return index;
}

} // namespace

Json RunRecent(Session& session, const Arguments& args) {
    // Stays empty without the option, which lets RecentStacksJson tell "not given" from a number.
    std::optional<int> keep;
    if (args.size() == 2 && args[0] == "--keep") {
        try {
            keep = std::stoi(args[1]);
        } catch (const std::logic_error&) {
            throw std::invalid_argument("usage: hvvm recent [--keep N]");
        }
    } else if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm recent [--keep N]");
    }
    session.ViewModel.Start()->RefreshRecentFolders();
    Json answer{{"RecentFolders", RecentEntries(*session.ViewModel.Start())}};
    answer.update(RecentStacksJson(session, keep));
    return answer;
}

Json RunRecentOpen(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    const int index = IndexIn(args, "recent-open INDEX", *vm.Start());
    vm.Start()->OpenRecent(index);
    // The folder, status and frame count below are read only once the scan is no longer busy;
    // after 30 minutes the command fails instead of answering.
    if (!session.WaitUntil([&] { return !vm.Scan()->IsBusy(); }, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm: the scan did not end in time");
    }
    session.Settle();
    return Json{{"FolderPath", vm.Scan()->FolderPath().toStdString()},
                {"ScanSubfolders", vm.Scan()->ScanSubfolders()},
                {"Status", vm.StatusBar()->Status().toStdString()},
                {"IsError", vm.StatusBar()->IsError()},
                {"FrameCount", vm.Frames()->FrameCount()},
                {"RecentFolders", RecentEntries(*vm.Start())}};
}

Json RunRecentForget(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    // The index is checked before ForgetRecent is called, so one outside the list throws and
    // nothing is removed.
    vm.Start()->ForgetRecent(IndexIn(args, "recent-forget INDEX", *vm.Start()));
    session.Settle();
    return Json{{"RecentFolders", RecentEntries(*vm.Start())}};
}

Json RunDrop(Session& session, const Arguments& args) {
    if (args.empty()) {
        throw std::invalid_argument("usage: hvvm drop PATH...");
    }
    QStringList paths;
    for (const auto& path : args) {
        paths << QString::fromStdString(path);
    }
    QStringList kept;
    // The list of kept files is filled inside the callable, so it holds nothing of use until
    // OpenedOutcome has returned.
    Json outcome = OpenedOutcome(session, [&] { kept = session.ViewModel.Open()->OpenDroppedFiles(paths); });
    Json result{{"Files", Strings(kept)}};
    // With no file kept, only the status and the error flag are taken from the outcome. Otherwise
    // all its entries are copied over the result.
    if (kept.isEmpty()) {
        result["Status"] = outcome["Status"];
        result["IsError"] = outcome["IsError"];
        return result;
    }
    for (auto entry = outcome.begin(); entry != outcome.end(); ++entry) {
        result[entry.key()] = entry.value();
    }
    return result;
}

Json RunElidePath(Session&, const Arguments& args) {
    double width = 0;
    if (args.size() != 2 ||
        std::from_chars(args[1].data(), args[1].data() + args[1].size(), width).ec != std::errc() || width < 0) {
        throw std::invalid_argument("usage: hvvm elide-path TEXT WIDTH (WIDTH in pixels, not negative)");
    }
    QFont font = QGuiApplication::font();
    // The width is in pixels, so the text has to be measured at the pixel size the lists use and
    // not at the application font's own size.
    font.setPixelSize(WindowFontPixels);
    return Json{{"Text", app::ElidePath(QString::fromStdString(args[0]), font, width).toStdString()}};
}

} // namespace halvorn::hvvm
