#pragma once

#include "viewmodels/handoffs/WorkflowMastersDialog.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQmlEngine;
class QQuickWindow;

namespace halvorn::app {

class HandOffsPanel;

// Shows "Masters for the stacks" as a modal window of the main window over the rows of the stacks still to make, and
// hands its answer on once it is given (Start: the chosen masters; Cancel, Esc or the close box: none), after the
// window has gone. No nested event loop: the caller goes on in the answer. UI thread only.
class MastersDialogOpener : public QObject {
    Q_OBJECT

public:
    using ScaleSource = std::function<double()>;
    using AnswerSink = std::function<void(std::optional<WorkflowMastersDialog::Answer>)>;

    MastersDialogOpener(QQmlEngine& engine, ScaleSource scale, QObject* parent = nullptr);
    ~MastersDialogOpener() override;

    void SetOwner(QQuickWindow* owner) { m_owner = owner; }
    // Shows the dialog; false (the open one brought to the front) while one is open, or when it could not be made.
    bool Ask(HandOffsPanel& handOffs, std::vector<std::unique_ptr<WorkflowMastersRow>> rows, AnswerSink answered);
    bool IsOpen() const { return m_window != nullptr; }
    QQuickWindow* Window() const { return m_window; }
    WorkflowMastersDialog* Model() const { return m_model; }

signals:
    void DialogShown();

private:
    void OnAnswered();

    QQmlEngine& m_engine;
    ScaleSource m_scale;
    QPointer<QQuickWindow> m_owner;
    QPointer<QQuickWindow> m_window;
    QPointer<WorkflowMastersDialog> m_model;
    AnswerSink m_answered;
};

} // namespace halvorn::app
