#pragma once

#include "viewmodels/handoffs/WorkflowMastersDialog.h"
#include "window/ClosedWindows.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQmlComponent;
class QQmlEngine;
class QQuickWindow;

namespace halvorn::app {

class HandOffsPanel;
class WindowIncubation;

// Shows "Masters for the stacks" as a modal window of the main window over the rows of the stacks still to make, and
// hands its answer on once it is given (Start: the chosen masters; Cancel, Esc or the close box: none), after the
// window has gone. The window is built between frames and shown once built; a dialog still being built when the
// program ends is dropped without an answer. No nested event loop: the caller goes on in the answer. UI thread only.
class MastersDialogOpener : public QObject {
    Q_OBJECT

public:
    using ScaleSource = std::function<double()>;
    using AnswerSink = std::function<void(std::optional<WorkflowMastersDialog::Answer>)>;

    MastersDialogOpener(QQmlEngine& engine, ScaleSource scale, QObject* parent = nullptr);
    ~MastersDialogOpener() override;

    void SetOwner(QQuickWindow* owner) { m_owner = owner; }
    // Starts building the dialog, shown once built (DialogShown); false (the open one brought to the front) while
    // one is open or being built. One that cannot be made answers none.
    bool Ask(HandOffsPanel& handOffs, std::vector<std::unique_ptr<WorkflowMastersRow>> rows, AnswerSink answered);
    // Whether the dialog is shown (built).
    bool IsOpen() const { return m_window != nullptr; }
    QQuickWindow* Window() const { return m_window; }
    WorkflowMastersDialog* Model() const { return m_model; }

signals:
    void DialogShown();

private:
    void Build();
    void Show(QQuickWindow& window);
    void OnAnswered();

    QQmlEngine& m_engine;
    ScaleSource m_scale;
    QPointer<QQuickWindow> m_owner;
    QPointer<QQuickWindow> m_window;
    QPointer<WorkflowMastersDialog> m_model;
    AnswerSink m_answered;
    std::unique_ptr<QQmlComponent> m_component; // the window's QML, loaded off the UI thread and kept
    std::unique_ptr<WorkflowMastersDialog> m_opening; // the model of a dialog being built
    std::unique_ptr<WindowIncubation> m_incubation;
    ClosedWindows m_closed;
};

} // namespace halvorn::app
