/*
 * Opens the editor on a picture and reports the hand-off as JSON. RunEdit and the view model's
 * EditorRequested signal both lead to StartEditor, which marks the session as Opening and leaves
 * two callbacks to store the finished model or the failure. EditorOpen counts Opening as open, so
 * a second request is refused while the first is under way. HandOff waits for that flag to drop
 * before it reads the editor.
 */
#include "Commands.h"
#include "EditorSession.h"

#include "services/ProgramTools.h"
#include "stores/SyncPaths.h"
#include "viewmodels/common/LocaleCulture.h"
#include "viewmodels/edit/EditPanel.h"
#include "viewmodels/editor/EditorRecovery.h"
#include "viewmodels/editor/EditorSnapshot.h"
#include "viewmodels/owner/MainViewModel.h"

#include <QLocale>
#include <QObject>

#include <chrono>
#include <stdexcept>
#include <utility>

namespace halvorn::hvvm {

namespace {

constexpr auto OpenText = "The editor is open: close it to edit another picture.";
// Reading a large stack and making the editor's layers may take this long.
constexpr std::chrono::minutes OpenLimit{10};

void RefuseWhileOpen(Session& session, bool isError) {
    session.ViewModel.StatusBar()->SetStatus(QString::fromLatin1(OpenText), isError);
}

// The hand-off's members after an edit or an opening: the editor's state once it is idle, or null.
Json HandOff(Session& session) {
    auto& vm = session.ViewModel;
    // Without an editor session EditorOpen is false, which ends the wait and keeps Editor from
    // being dereferenced.
    session.WaitUntil([&] { return !EditorOpen(session) || !session.Editor->Opening; }, OpenLimit);
    Json editor = nullptr;
    if (session.Editor && session.Editor->Editor) {
        editor = State(session);
    }
    return Json{{"CanEdit", vm.Edit()->CanEdit()},
                {"Status", vm.StatusBar()->Status().toStdString()},
                {"IsError", vm.StatusBar()->IsError()},
                {"EditorOpen", EditorOpen(session)},
                {"Editor", std::move(editor)}};
}

} // namespace

bool EditorOpen(const Session& session) {
    return session.Editor && (session.Editor->Editor || session.Editor->Opening);
}

void StartEditor(Session& session, std::function<app::EditorSource()> makeSource) {
    if (!session.Editor) {
        session.Editor = std::make_shared<EditorSession>(session.Settings, session.Services.Dispatcher);
    }
    // The callbacks below share ownership, so a late answer still finds the editor session alive.
    std::shared_ptr<EditorSession> editor = session.Editor;
    editor->Opening = true;
    // Clears the failure of an earlier attempt, which would otherwise be taken for this one's.
    editor->Failure.reset();
    app::EditorViewModel::Open(
        std::move(makeSource),
        app::EditorServices{.Services = session.Services,
                            .Saver = editor->Saver,
                            .Night = session.Night,
                            .Culture = app::LocaleCulture(QLocale::system()),
                            .Tools =
                                app::ProgramToolsOf(editor->Saver.Settings(), ProgramSearchRoots::FromEnvironment()),
                            .CatalogueCache = app::SyncPaths::LocalDirectory().parent_path(),
                            .RecoveryFolder = app::EditorRecovery::DefaultFolder("editor")},
        [editor, &vm = session.ViewModel](std::unique_ptr<app::EditorViewModel> model) {
            vm.StatusBar()->SetStatus(QStringLiteral("Editing ") + model->Title() + QStringLiteral("."), false);
            // A stack read after the model was made may fail: the editor goes, as the window's does.
            QObject::connect(model.get(), &app::EditorViewModel::ReadFailed, &vm,
                             [editor, &vm](const QString& message) {
                                 editor->Failure = message.toStdString();
                                 vm.StatusBar()->SetStatus(message, true);
                                 // Not from inside the model's own notification.
                                 editor->Editor.release()->deleteLater();
                             });
            // The model goes in before Opening drops, so EditorOpen does not turn false in
            // between.
            editor->Editor = std::move(model);
            editor->Opening = false;
        },
        [editor, &vm = session.ViewModel](const std::string& message) {
            editor->Failure = message;
            editor->Opening = false;
            vm.StatusBar()->SetStatus(QStringLiteral("Could not open the editor: ") + QString::fromStdString(message),
                                      true);
        });
}

void WatchEditorRequests(Session& session) {
    // The handler keeps a reference to the session, which must outlive the view model's signals. A
    // refusal counts as an error here, while RunEdit refuses with a plain status.
    QObject::connect(&session.ViewModel, &app::MainViewModel::EditorRequested, &session.ViewModel,
                     [&session](std::function<app::EditorSource()> makeSource) {
                         if (EditorOpen(session)) {
                             RefuseWhileOpen(session, true);
                             return;
                         }
                         StartEditor(session, std::move(makeSource));
                     });
}

Json RunEdit(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm edit");
    }
    if (EditorOpen(session)) {
        RefuseWhileOpen(session, false);
        return HandOff(session);
    }
    // Shared rather than a plain local, since the callback may still write to it after the wait
    // below has given up and thrown.
    auto prepared = std::make_shared<bool>(false);
    session.ViewModel.Edit()->PrepareEditorAsync([&session, prepared](std::optional<app::EditorSource> source) {
        *prepared = true;
        // Without a source no editor is started, and HandOff answers with the current status.
        if (!source) {
            return;
        }
        // Checked again, because another request may have opened an editor while this picture was
        // being read.
        if (EditorOpen(session)) {
            RefuseWhileOpen(session, false);
            return;
        }
        // std::function needs a copyable target, so the source sits behind a shared_ptr. The first
        // call moves it out, which makes this callable good for one use.
        auto held = std::make_shared<app::EditorSource>(std::move(*source));
        StartEditor(session, [held] { return std::move(*held); });
    });
    if (!session.WaitUntil([&] { return *prepared; }, OpenLimit)) {
        throw std::runtime_error("hvvm: the picture was not read for the editor in time");
    }
    return HandOff(session);
}

// Reports on an edit that was started elsewhere: first the panel's reading has to end, then
// HandOff waits for the opening that may follow.
Json EditHandOff(Session& session) {
    if (!session.WaitUntil([&] { return !session.ViewModel.Edit()->IsReading(); }, OpenLimit)) {
        throw std::runtime_error("hvvm: the picture was not read for the editor in time");
    }
    return HandOff(session);
}

} // namespace halvorn::hvvm
