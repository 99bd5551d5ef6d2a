#include "viewmodels/editor/EditorSaveState.h"

#include "viewmodels/editor/EditorViewModel.h"

namespace halvorn::app {

EditorSaveState::EditorSaveState(EditorViewModel& editor) : QObject(&editor), m_editor(editor) {
    connect(&editor, &EditorViewModel::HasStarsChanged, this, &EditorSaveState::HasStarsChanged);
    connect(&editor, &EditorViewModel::ProjectChanged, this, &EditorSaveState::ProjectChanged);
    connect(&editor, &EditorViewModel::HasUnsavedChangesChanged, this, &EditorSaveState::HasUnsavedChangesChanged);
}

QString EditorSaveState::LayersFileName() const {
    return m_editor.LayersFileName();
}

QStringList EditorSaveState::StackFiles() const {
    return m_editor.StackFiles();
}

bool EditorSaveState::HasStackFiles() const {
    return m_editor.HasStackFiles();
}

QString EditorSaveState::SaveStacksText() const {
    return m_editor.SaveStacksText();
}

QString EditorSaveState::ProjectFolder() const {
    return m_editor.ProjectFolderText();
}

QString EditorSaveState::ProjectName() const {
    return m_editor.ProjectName();
}

bool EditorSaveState::HasProject() const {
    return m_editor.HasProject();
}

QString EditorSaveState::SaveProjectText() const {
    return m_editor.SaveProjectText();
}

QString EditorSaveState::SaveProjectTip() const {
    return m_editor.SaveProjectTip();
}

QString EditorSaveState::ProjectLine() const {
    return m_editor.ProjectLine();
}

bool EditorSaveState::HasUnsavedChanges() const {
    return m_editor.HasUnsavedChanges();
}

QString EditorSaveState::SuggestedProjectName() const {
    return m_editor.SuggestedProjectName();
}

} // namespace halvorn::app
