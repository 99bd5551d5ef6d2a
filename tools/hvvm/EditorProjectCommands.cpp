/*
 * Answers console commands about editor projects with JSON, reporting failures as exceptions.
 * Restoring a recovery and opening a project take the same path: refuse while an editor is open,
 * hand StartEditor a closure that does the reading, wait for Opening to clear, then turn a
 * recorded Failure into an exception or return the State. SaveProject and Closing instead work on
 * the editor that OpenEditor gives them. RunSaveProjectDialog ignores the session and builds its
 * dialog model from the arguments alone.
 */
#include "EditorCommandParts.h"
#include "EditorSession.h"

#include "stores/projects/ProjectStore.h"
#include "viewmodels/edit/EditPanel.h"
#include "viewmodels/editor/EditorRecovery.h"
#include "viewmodels/editor/EditorViewModel.h"
#include "viewmodels/editor/ProjectOpener.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/projects/SaveProjectDialogModel.h"

#include <QObject>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

// The editor's commands of projects: opening one, saving into one, and what closing the editor would ask.
namespace halvorn::hvvm {

// Shared by Closing and RunSaveProjectDialog, so both report a dialog under the same keys.
// toStdString yields UTF-8, the encoding the JSON strings need.
Json DialogJson(const app::SaveProjectDialogModel& dialog) {
    return Json{{"Title", dialog.Title().toStdString()},
                {"Heading", dialog.Heading().toStdString()},
                {"Intro", dialog.Intro().toStdString()},
                {"NamePanelVisible", dialog.IsNew()},
                {"DiscardVisible", dialog.Closing()},
                {"SaveText", dialog.SaveText().toStdString()},
                {"SaveEnabled", dialog.SaveEnabled()},
                {"Name", dialog.Name().toStdString()},
                {"Where", dialog.Where().toStdString()}};
}

// recovery [restore|discard]: what the editor's recovery folder holds, as the next start offers it; restore opens it
// in the editor (its state follows), discard removes it.
Json Recovery(Session& session, const Arguments& args) {
    if (args.size() > 1 || (args.size() == 1 && args[0] != "restore" && args[0] != "discard")) {
        RefuseUsage();
    }
    const std::filesystem::path folder = app::EditorRecovery::DefaultFolder("editor");
    const std::optional<app::EditorRecovery::Left> left = app::EditorRecovery::Find(folder);
    // An empty folder ends here for restore and discard too: with nothing left, "restore" answers
    // Offered false and raises no error. Past this point left holds a value and args[0] is one of
    // the two words.
    if (args.empty() || !left) {
        Json offer{{"Offered", left.has_value()}};
        if (left) {
            offer["Title"] = left->Title;
            offer["Steps"] = left->Steps;
        }
        return offer;
    }
    if (args[0] == "discard") {
        app::EditorRecovery::Discard(folder);
        return Json{{"Offered", false}};
    }
    // Checked this late on purpose of order: listing and discarding return above, so they work
    // with an editor open, and restore alone is refused.
    if (EditorOpen(session)) {
        throw std::runtime_error("The editor is open: close it to open another picture.");
    }
    const std::string temporary = session.ViewModel.Edit()->TemporaryDirectory().toStdString();
    // Both paths are captured by value, so the closure owns its copies and doesn't depend on this
    // function's locals whenever it runs.
    StartEditor(session, [folder, temporary] { return app::EditorRecovery::Restore(folder, temporary); });
    session.WaitUntil([&] { return !session.Editor->Opening; }, IdleLimit);
    // Failure is read after the wait, once Opening has cleared; before that, an absent Failure
    // would not yet mean success.
    if (session.Editor->Failure) {
        throw std::runtime_error("Could not restore the unsaved picture: " + *session.Editor->Failure);
    }
    return State(session);
}

// open-project FOLDER: the project read by the opener on the pool, as the main window opens it.
Json OpenProject(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        RefuseUsage();
    }
    if (EditorOpen(session)) {
        throw std::runtime_error("The editor is open: close it to open another picture.");
    }
    const std::string folder = args[0];
    const std::string temporary = session.ViewModel.Edit()->TemporaryDirectory().toStdString();
    // As in Recovery, the temporary directory is asked of the view model here, before the work
    // starts, and travels into the closure as a plain string.
    StartEditor(session, [folder, temporary] { return app::ProjectOpener::Open(folder, temporary); });
    session.WaitUntil([&] { return !session.Editor->Opening; }, IdleLimit);
    if (session.Editor->Failure) {
        throw std::runtime_error("Could not open the project: " + *session.Editor->Failure);
    }
    return State(session);
}

