/*
 * Lets the command line go through the masters of the workflow hand-off: as plain rows, through
 * the dialog, or straight to a prepared setup. The three commands share the target flags, read by
 * ReadTargetFlag into one record, and wait for the session to be idle before they ask the hand-off
 * panel for stacks. The dialog command then plays its edits in order through a driver. The prepare
 * command takes the chosen masters as JSON, builds the setup, reports it and deletes its scratch
 * folder.
 */
#include "Commands.h"
#include "MastersDialogDriver.h"

#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/handoffs/WorkflowMastersDialog.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/workflow/PreparedSetup.h"
#include "viewmodels/workflow/ScratchFolder.h"
#include "workflow/graph/Workflow.h"

#include <map>
#include <optional>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

const std::string MastersDialogUsage = "usage: hvvm masters-dialog [--target T] [--restack] [--panels T...] " +
                                      std::string(MastersEditsUsage) + " [--start|--cancel]";

// Takes words up to the next flag or the end and leaves i on the last one taken, as the callers'
// loops step on by themselves. For "--add-files a b --near", i goes from 0 to 2 and two files come
// back. With no file after the flag, i stays and the list is empty.
std::vector<std::string> FilesAfter(const Arguments& args, std::size_t& i) {
    std::vector<std::string> files;
    while (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
        files.push_back(args[++i]);
    }
    return files;
}

} // namespace

Json RunWorkflowStacks(Session& session, const Arguments& args) {
    const std::string usage =
        "usage: hvvm workflow-stacks [--target T] [--restack] [--panels T...] [--add-files F...] [--find DIR] "
        "[--near] [--remember]";
    StacksAsked asked;
    std::vector<std::string> files;
    std::optional<std::string> folder;
    bool near = false;
    bool remember = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Nothing to do in the branch: the call has stored the flag and moved i past its values.
        if (ReadTargetFlag(args, i, asked)) {
        } else if (args[i] == "--add-files") {
            files = FilesAfter(args, i);
        } else if (args[i] == "--find" && i + 1 < args.size()) {
            folder = args[++i];
        } else if (args[i] == "--near") {
            near = true;
        } else if (args[i] == "--remember") {
            remember = true;
        } else {
            throw std::invalid_argument(usage);
        }
    }
    // The rows are built from the scanned frames, so a scan still running has to end first. The
    // condition that always holds leaves just the scan to wait for.
    WaitForMastersIdle(session, [] { return true; });
    app::HandOffsPanel& handOffs = *session.ViewModel.HandOffs();
    auto rows = handOffs.WorkflowStacksToMake(asked.Target, asked.StackAgain, asked.Panels);
    // The rows own the objects; these pointers only lend them to the panel, so the rows must stay
    // until the answer is built.
    std::vector<app::WorkflowMastersRow*> pointers;
    for (const auto& row : rows) pointers.push_back(row.get());
    std::optional<QString> note;
    // Turns a call that reports back later into one that waits: start gets a callback that keeps
    // the note and marks the end, and the wait goes on until that mark is set. When two searches
    // run, the note of the second replaces that of the first.
    const auto waitFor = [&](auto start) {
        bool ended = false;
        start([&](const QString& text) {
            note = text;
            ended = true;
        });
        WaitForMastersIdle(session, [&] { return ended; });
    };
    if (near) {
        waitFor([&](auto done) { handOffs.FindWorkflowMastersNear(pointers, done); });
    }
    // Folder and files go in with one call, so either may be missing, but not both.
    if (!files.empty() || folder) {
        waitFor([&](auto done) { handOffs.AddWorkflowMasters(pointers, folder, files, done); });
    }
    // Comes after the searches, so it works on the rows as those have left them.
    if (remember) {
        handOffs.RememberFilterTypes(pointers);
        session.Settle();
    }
    Json list = Json::array();
    for (const app::WorkflowMastersRow* row : pointers) list.push_back(MastersRowJson(*row));
    // A null Note says that no search ran, while an empty string is a search that ended without
    // words.
    return {{"Rows", list}, {"Note", note ? Json(note->toStdString()) : Json(nullptr)}};
}

