/*
 * Runs one or more commands in a single process against one view model and prints each non-null
 * result as a line of JSON on standard output. Every command name is looked up in the table before
 * Qt or the view model exists, so a misspelt last command stops the run before the first has had
 * an effect. The commands then run in order on one Session, so a later one works on the state an
 * earlier one left. No application.exec() is called: Qt events are delivered when something pumps
 * them, as Session::WaitUntil, WaitForRun and Settle do. The first exception ends the run with
 * exit code 1.
 */
#include "Commands.h"
#include "EditorSession.h"

#include "process/tools/ProgramQuery.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "stores/ScanCache.h"
#include "stores/projects/ProjectStore.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/projects/ProjectListings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string_view>

namespace halvorn::hvvm {
namespace {

// Find matches on the first field, Usage prints the second and main calls the function in the
// third. The usage text is only printed, not parsed, so a changed option has to be changed in the
// command's function as well. Names must stay distinct: Find returns the first match, so a second
// row of the same name would be listed in the help but not reached. Row order is the order of the
// help.
constexpr Command CommandTable[] = {
    {"state", "state", RunState},
    {"get", "get NAME|PANEL.NAME...", RunGet},
    {"run", "run NAME [PARAM]", RunCommand},
    {"default", "default NAME...", RunDefault},
    {"star-field", "star-field W H [--png OUT]", RunStarField},
    {"annotate-open", "annotate-open FILE [--cancel-after-ms N]", RunAnnotateOpen},
    {"annotate-set", "annotate-set NAME VALUE [NAME VALUE...]", RunAnnotateSet},
    {"annotate-preset", "annotate-preset gallery|museum|minimal", RunAnnotatePreset},
    {"annotate-choose", "annotate-choose all|none", RunAnnotateChoose},
    {"annotate-show", "annotate-show OUT.png", RunAnnotateShow},
    {"annotate-save", "annotate-save OUT", RunAnnotateSave},
    {"annotate-copy", "annotate-copy", RunAnnotateCopy},
    {"annotate-clear", "annotate-clear", RunAnnotateClear},
    {"annotate-layout", "annotate-layout", RunAnnotateLayout},
    {"insets-layout", "insets-layout W H --marks FILE.json [--set FIELD=VALUE...] [--sensor W H]", RunInsetsLayout},
    {"set", "set NAME VALUE", RunSet},
    {"panels", "panels", RunPanels},
    {"night-map", "night-map [--night] COLOUR...", RunNightMap},
    {"filter-colour", "filter-colour [--night] NAME...", RunFilterColour},
    {"guess", "guess PATH...", RunGuess},
    {"row", "row FILE...", RunRow},
    {"picker", "picker ROOT [--filter TEXT] [--tick PATH...] [--select-shown all|none] [--accept]", RunPicker},
    {"picture", "picture load|ready|preview|copy ...", RunPicture},
    {"insert", "insert FILE...", RunInsert},
    {"list", "list [--filter good|bad|all] [--name TEXT] [--view KEY] [--columns N] [--viewer on|off] [--select PATH]",
     RunList},
    {"scan", "scan DIR... [--subfolders] [--headers] [--rescan] [--cancel-after N]", RunScan},
    {"rows", "rows", RunRows},
    {"clear", "clear", RunClear},
    {"profile", "profile NAME", RunProfile},
    {"threshold", "threshold NAME VALUE", RunThreshold},
    {"verdict", "verdict PATH... good|bad|clear", RunVerdict},
    {"stored", "stored [DIR...]", RunStored},
    {"forget-missing", "forget-missing", RunForgetMissing},
    {"forget-all", "forget-all --yes", RunForgetAll},
    {"profiles", "profiles", RunProfiles},
    {"save-profile", "save-profile NAME", RunSaveProfile},
    {"delete-profile", "delete-profile NAME", RunDeleteProfile},
    {"reject-for", "reject-for KIND... (clouds, bright-sky, roundness, soft)", RunRejectFor},
    {"notices", "notices", RunNotices},
    {"stardb", "stardb [status] | install FILE [--cancel-after-ms N] | download [--cancel-at F]", RunStarDb},
    {"sky", "sky [--show on|off] [--visible-only on|off] [--horizon on|off] [--horizon-height X]", RunSky},
    {"sky-solve-shown", "sky-solve-shown", RunSkySolveShown},
    {"sky-style", "sky-style [--font NAME] [--scale X] [--background X] [--colour KEY HEX|NAME|default] [--reset]",
     RunSkyStyle},
    {"account",
     "account [status | open | close | sign-in | complete LINK|@FILE | token - | sign-out | validate | manual] "
     "[--wait S] [--stall-ms N]",
     RunAccount},
    {"summary", "summary [--policy 0|1]", RunSummary},
    {"report", "report [--session KEY] [--select N] [--step N] [--open] [--text]", RunReport},
    {"report-ribbon", "report-ribbon [--width W] [--height H] [--scale S] [--png OUT] [--hover X Y] [--night]",
     RunReportRibbon},
    {"report-chart", "report-chart gauge|sticks|tile N|segment N [--width W] [--height H] --png OUT", RunReportChart},
    {"share-text", "share-text", RunShareText},
    {"share-name", "share-name", RunShareName},
    {"share-card", "share-card [--png OUT] [--night]", RunShareCard},
    {"share-save", "share-save OUT", RunShareSave},
    {"share-copy-image", "share-copy-image", RunShareCopyImage},
    {"plan", "plan TARGET [--now ISO] [--twice] [--all]", RunPlan},
    {"rail-menu", "rail-menu KEY [--now ISO] [--picked KEY...] [--choose TEXT]", RunRailMenu},
    {"season-chart", "season-chart TARGET --width W --height H [--now ISO] --png OUT", RunSeasonChart},
    {"move", "move --rejected|--weaker [--to DIR] [--layout subfolder|flat|tree]", RunMove},
    {"filter-types", "filter-types [--set TARGET FILTER broadband|haoiii|siioiii]", RunFilterTypes},
    {"colour-options", "colour-options [--target T]", RunColourOptions},
    {"colour-make", "colour-make --target T --palette rgb|lrgb|hoo|sho [--all-frames] [--match-snr] [--cancel-at F]",
     RunColourMake},
    {"colour-ready", "colour-ready [--all]", RunColourReady},
    {"workflow-input",
     "workflow-input filter L [--target T] [--restack] | mosaic L [--target T] [--restack] [--panels T...] "
     "[--equalise] [--repeat]",
     RunWorkflowInput},
    {"mosaic-sources", "mosaic-sources", RunMosaicSources},
    {"combine",
     "combine [PATH...] [--role N INDEX] [--palette I] [--remove N] [--run [--fits OUT] [--cancel-after-ms N]]",
     RunCombine},
    {"mosaic-resolve", "mosaic-resolve ID [--caps L=N...]", RunMosaicResolve},
    {"colour-save", "colour-save PATH", RunColourSave},
    {"workflow-sources", "workflow-sources [--target T] [--panels T...] [--join T...]", RunWorkflowSources},
    {"targets-to-join", "targets-to-join TARGET", RunTargetsToJoin},
    {"workflow-stacks",
     "workflow-stacks [--target T] [--restack] [--panels T...] [--add-files F...] [--find DIR] [--near] [--remember]",
     RunWorkflowStacks},
    {"masters-dialog",
     "masters-dialog [--target T] [--restack] [--panels T...] [--frame-set ROLE N] [--type ROLE N] [--pick ROLE KIND "
     "PATH|none|auto] [--add-files F...] [--find DIR] [--per-night ROLE [--night-pick KEY KIND PATH|none|auto] "
     "[--night-copy KEY] [--night-find KEY DIR]] [--start|--cancel]",
     RunMastersDialog},
    {"workflow-prepare", "workflow-prepare [--target T] [--restack] [--panels T...] [--masters JSON]",
     RunWorkflowPrepare},
    {"summary-pick", "summary-pick GROUP all|kept|weaker|unusable", RunSummaryPick},
    {"summary-focus", "summary-focus clear|back", RunSummaryFocus},
    {"select", "select PATH...", RunSelect},
    {"stack-open", "stack-open [--set N] [--session KEY | --nights KEY KEY... | --chosen PATH...]", RunStackOpen},
    {"stack-set", "stack-set N", RunStackSet},
    {"stack-run",
     "stack-run [--keep|--temporary] [--no-reject] [--cpu] [--full-resolution] [--cancel-at F] [--buildup] "
     "[--focus-at F U V]",
     RunStackRun},
    {"buildup-focus", "buildup-focus U V", RunBuildUpFocus},
    {"buildup-show", "buildup-show N|last [--png OUT] [--crop-png OUT] [--rejected on|off] [--stretch 0|1|2]",
     RunBuildUpShow},
    {"stack-good-and-all", "stack-good-and-all [--session KEY]", RunStackGoodAndAll},
    {"stack-entries", "stack-entries [--session KEY]", RunStackEntries},
    {"stack-masters",
     "stack-masters [--auto] [--find DIR] [--add dark|flat|dark-flat|bias PATH] [--pick KIND PATH|none]",
     RunStackMasters},
    {"library", "library [--filter all|temporary|saved] [--search TEXT] [--thumbs] | library mosaics [--forget N] | "
                "library projects",
     RunLibrary},
    {"library-menu", "library-menu mosaics N | projects N", RunLibraryMenu},
    {"library-run", "library-run mosaics new | mosaics N click|TITLE | projects root | projects N click|TITLE",
     RunLibraryRun},
    {"stack-show", "stack-show --key KEY | --set N", RunStackShow},
    {"stack-tabs", "stack-tabs", RunStackTabs},
    {"stack-pair", "stack-pair A B", RunStackPair},
    {"stack-swap", "stack-swap", RunStackSwap},
    {"stack-blink", "stack-blink [--ticks N | --stop]", RunStackBlink},
    {"stack-split", "stack-split", RunStackSplit},
    {"stack-diff", "stack-diff [--png OUT]", RunStackDiff},
    {"stack-compare", "stack-compare", RunStackCompare},
    {"stacks-list", "stacks-list", RunStacksList},
    {"stack-remove", "stack-remove KEY", RunStackRemove},
    {"rail-stacks",
     "rail-stacks [--layout folders|targets|projects|stacks] [--search TEXT] [--tick KEY...] [--untick KEY...] "
     "[--clear] [--show KEY] [--combine]",
     RunRailStacks},
    {"back-to-stack", "back-to-stack", RunBackToStack},
    {"open-recent", "open-recent KEY", RunOpenRecent},
    {"nights-show", "nights-show RAILKEY", RunNightsShow},
    {"stack-redraw", "stack-redraw on|off", RunStackRedraw},
    {"stack-stats", "stack-stats", RunStackStats},
    {"stack-nights", "stack-nights [--pick KEY KIND PATH|none|auto] [--copy KEY] [--find KEY DIR]", RunStackNights},
    {"back-to-frame", "back-to-frame", RunBackToFrame},
    {"header", "header [--filter TEXT]", RunHeader},
    {"wcs", "wcs OUT", RunWcs},
    {"ai-models", "ai-models [--use-cnn on|off] [--select NAME]", RunAiModels},
    {"ai-score", "ai-score", RunAiScore},
    {"tools", "tools [--set RcAstro|GraXpert|StarNet2|DeepSNR PATH|none]", RunTools},
    {"save-stack", "save-stack OUT [--stretch 0|1|2]", RunSaveStack},
    {"save-picture", "save-picture OUT (.jpg, .png or .wcs)", RunSavePicture},
    {"suggested-names", "suggested-names", RunSuggestedNames},
    {"fits-viewer", "fits-viewer status|on|off", RunFitsViewer},
    {"preview", "preview [--png OUT] [--full]", RunPreview},
    {"stretch", "stretch auto|WHITE (the white slider, 0 to 1)", RunStretch},
    {"reference", "reference PATH|best|clear", RunReference},
    {"blink", "blink", RunBlink},
    {"play", "play PATH --count N", RunPlay},
    {"histogram-plot", "histogram-plot OUT.png [--width W] [--height H] [--stretched]", RunHistogramPlot},
    {"thumbs", "thumbs --rows N [--png DIR]", RunThumbs},
    {"open", "open FILE...", RunOpen},
    {"recent", "recent [--keep N]", RunRecent},
    {"recent-open", "recent-open INDEX", RunRecentOpen},
    {"recent-forget", "recent-forget INDEX", RunRecentForget},
    {"drop", "drop PATH...", RunDrop},
    {"elide-path", "elide-path TEXT WIDTH", RunElidePath},
    {"rail", "rail [--tree|--by-target|--flat] [--search TEXT] [--expand KEY...]", RunRail},
    {"sessions", "sessions", RunSessions},
    {"select-session", "select-session KEY|all", RunSelectSession},
    {"target-rename", "target-rename FROM TO", RunTargetRename},
    {"target-reset", "target-reset NAME", RunTargetReset},
    {"sort", "sort KEY [--desc]", RunSort},
    {"filter", "filter all|good|bad [--name TEXT]", RunFilter},
    {"view", "view NAME", RunView},
    {"sheet", "sheet [--width W]", RunSheet},
    {"frame-menu", "frame-menu PATH [--select PATH...] [--viewer]", RunFrameMenu},
    {"dismiss-notice", "dismiss-notice copies|mixed-setup|check-gap", RunDismissNotice},
    {"external-apps", "external-apps", RunExternalApps},
    {"open-with", "open-with NAME [FILE]", RunOpenWith},
    {"workflow",
     "workflow open [--inputs INPUTS.json] [--target T] [--restack] [--panels T...] [--answer use|again|cancel] "
     "[masters-dialog's edits] [--masters-cancel] | "
     "state|select|step|toggle|run|fine-tune|continue|skip|stop|cancel|carousel|close ...",
     RunWorkflow},
    {"mosaic", "mosaic open|state|add|targets|remove|clear|set|reset|plan|stitch|select|view|preview|editor-source|save|workflow|apply|canvas|close ...", RunMosaic},
    {"editor", "editor open|state|set|curve|layer|reset|default|fold|undo|redo|goto|look|logo|frame|annotations|wait|open-project|save-project|closing|close ...", RunEditor},
    {"edit", "edit", RunEdit},
    {"save-project-dialog", "save-project-dialog --suggested S [--project NAME] [--closing] [--type TEXT] [--root DIR]",
     RunSaveProjectDialog},
    {"projects", "projects", RunProjects},
    {"projects-open", "projects-open INDEX", RunProjectsOpen},
    {"open-project", "open-project FOLDER", RunOpenProject},
    {"projects-refresh", "projects-refresh", RunProjectsRefresh},
    {"project-menu", "project-menu FOLDER", RunProjectMenu},
};

// Built from the table at each call, so a new row shows up in the help without further work. The
// same text answers --help on standard output and follows a bad command line on standard error.
// PictureUsage() goes on straight after the last row's line break.
std::string Usage() {
    std::string usage = "usage: hvvm [--timings] [--answer-seconds S] COMMAND ARGS... [';' COMMAND ARGS...]\n";
    for (const auto& command : CommandTable) {
        usage += fmt::format("  hvvm {}\n", command.Usage);
    }
    return usage + PictureUsage();
}

// Exact, case-sensitive search from the top of the table. The pointer leads into a constant table
// and stays valid for the whole run; an unknown name gives null. main tests every command for null
// before it runs the first, which is why its later call through the pointer has no check.
const Command* Find(std::string_view name) {
    for (const auto& command : CommandTable) {
        if (command.Name == name) {
            return &command;
        }
    }
    return nullptr;
}

} // namespace

// dump() without an indent keeps the whole value on one line and escapes line breaks inside
// strings, so a reader can split the output by lines. The flush hands the result to a reader on a
// pipe at once, rather than after the next command, which may run for minutes.
void PrintResult(const Json& result) {
    std::cout << result.dump() << '\n' << std::flush;
}

// Alternates between asking done() and delivering this thread's events, which is what lets signals
// and queued calls from background work arrive while a command waits. Returns true as soon as
// done() holds and false once the limit has passed. The deadline is looked at between slices, so a
// wait can overrun by about one slice, or by the length of a slow handler: a limit of 100 ms may
// come back after roughly 120.
bool Session::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Caps how long one call goes on taking new events, so a steady stream of them cannot keep
    // done() and the deadline from being looked at again. A handler already running is not cut
    // short.
    constexpr int SliceMs = 20;
    // Asked before the clock is read, so a condition that already holds gives true even with a
    // limit of zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, SliceMs);
    }
    return true;
}

