/*
 * Makes a close or quit with unsaved changes wait for the save-project dialog, and lets it go on
 * once the user has answered or the save has ended. HoldClosing and HoldQuit open the dialog
 * through Ask, OnAnswer and OnDismissed take its result, and a save that was started reports back
 * through ProjectSaveEnded. Flags carry the state between these calls; m_closeAnswered, once set,
 * is not cleared again, so later closes and quits pass.
 */
#include "window/EditorProjectActions.h"

#include "viewmodels/editor/EditorViewModel.h"

namespace halvorn::app {

EditorProjectActions::EditorProjectActions(EditorViewModel& model, QObject* parent) : QObject(parent), m_model(model) {
    connect(&m_model, &EditorViewModel::ProjectSaveEnded, this, [this](bool saved) {
        // Cleared before the signal, so a quit tried again from inside it can set the flag anew.
        if (std::exchange(m_quitAfterSave, false)) {
            // The quit is tried again: a save that failed leaves changes to ask about.
            emit QuitMayGoOn();
        }
        if (!std::exchange(m_closeAfterSave, false)) {
            return;
        }
        if (!saved) {
            // A failed save leaves the window open, the failure in its status line.
            KeepAfterQuit();
            return;
        }
        // Set before the signal, since a close made in answer to it comes back through
        // HoldClosing.
        m_closeAnswered = true;
        emit CloseAllowed();
    });
}

EditorProjectActions::~EditorProjectActions() = default;

void EditorProjectActions::Ask(bool closing) {
    m_asking = true;
    m_dialog = std::make_unique<SaveProjectDialogModel>(
        m_model.Saving()->HasProject() ? std::optional<QString>(m_model.Saving()->ProjectName()) : std::nullopt,
        m_model.Saving()->SuggestedProjectName(), closing, ProjectStore(m_model.ProjectsRoot()));
    emit DialogRequested(m_dialog.get());
}

void EditorProjectActions::OnSaveProject() {
    if (m_asking || !m_model.Idle()) {
        return;
    }
    if (m_model.Saving()->HasProject()) {
        m_model.SaveProjectAsync();
        return;
    }
    Ask(false);
}

bool EditorProjectActions::HoldClosing() {
    if (m_closeAnswered) {
        return false;
    }
    // A second close during the question or its save is held without opening another dialog.
    if (m_asking || m_closeAfterSave) {
        return true;
    }
    if (m_model.ClosingDecision(false) == QStringLiteral("close")) {
        return false;
    }
    Ask(true);
    return true;
}

bool EditorProjectActions::HoldQuit() {
    if (m_closeAnswered) {
        return false;
    }
    const QString decision = m_model.QuitDecision();
    if (decision == QStringLiteral("wait")) {
        m_quitAfterSave = true;
        return true;
    }
    if (!m_asking && decision == QStringLiteral("close")) {
        return false;
    }
    m_quitting = true;
    if (!m_asking) {
        Ask(true);
    }
    return true;
}

void EditorProjectActions::KeepAfterQuit() {
    if (std::exchange(m_quitting, false)) {
        emit QuitKept();
    }
}

void EditorProjectActions::OnAnswer(bool save, const QString& name) {
    if (!std::exchange(m_asking, false)) {
        return;
    }
    if (!save) {
        if (m_dialog->Closing()) {
            m_closeAnswered = true;
            emit CloseAllowed();
        }
        return;
    }
    const bool started = m_model.SaveProjectAsync(m_model.Saving()->HasProject() ? QString() : name);
    // Only a save that started from the closing form leads to a close. A quit that met the save
    // bar's own question is called off below, though the save itself runs.
    m_closeAfterSave = started && m_dialog->Closing();
    if (!m_closeAfterSave) {
        KeepAfterQuit();
    }
}

void EditorProjectActions::OnDismissed() {
    m_asking = false;
    if (m_dialog != nullptr && m_dialog->Closing()) {
        emit ClosingKept();
    }
    KeepAfterQuit();
}

} // namespace halvorn::app
