#pragma once

#include "viewmodels/common/ViewModelServices.h"
#include "viewmodels/editor/EditorViewModel.h"
#include "viewmodels/workflow/WorkflowEditorHandOff.h"
#include "viewmodels/workflow/WorkflowSetup.h"
#include "viewmodels/workflow/WorkflowViewModel.h"
#include "window/ClosedWindows.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QQmlComponent;
class QQmlEngine;
class QQuickWindow;

namespace halvorn::app {

class EditorOpener;
class MosaicOpener;
class WindowIncubation;

// Keeps the program's one workflow window. A request with a target's setup makes the window's model and then,
// between frames, the window beside the main window; a request while one is open brings that one to the front and says
// so in the status line. The window opens its result in an editor of its own, beside it and reporting to its status
// line. When the window has closed its editor closes, its model is disposed (the run cancelled, the scratch folder
// deleted), both go, and memory is given back a little later. UI thread only.
class WorkflowOpener : public QObject {
    Q_OBJECT

public:
    using StatusSink = std::function<void(const QString& text, bool isError)>;
    using ScaleSource = std::function<double()>;
    static constexpr int TrimDelayMs = 1500;

    WorkflowOpener(QQmlEngine& engine, ViewModelServices services, EditorServices editorServices, StatusSink status,
                   ScaleSource scale, QObject* parent = nullptr);
    ~WorkflowOpener() override;

    void SetOwner(QQuickWindow* owner) { m_owner = owner; }
    // Opens the window over the setup, shown once its objects are built between frames (WorkflowShown): true when
    // the opening started; false (and the status) when a window is open or opening already.
    bool Open(WorkflowSetup setup);
    // When the window is open or opening: brings it to the front, says so in the status line and gives true.
    bool FrontIfOpen();
    QQuickWindow* Window() const { return m_window; }
    WorkflowViewModel* Model() const { return m_model; }
    // The editor the workflow window opened its result in.
    EditorOpener& Editor() const { return *m_editor; }
    // The stitcher the workflow window opens in fine-tune mode on a stitch step's mosaic; at most one.
    MosaicOpener& FineTune() const { return *m_fineTune; }

signals:
    void WorkflowShown();
    void WorkflowClosed();

protected:
    // A close of the workflow window waits while its editor asks about unsaved changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The model and hand-off of a window being built.
    struct Opening {
        std::unique_ptr<WorkflowViewModel> Model;
        std::unique_ptr<WorkflowEditorHandOff> HandOff;
    };
    void Build();
    void Show(QQuickWindow& window, std::unique_ptr<WorkflowViewModel> model,
              std::unique_ptr<WorkflowEditorHandOff> handOff);
    void OnClosed();
    void OpenFineTune(bool continueOnApply);
    WorkflowEditorHandOff::EditorPort EditorPortFor(QPointer<WorkflowViewModel> model);

    QQmlEngine& m_engine;
    ViewModelServices m_services;
    StatusSink m_status;
    ScaleSource m_scale;
    QPointer<QQuickWindow> m_owner;
    QPointer<QQuickWindow> m_window;
    ClosedWindows m_closed;
    // Owned by the window, which deletes it when it goes.
    QPointer<WorkflowViewModel> m_model;
    QPointer<WorkflowEditorHandOff> m_handOff;
    std::unique_ptr<QQmlComponent> m_component; // the window's QML, loaded off the UI thread and kept
    std::shared_ptr<Opening> m_opening;
    std::unique_ptr<WindowIncubation> m_incubation;
    std::unique_ptr<EditorOpener> m_editor;
    std::unique_ptr<MosaicOpener> m_fineTune;
    // The window's close waits for the editor's closing question; it closes once the editor has.
    bool m_closeAfterEditor = false;
};

} // namespace halvorn::app