// Waits for a run to end, cancelling it on the way if cancelAt is given, and returns the
// milliseconds from the cancel to the end. With cancelAt 0.5 and polls that see 0.2, 0.48 and
// 0.53, cancel() is called at 0.53; if running() turns false 140 ms later the result is about 140.
// The caller must have started the run already, because a first poll that finds it not running
// counts as its end.
std::optional<double> Session::WaitForRun(const std::function<bool()>& running,
                                          const std::function<double()>& progress,
                                          const std::function<void()>& cancel, std::optional<double> cancelAt,
                                          const std::string& what) {
    // Serves both as the mark that cancel() has been called, so it is called at most once, and as
    // the start of the time returned. It lives outside the lambda because it must keep its value
    // from poll to poll.
    std::optional<std::chrono::steady_clock::time_point> cancelled;
    // The condition also does the cancelling, so the cancel point is only as fine as the polling:
    // progress that jumps from 0.4 to 0.9 between two polls is cancelled at 0.9.
    const bool ended = WaitUntil(
        [&] {
            // running() comes before progress(), so a run that has already ended is neither asked
            // for its progress nor cancelled.
            if (cancelAt && !cancelled && running() && progress() >= *cancelAt) {
                cancel();
                cancelled = std::chrono::steady_clock::now();
            }
            // Asked afresh after the cancel, so a run that stops inside cancel() ends the wait in
            // this same poll.
            return !running();
        },
        std::chrono::minutes(30));
    // Reaching the limit does not cancel the run. The exception passes up through the command; if
    // nothing catches it on the way, main prints the message and ends the process with code 1.
    if (!ended) {
        throw std::runtime_error("hvvm: " + what + " did not end");
    }
    // Also the result when cancelAt was given but the run ended before a poll saw that much
    // progress, so a caller can tell "finished first" from "cancelled".
    if (!cancelled) {
        return std::nullopt;
    }
    // Taken after the wait has returned, so the figure includes the delay until the poll that
    // noticed the end.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *cancelled).count();
}

