#pragma once

#include "viewmodels/editor/EditorViewModel.h"
#include "window/ClosedWindows.h"
#include "window/EditorWindowController.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQmlComponent;
class QQmlEngine;
class QQuickWindow;

namespace halvorn::app {

class EditPanel;
class WindowIncubation;

// Keeps the program's one editor window. A request opens the editor's model on the pool and then its window,
// beside the main window and centred on it; a request while one is open brings that one to the front instead.
// Closing the window cancels its running operation; its model goes once the window is gone and its work has ended
// (so a cancelled save has removed its ".part" file first), and memory is given back a little later. The main
// window closes the editor before it shuts its view model down. The window's QML is loaded by the engine's loader
// thread while the model is made, not on the UI thread, and kept for later openings; its objects are built between
// frames, and the window shows once they all are. A stack still to be read is read while they are built (the model
// is made first); a read that fails takes the window away, or never shows it, and the status line says why. Once
// asked to (KeepOneAhead), it keeps a window built ahead of the next opening, hidden, which the opening hands its
// model and shows, so that no window is left to build then. UI thread only.
class EditorOpener : public QObject {
    Q_OBJECT

public:
    using StatusSink = std::function<void(const QString& text, bool isError)>;
    using ScaleSource = std::function<double()>;
    // Takes a text back from the status line once it no longer holds ("Editing …" after the editor closed).
    using StatusWithdrawal = std::function<void(const QString& text)>;
    static constexpr int TrimDelayMs = 1500;

    EditorOpener(QQmlEngine& engine, EditorServices services, StatusSink status, ScaleSource scale,
                 StatusWithdrawal withdraw = {}, QObject* parent = nullptr);
    ~EditorOpener() override;

    // The window the editor stands beside and is centred on.
    void SetOwner(QQuickWindow* owner) { m_owner = owner; }
    static constexpr auto OpenText = "The editor is open: close it to edit another picture.";

    // The view model's request: the source is made off the UI thread; with an editor open, that one comes to the
    // front and the status says so as an error.
    void Request(std::function<EditorSource()> makeSource);
    // A project opened in the editor: read by the project opener on the pool; its refusal reads "Could not open the
    // project: <reason>" in the status line. With an editor open, that one comes to the front instead.
    // done, when given, hears the refusal's text, or none once the editor shows the project.
    void RequestProject(const QString& folder, std::function<void(std::optional<QString>)> done = {});
    // Edit… on the viewer: the picture on screen, prepared by the hand-off; with an editor open (also once the
    // picture was read), that one comes to the front and the status says so, not as an error.
    void OnEditClicked(EditPanel& edit);
    // The main window is asked to close: true when the close must wait for the editor, whose unsaved changes are
    // asked about first (in the question's closing form) or whose project save is running. goOn runs once the
    // close may be tried again (the editor closed, or its save ended), and never when the user kept the editor.
    bool HoldQuit(std::function<void()> goOn);
    // The main window closes: the editor closes with it, its work asked to stop.
    void CloseForQuit();
    bool IsOpen() const { return m_window != nullptr || m_opening; }
    // From now on a window is built ahead over a blank model (it holds no picture), between frames, whenever no
    // editor window is shown or being built and none is kept, and again after each editor closes, until the main
    // window closes. Kept hidden and untitled until an opening hands it its model.
    void KeepOneAhead();
    // A window built ahead is kept, hidden, for the next opening.
    bool HasOneAhead() const { return m_ahead != nullptr; }
    // A window is being built ahead, with or without an opening waiting for it.
    bool BuildingAhead() const { return m_buildingAhead; }
    // The model is made and the window's objects are being built between frames.
    bool Building() const { return m_incubation != nullptr && m_incubating != nullptr; }
    // The open editor window, or nullptr.
    QQuickWindow* Window() const { return m_window; }
    // Shows the open editor in front of the others, restored when it was minimised.
    void BringToFront();
    EditorWindowController* Controller() const { return m_controller; }

signals:
    // The editor window was shown (with its model), or closed.
    void EditorShown();
    void EditorClosed();
    // The open editor saved its project: the project lists are out of date.
    void ProjectSaved();
    // An opening ended without a window (the status said why).
    void EditorOpenFailed();

private:
    void Open(std::function<EditorSource()> makeSource,
              QString failurePrefix = QStringLiteral("Could not open the editor: "),
              std::function<void(std::optional<QString>)> done = {});
    void RefuseWhileOpen(bool isError);
    // Runs then once the window's QML has loaded (at once when it has), starting its load the first time.
    void WhenWindowLoaded(std::function<void()> then);
    using OpeningDone = std::function<void(std::optional<QString>)>;
    // Shows the model in the window kept ahead, in the one being built ahead once it is built, or else in a
    // window built for it between frames; done hears of it then.
    void ShowEditor(std::unique_ptr<EditorViewModel> model, OpeningDone done);
    // Builds a window over the controller between frames and shows it once built.
    void BuildFor(EditorWindowController* controller, OpeningDone done);
    // Starts building a window ahead when one is to be kept and none is open, being built or kept.
    void BuildAhead();
    // The window kept ahead takes the controller waiting for a window (m_incubating), and shows.
    void HandOverAhead();
    // The window kept ahead, or being built ahead, goes with its blank model.
    void DropAhead();
    // The stack read while the window was built could not be: the window goes (or never shows), the status says
    // why.
    void DropUnreadOpening(const EditorViewModel& model, const QString& message);
    void ShowMade(QQuickWindow& window, EditorWindowController& controller, const QString& title);
    // Deletes the controller, with its model, once the model's running work has ended.
    void ReleaseWhenIdle(EditorWindowController* controller);
    void OnClosed();
    void GoOnQuitting();

    QQmlEngine& m_engine;
    EditorServices m_services;
    StatusSink m_status;
    StatusWithdrawal m_withdraw;
    QString m_editingText; // what the status line was told while the editor is open
    ScaleSource m_scale;
    QPointer<QQuickWindow> m_owner;
    QPointer<QQuickWindow> m_window;
    // Owned by its window, which deletes it when it goes.
    QPointer<EditorWindowController> m_controller;
    bool m_opening = false;
    // The window being built, and the controller waiting for a window until it shows.
    std::unique_ptr<WindowIncubation> m_incubation;
    QPointer<EditorWindowController> m_incubating;
    // What the opening waiting for the window being built ahead hears once it shows.
    OpeningDone m_waitingDone;
    // Whether windows are built ahead (never again once the main window closes), and whether m_incubation builds
    // one.
    bool m_keepAhead = false;
    bool m_quitting = false;
    bool m_buildingAhead = false;
    // The window built ahead and kept hidden, with the blank controller (and model) it was built over; the
    // window owns neither.
    QPointer<QQuickWindow> m_ahead;
    QPointer<EditorWindowController> m_aheadBlank;
    std::unique_ptr<QQmlComponent> m_component; // the window's QML, loaded off the UI thread
    // What a held quit does once the editor lets it go.
    std::function<void()> m_quitGoOn;
    // Closed windows not deleted yet; deleted with this object at the latest.
    ClosedWindows m_closed;
    // Controllers of closed windows whose work is still ending; deleted with this object at the latest.
    std::vector<QPointer<EditorWindowController>> m_closing;
    // Whether this object still exists when an opening ends.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace halvorn::app