// save-project [NAME] [--cancel-at F]: watched, with whether it saved and how many saved events it raised.
Json SaveProject(Session& session, const Arguments& args) {
    // A first argument beginning with "--" counts as an option, so a project can't be given such a
    // name here. For "Sky --cancel-at 0.5" named is true and option parsing starts at index 1; for
    // "--cancel-at 0.5" it starts at 0.
    const bool named = !args.empty() && !args[0].starts_with("--");
    const auto options = Options(args, named ? 1 : 0, {"--cancel-at"});
    const std::optional<double> cancelAt =
        options.contains("--cancel-at") ? std::optional<double>(Number(options.at("--cancel-at"))) : std::nullopt;
    app::EditorViewModel& editor = OpenEditor(session);
    int savedEvents = 0;
    // Stays empty until ProjectSaveEnded arrives, which keeps "no end reported" apart from "ended
    // without saving".
    std::optional<bool> saved;
    // Context object for both connections. The slots write to the locals above by reference;
    // declared after them, watcher is destroyed first and its destruction disconnects the slots,
    // even when an exception leaves the function.
    QObject watcher;
    QObject::connect(&editor, &app::EditorViewModel::ProjectSaved, &watcher, [&] { ++savedEvents; });
    QObject::connect(&editor, &app::EditorViewModel::ProjectSaveEnded, &watcher, [&](bool ended) { saved = ended; });
    bool started = false;
    Json state = Watched(session, editor, cancelAt, [&] {
        started = editor.SaveProjectAsync(named ? QString::fromStdString(args[0]) : QString());
    });
    // True needs both an accepted start and an end that reported true; a refused start or a
    // missing end gives false.
    state["Saved"] = started && saved.value_or(false);
    state["ProjectSavedEvents"] = savedEvents;
    return state;
}

// closing [--owner|--quit]: what closing the editor window (or quitting the program) would do now, and the
// question it would ask.
Json Closing(Session& session, const Arguments& args) {
    if (args.size() > 1 || (args.size() == 1 && args[0] != "--owner" && args[0] != "--quit")) {
        RefuseUsage();
    }
    app::EditorViewModel& editor = OpenEditor(session);
    // The decision is asked for after the editor has gone idle, so work still under way doesn't
    // sway the answer.
    WaitIdle(session, editor);
    const bool quitting = !args.empty() && args[0] == "--quit";
    // With --quit handled by the first branch, a non-empty args can mean just --owner here, hence
    // the flag passed to ClosingDecision.
    const QString decision = quitting ? editor.QuitDecision() : editor.ClosingDecision(!args.empty());
    Json result{{"Decision", decision.toStdString()}};
    if (decision == QStringLiteral("ask")) {
        // An absent project name tells the dialog that no project exists yet. The true is the
        // closing flag, the same one --closing sets in RunSaveProjectDialog.
        const app::SaveProjectDialogModel dialog(
            editor.Saving()->HasProject() ? std::optional<QString>(editor.Saving()->ProjectName()) : std::nullopt,
            editor.Saving()->SuggestedProjectName(), true, app::ProjectStore(editor.ProjectsRoot()));
        result["Dialog"] = DialogJson(dialog);
    }
    return result;
}

// save-project-dialog --suggested S [--project NAME] [--closing] [--type TEXT] [--root DIR]: the dialog as the
// editor would show it, after the name box was given TEXT.
Json RunSaveProjectDialog(Session&, const Arguments& args) {
    std::optional<QString> project;
    std::optional<QString> typed;
    QString suggested;
    bool closing = false;
    std::filesystem::path root = app::ProjectStore::DefaultRoot();
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--closing") {
            closing = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            throw std::invalid_argument("usage: hvvm save-project-dialog --suggested S [--project NAME] [--closing] "
                                        "[--type TEXT] [--root DIR]");
        }
        // Steps onto the value, so the option's name is now at i - 1. For "--type Sky" at i = 0,
        // value is "Sky", i becomes 1 and args[0] is compared. The value is taken as it stands,
        // even if it begins with "--", and a repeated option keeps its last value.
        const QString value = QString::fromStdString(args[++i]);
        if (args[i - 1] == "--suggested") {
            suggested = value;
        } else if (args[i - 1] == "--project") {
            project = value;
        } else if (args[i - 1] == "--type") {
            typed = value;
        } else if (args[i - 1] == "--root") {
            root = value.toStdString();
        } else {
            throw std::invalid_argument("hvvm save-project-dialog: unexpected '" + args[i - 1] + "'");
        }
    }
    app::SaveProjectDialogModel dialog(project, suggested, closing, app::ProjectStore(root));
    // Tests whether --type was given, not whether its text is empty: an empty TEXT still reaches
    // SetName, as when a user clears the box.
    if (typed) {
        dialog.SetName(*typed);
    }
    return DialogJson(dialog);
}

} // namespace halvorn::hvvm
