#pragma once

#include "Session.h"

#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/editor/EditorSource.h"
#include "viewmodels/editor/EditorViewModel.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace halvorn::hvvm {

// The run's one editor, the saver it writes its settings through, and an opening under way.
struct EditorSession {
    EditorSession(app::AppSettings& settings, app::UiDispatcher& dispatcher) : Saver(settings, dispatcher) {}
    app::SettingsSaver Saver;
    std::unique_ptr<app::EditorViewModel> Editor;
    // The model is being made on the pool.
    bool Opening = false;
    // Why the last opening failed; none when it did not.
    std::optional<std::string> Failure;
};

// Starts making the editor's model from a source made on the pool, as the window's editor opener does.
void StartEditor(Session& session, std::function<app::EditorSource()> makeSource);
// Whether an editor is open or being opened.
bool EditorOpen(const Session& session);
// Waits until the editor's runner, render loop and view timer are done.
void WaitIdle(Session& session, app::EditorViewModel& editor);
// The open editor's state; throws "No editor is open." without one.
Json State(Session& session);
// Opens a project folder in the editor as the main window does; the refusal's text, none when it opened.
std::optional<QString> OpenProjectInEditor(Session& session, const QString& folder);
// Answers the view model's editor requests as the main window does (one editor at a time).
void WatchEditorRequests(Session& session);

} // namespace halvorn::hvvm
