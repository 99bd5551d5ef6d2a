/*
 * Holds commands that report the view model's state, map colours for night vision, look up filter
 * colours, guess targets from paths, and work the folder picker. The colour and guess commands
 * compute their answer straight from their arguments, with the filter colours also looking at the
 * session's night setting. The state command and the picker go through the session's view model
 * and wait for its background work before they read it. Wrong arguments end in
 * std::invalid_argument.
 */
#include "Commands.h"

#include "catalog/BatchTargetGuess.h"
#include "services/FilterColours.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "viewmodels/owner/MainViewModel.h"

#include <algorithm>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

std::string Text(const QString& text) {
    return text.toStdString();
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The folder text of each recent scan.
Json RecentPaths(const QVariantList& recent) {
    Json paths = Json::array();
    for (const QVariant& entry : recent) {
        paths.push_back(entry.toMap().value("Path").toString().toStdString());
    }
    return paths;
}

Json Strings(const QStringList& list) {
    Json array = Json::array();
    for (const auto& item : list) {
        array.push_back(Text(item));
    }
    return array;
}

// The arguments without a leading "--night", and whether it was there.
bool TakeNight(Arguments& args) {
    const auto found = std::find(args.begin(), args.end(), "--night");
    if (found == args.end()) {
        return false;
    }
    args.erase(found);
    return true;
}

// Commands that accept --night call this after TakeNight, so that the flag alone still counts as
// no arguments.
void RequireSome(const Arguments& args, const char* usage) {
    if (args.empty()) {
        throw std::invalid_argument(std::string("usage: hvvm ") + usage);
    }
}

} // namespace

Json RunState(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm state");
    }
    auto& vm = session.ViewModel;
    // The summary of the scan database comes from a background read started at construction.
    session.WaitUntil([&] { return !vm.Store()->HasScanCache() || !vm.Store()->CacheSummary().isEmpty(); });
    // The result of the wait above is not checked: if the time runs out, the state is still
    // reported with whatever the cache summary holds. Without a scan cache there is nothing to
    // wait for. The crash report's text is asked for only while the crash prompt is visible.
    return Json{
        {"UiScale", vm.Layout()->UiScale()},
        {"ProfileName", Text(vm.Screening()->ProfileName())},
        {"RejectFor", vm.Screening()->RejectFor()},
        {"TrailThreshold", vm.Screening()->TrailThreshold()},
        {"WelcomeVisible", vm.Prompts()->WelcomeVisible()},
        {"Status", Text(vm.StatusBar()->Status())},
        {"IsError", vm.StatusBar()->IsError()},
        {"CacheSummary", Text(vm.Store()->CacheSummary())},
        {"RecentFolders", RecentPaths(vm.Start()->RecentFolders())},
        {"CrashVisible", vm.Prompts()->CrashVisible()},
        {"StarDbMissing", vm.StarDatabase()->StarDbMissing()},
        {"IsStarDbBusy", vm.StarDatabase()->IsStarDbBusy()},
        {"CrashTitle", Text(vm.Prompts()->CrashTitle())},
        {"CrashMessage", Text(vm.Prompts()->CrashMessage())},
        {"CrashReport", vm.Prompts()->CrashVisible() ? Text(vm.Prompts()->CrashReportText()) : std::string()},
        {"CanEdit", vm.Edit()->CanEdit()},
        {"ShowMosaicAndOpenWith", vm.Edit()->ShowMosaicAndOpenWith()},
        {"TemporaryDirectory", Text(vm.Edit()->TemporaryDirectory())},
        {"ProjectsRoot", Text(vm.Projects()->ProjectsRoot())},
        {"HasLibraryProjects", vm.Projects()->HasLibraryProjects()},
    };
}

Json RunNightMap(Session&, const Arguments& given) {
    Arguments args = given;
    // TakeNight both sets the mode and removes the flag, so it has to run before the remaining
    // words are read as colours.
    const app::NightVision night(TakeNight(args));
    RequireSome(args, "night-map [--night] COLOUR...");
    Json colours = Json::array();
    for (const auto& text : args) {
        const QColor colour = app::NightVision::Parse(Q(text));
        // One unreadable colour fails the whole command, and no partial list is returned.
        if (!colour.isValid()) {
            throw std::invalid_argument("Not a colour: '" + text + "' (write #RRGGBB or #AARRGGBB).");
        }
        colours.push_back({{"Colour", text}, {"Mapped", Text(app::NightVision::Text(night.Map(colour)))}});
    }
    return Json{{"Night", night.Enabled()}, {"Colours", colours}};
}