Json RunMastersDialog(Session& session, const Arguments& args) {
    StacksAsked asked;
    std::size_t first = 0;
    // The target flags must come first, as the dialog's rows are made from them before any edit is
    // played. The loop stops at the first word that is no target flag, and the second loop starts
    // there; a target flag further on is a usage error.
    while (first < args.size() && ReadTargetFlag(args, first, asked)) {
        ++first;
    }
    WaitForMastersIdle(session, [] { return true; });
    MastersDialogDriver driver(
        session, session.ViewModel.HandOffs()->WorkflowStacksToMake(asked.Target, asked.StackAgain, asked.Panels));
    for (std::size_t i = first; i < args.size(); ++i) {
        // An edit with too few values also comes back empty and ends in the usage error below.
        // Otherwise i is left on the edit's last word.
        if (const std::optional<Arguments> edit = ReadMastersEdit(args, i)) {
            driver.Apply(*edit);
        } else if (args[i] == "--start") {
            driver.Start();
        } else if (args[i] == "--cancel") {
            driver.Cancel();
        } else {
            throw std::invalid_argument(MastersDialogUsage);
        }
    }
    return driver.Report();
}

Json RunWorkflowPrepare(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm workflow-prepare [--target T] [--restack] [--panels T...] [--masters JSON]";
    StacksAsked asked;
    // Empty without --masters, which is not the same as the empty map that "{}" gives; the setup
    // is handed the difference.
    std::optional<std::map<char, app::ChosenMasters>> masters;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (ReadTargetFlag(args, i, asked)) {
        } else if (args[i] == "--masters" && i + 1 < args.size()) {
            const Json chosen = Json::parse(args[++i]);
            masters.emplace();
            for (const auto& [letter, kinds] : chosen.items()) {
                if (letter.size() != 1 || !kinds.is_object()) {
                    throw std::invalid_argument("hvvm: --masters maps a letter to {Dark, Flat, Bias, DarkFlat}");
                }
                // Keeps three cases apart: a kind not named stays unset, an empty string is a
                // choice of no file, and other text is a path. For {"L": {"Dark": "d.fit", "Flat":
                // ""}}, Dark has a path, Flat is chosen without one, and Bias and DarkFlat are
                // unset. The Result in the dialog's report has this same form.
                const auto kindOf = [&](const char* name) -> std::optional<app::ChosenMaster> {
                    if (!kinds.contains(name)) return std::nullopt;
                    const std::string path = kinds.at(name).get<std::string>();
                    return app::ChosenMaster{.Path = path.empty() ? std::nullopt : std::optional(path)};
                };
                (*masters)[letter.front()] = {.Dark = kindOf("Dark"),
                                              .Flat = kindOf("Flat"),
                                              .Bias = kindOf("Bias"),
                                              .DarkFlat = kindOf("DarkFlat")};
            }
        } else {
            throw std::invalid_argument(usage);
        }
    }
    WaitForMastersIdle(session, [] { return true; });
    // An invalid argument from the preparation is an answer of its own, with the message as Status
    // and a null Setup. Other exceptions, and errors in the command's words found above, go on to
    // the caller.
    try {
        const app::WorkflowSetup setup = app::PreparedSetup(*session.ViewModel.HandOffs(), session.Services.Dispatcher,
                                                            asked.Target, asked.StackAgain, masters, asked.Panels);
        Json workflows = Json::array();
        for (const auto& workflow : setup.Workflows) {
            workflows.push_back({{"Kind", workflow->Id}, {"Title", workflow->Title}, {"Recommended", workflow->Recommended}});
        }
        Json files = Json::array();
        // The paths are copied as text before the folder is deleted, so the answer names places
        // that are not meant to exist afterwards.
        for (const auto& file : setup.StackFiles()) files.push_back(file.string());
        // Only prepared, never opened: its scratch folder goes again.
        app::DeleteScratchFolder(setup.TemporaryDirectory, setup.TemporaryRoot);
        return {{"Setup",
                 {{"Target", setup.Target},
                  {"Workflows", workflows},
                  {"TemporaryDirectory", setup.TemporaryDirectory.string()},
                  {"StackFiles", files}}},
                {"Status", ""},
                {"IsError", false}};
    } catch (const std::invalid_argument& error) {
        return {{"Setup", nullptr}, {"Status", error.what()}, {"IsError", true}};
    }
}

} // namespace halvorn::hvvm
