#pragma once

#include "viewmodels/projects/SaveProjectDialogModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace halvorn::app {

class EditorViewModel;

// The editor window's projects: the save bar's project button and the question on closing with unsaved changes,
// both through the save-project dialog, which the window shows for each question it is handed. UI thread only.
class EditorProjectActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the editor window's controller")

public:
    explicit EditorProjectActions(EditorViewModel& model, QObject* parent = nullptr);
    ~EditorProjectActions() override;

    // Saves into the open project at once; without one, the dialog asks for a name first.
    Q_INVOKABLE void OnSaveProject();
    // The window is being closed by the user: true when the close must wait for the question, which is then
    // asked. A close after the question was answered, or with nothing to ask, goes ahead.
    Q_INVOKABLE bool HoldClosing();
    // The program is quitting: true when the quit must wait, for the question (asked now, in its closing form) or
    // for the project save that is running. QuitMayGoOn follows once the quit may be tried again; QuitKept when
    // the user keeps the editor (no answer, or a save that failed).
    bool HoldQuit();
    // The owner closes the editor: the window closes whatever is unsaved.
    void PassClosing() {
        m_closeAnswered = true;
    }
    // Whether the close waits for a project save the question started.
    bool ClosingAfterSave() const {
        return m_closeAfterSave;
    }

    // The dialog's answers: its save button (the typed name for a new project) or "Close without saving"; and no
    // answer (Cancel, Escape, the dialog closed).
    Q_INVOKABLE void OnAnswer(bool save, const QString& name);
    Q_INVOKABLE void OnDismissed();

    // The question being asked, or nullptr.
    SaveProjectDialogModel* Dialog() const {
        return m_asking ? m_dialog.get() : nullptr;
    }

signals:
    // Show this question over the editor window.
    void DialogRequested(halvorn::app::SaveProjectDialogModel* dialog);
    // The question is answered: the window closes itself now.
    void CloseAllowed();
    void QuitMayGoOn();
    void QuitKept();
    // The closing question was put away unanswered: the editor stays open.
    void ClosingKept();

private:
    void Ask(bool closing);
    // The user kept the editor open while the program was quitting: the quit is off.
    void KeepAfterQuit();

    EditorViewModel& m_model;
    // The last question stays until the next one, so the dialog still showing it never reads a deleted model.
    std::unique_ptr<SaveProjectDialogModel> m_dialog;
    bool m_asking = false;
    bool m_closeAnswered = false;
    bool m_closeAfterSave = false;
    // A quit waits for the question or for the project save under way.
    bool m_quitting = false;
    bool m_quitAfterSave = false;
};

} // namespace halvorn::app