Json RunFilterColour(Session& session, const Arguments& given) {
    Arguments args = given;
    // Taken on a line of its own so that the flag is removed from the names in any case. Placed
    // after the || below, it would be skipped whenever the session is already in night mode, and
    // "--night" would be looked up as a filter.
    const bool nightAsked = TakeNight(args);
    // Night applies if either the flag or the session asks for it, whereas the night map goes by
    // its flag alone.
    const app::NightVision night(nightAsked || session.Night.Enabled());
    RequireSome(args, "filter-colour [--night] NAME...");
    const app::FilterColours filters(night);
    Json rows = Json::array();
    for (const auto& name : args) {
        const auto colour = filters.Of(Q(name));
        rows.push_back({{"Name", name},
                        {"Colour", colour ? Json(Text(app::NightVision::Text(*colour))) : Json(nullptr)},
                        {"Rank", filters.Rank(Q(name))},
                        {"Brush", Text(app::NightVision::Text(filters.Brush(Q(name)).color()))}});
    }
    return Json{{"Night", night.Enabled()}, {"Filters", rows}};
}

Json RunGuess(Session&, const Arguments& args) {
    RequireSome(args, "guess PATH...");
    Json rows = Json::array();
    for (const auto& path : args) {
        rows.push_back({{"Path", path}, {"Target", BatchTargetGuess::TargetForFrame(path)}});
    }
    return Json{{"Frames", rows}};
}

// Sets the root, waits for the listing, then applies the options strictly in the order they are
// written, so "--filter" before "--select-shown" is a different sequence from the reverse. Only
// --accept is put off to the end.
Json RunPicker(Session& session, const Arguments& args) {
    RequireSome(args, "picker ROOT [--filter TEXT] [--tick PATH...] [--select-shown all|none] [--accept]");
    auto& picker = *session.ViewModel.FolderPicker();
    picker.SetRoot(Q(args[0]));
    // The names after --tick are looked up in the listed rows, so the listing has to end first.
    session.WaitUntil([&] { return !picker.IsListing(); });
    bool accept = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const auto& option = args[i];
        // An option that needs a value but stands last matches none of the branches and is
        // reported as incomplete.
        const bool hasValue = i + 1 < args.size();
        if (option == "--filter" && hasValue) {
            picker.SetFilter(Q(args[++i]));
        } else if (option == "--select-shown" && hasValue) {
            picker.SelectShown(Q(args[++i]));
        } else if (option == "--accept") {
            accept = true;
        } else if (option == "--tick" && hasValue) {
            // Every following word up to the next option names a row by its path below the root or its full path.
            while (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
                // Moves the outer index along as it reads. For "--tick a b --accept" it ends on
                // "b", and the for loop's own step then arrives at "--accept".
                const QString wanted = Q(args[++i]);
                // Kept in a local so that the search and the comparison with end() work on one and
                // the same list.
                const auto rows = picker.AllRows();
                const auto row = std::find_if(rows.begin(), rows.end(), [&](const app::FolderChoice* r) {
                    return r->RelativePath() == wanted || r->FullPath() == wanted;
                });
                if (row == rows.end()) {
                    throw std::invalid_argument("No folder with frames named '" + Text(wanted) + "' under the root.");
                }
                (*row)->SetIsChecked(true);
            }
        } else {
            throw std::invalid_argument("Unknown or incomplete option '" + option + "'.");
        }
    }
    const auto& shown = picker.Folders()->Items();
    Json rows = Json::array();
    QStringList ticked;
    // Goes through all rows, also those the filter hides; "Shown" tells the two apart, and a
    // hidden row that is ticked still counts as ticked.
    for (const auto* row : picker.AllRows()) {
        rows.push_back({{"Name", Text(row->RelativePath())},
                        {"Path", Text(row->FullPath())},
                        {"Frames", row->FrameCount()},
                        {"FrameLabel", Text(row->FrameLabel())},
                        {"Shown", std::find(shown.begin(), shown.end(), row) != shown.end()},
                        {"Ticked", row->IsChecked()}});
        if (row->IsChecked()) {
            ticked.push_back(row->FullPath());
        }
    }
    Json result{{"Root", Text(picker.RootPath())},
                {"Message", Text(picker.Message())},
                {"Filter", Text(picker.Filter())},
                {"SelectionSummary", Text(picker.SelectionSummary())},
                {"Rows", rows}};
    // Accepting comes after the rows have been collected, so they describe the picker as it stood
    // before. "Accepted" is the list gathered above, not something Accept returned, and the folder
    // and status are read directly after the call without a further wait.
    if (accept) {
        picker.Accept();
        result["Accepted"] = Strings(ticked);
        result["FolderPath"] = Text(session.ViewModel.Scan()->FolderPath());
        result["Status"] = Text(session.ViewModel.StatusBar()->Status());
    }
    return result;
}

} // namespace halvorn::hvvm
