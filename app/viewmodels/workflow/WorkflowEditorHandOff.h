#pragma once

#include "viewmodels/editor/EditorSource.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace halvorn::app {

class WorkflowViewModel;

// "Open in the editor" of one workflow window: runs what is not fresh, reads the result and opens it in the one
// editor this window keeps; with that editor open it only brings it to the front, and says so when the result has
// been made again since. The editor itself comes through the port (a window beside the workflow window in the
// program, a headless model in hvvm). UI thread only.
class WorkflowEditorHandOff : public QObject {
    Q_OBJECT

public:
    struct EditorPort {
        std::function<bool()> IsOpen;
        std::function<void()> Raise;
        // Opens the editor over the source; opened(true) once it shows, opened(false) when it could not (the
        // port's status says why).
        std::function<void(EditorSource source, std::function<void(bool opened)> opened)> Open;
    };
    static constexpr auto EarlierResultText = "The editor still has the earlier result: close it, then open this one.";
    static constexpr auto OpeningText = "Opening the editor…";
    static constexpr auto OpenText = "The result is open in the editor.";

    WorkflowEditorHandOff(WorkflowViewModel& model, EditorPort port, QObject* parent = nullptr);

    Q_INVOKABLE void OnOpenEditor();
    // The editor this window opened has closed: the next click opens a new one.
    void EditorClosed();

private:
    void AfterRun();
    void ReadAndOpen();
    void Finish();

    QPointer<WorkflowViewModel> m_model;
    EditorPort m_port;
    // The result the open editor was made from; none while no editor of this window is open.
    const void* m_editorStamp = nullptr;
    bool m_editorOpen = false;
    QMetaObject::Connection m_runEnded;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace halvorn::app