// Delivers what is already pending and returns; it does not wait for work still going on in other
// threads, for which WaitUntil is the tool. main calls it after each command, so queued updates
// reach the view model before the next command reads it. The command's own result was built
// earlier and does not show them.
void Session::Settle() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace halvorn::hvvm

// The leading options have a fixed order, --timings and then --answer-seconds. The other way
// round, "--answer-seconds 5 --timings state" leaves "--timings" as the command name, which is
// refused as unknown. The exit code is 0 when every command ran and for --help, and 1 for a bad
// command line or a command that threw.
int main(int argc, char* argv[]) {
    using namespace halvorn;
    // A copy, so the erasing and moving below leave argv itself untouched for Qt.
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help is recognised only as the sole argument; next to others, "--help" is looked up as a
    // command name and fails.
    if (args.size() == 1 && args.front() == "--help") {
        fmt::print("{}", hvvm::Usage());
        return 0;
    }
    bool timings = false;
    if (!args.empty() && args.front() == "--timings") {
        timings = true;
        args.erase(args.begin());
    }
    // How long a found outside program may take to say what it is (the settings window's rows): a test of a program
    // that hangs need not sit out the program's own limit.
    std::chrono::milliseconds answerTime = ProgramQuery::TimeLimit;
    if (!args.empty() && args.front() == "--answer-seconds") {
        double seconds = 0;
        // With nothing after the option the text is empty, from_chars reports an error and the
        // usage message follows, so args[1] is not read when it does not exist.
        const std::string_view text = args.size() > 1 ? std::string_view(args[1]) : std::string_view();
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // from_chars stops at the first character it cannot use, so comparing end with the end of
        // the text refuses "5s". Writing the range as a negated "inside" test also refuses "nan",
        // for which every comparison is false; the upper bound refuses "inf".
        if (error != std::errc() || end != text.data() + text.size() || !(seconds > 0 && seconds <= 3600)) {
            fmt::print(stderr, "hvvm: --answer-seconds takes a number of seconds above 0, at most 3600\n{}", hvvm::Usage());
            return 1;
        }
        // Fractions are kept to the nearest millisecond: 2.5 becomes 2500.
        answerTime = std::chrono::milliseconds(std::lround(seconds * 1000));
        args.erase(args.begin(), args.begin() + 2);
    }
    // Commands are separated by a lone ";".
    std::vector<hvvm::Arguments> commands(1);
    // The list starts with one empty command, so the first word has somewhere to go: "rows ; scan
    // D" becomes {rows} and {scan, D}. Only an argument that is exactly ";" separates, so one that
    // merely contains it stays whole. A shell needs the ";" quoted to pass it on.
    for (auto& arg : args) {
        if (arg == ";") {
            commands.emplace_back();
        } else {
            commands.back().push_back(std::move(arg));
        }
    }
    for (const auto& command : commands) {
        // An empty command comes from no arguments at all, a ";" at either end or two in a row. It
        // gets the usage alone, as there is no name to report.
        if (command.empty() || hvvm::Find(command.front()) == nullptr) {
            if (!command.empty()) {
                fmt::print(stderr, "hvvm: unknown command '{}'\n", command.front());
            }
            fmt::print(stderr, "{}", hvvm::Usage());
            return 1;
        }
    }
    // Headless unless the caller has a display or chose a platform.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        // Must come before the QGuiApplication below, whose constructor picks the platform plugin
        // from this variable. Programs started from this process inherit it too.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Qt sees only the program's name: the commands' own options are not Qt's to take.
    int qtArgc = 1;
    // Qt keeps a reference to qtArgc and the argv pointer, so both must outlive the application;
    // qtArgc is therefore a local of main declared ahead of it. The application in turn comes
    // before the view model and its services and is destroyed after them.
    QGuiApplication application(qtArgc, argv);
    app::AppSettings settings = app::AppSettings::Load();
    const app::NightVision night(settings.NightVision);
    app::QtServices services;
    // Settings, night and services are declared earlier and so are destroyed after the view model
    // built from them. The lister and the folder shown both start from the same default root and
    // must go on agreeing. applicationDirPath() needs the application object to exist.
    app::MainViewModel viewModel(
        settings, app::ScanCache::TryOpen(), services.Services(), night,
        {.ListProjects = app::ProjectListings::Lister(app::ProjectStore::DefaultRoot()),
         .ProjectsFolder = QString::fromStdString(app::ProjectStore::DefaultRoot().string()),
         .ProgramAnswerTime = answerTime,
         .StarDbSources =
             app::StarDatabasePanel::ProgramSources(QCoreApplication::applicationDirPath().toStdString())});
    // A named local rather than a temporary, so it lives as long as the session made from it.
    const app::ViewModelServices viewModelServices = services.Services();
    hvvm::Session session{viewModel, settings, night, viewModelServices};
    hvvm::WatchEditorRequests(session);
    for (const auto& command : commands) {
        // The time runs from here until after Settle, so it covers the events a command left
        // pending but not the printing of its result.
        const auto started = std::chrono::steady_clock::now();
        try {
            const hvvm::Arguments rest(command.begin() + 1, command.end());
            hvvm::Json result = hvvm::Find(command.front())->Run(session, rest);
            session.Settle();
            // A null result means the command has nothing to print here. The test has to come
            // before the key is added, since indexing a null Json by name turns it into an object,
            // which would then be printed.
            if (timings && !result.is_null()) {
                result["Milliseconds"] =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            }
            if (!result.is_null()) {
                hvvm::PrintResult(result);
            }
        } catch (const std::exception& error) {
            // Errors go to standard error, so standard output holds only results. Those of earlier
            // commands have already been printed and stand; the commands after this one are not
            // run.
            fmt::print(stderr, "{}\n", error.what());
            return 1;
        }
    }
    return 0;
}
