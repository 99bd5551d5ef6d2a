#include "viewmodels/editor/EditorSteps.h"

#include "viewmodels/editor/EditorViewModel.h"

namespace halvorn::app {

EditorSteps::EditorSteps(EditorViewModel& editor) : QObject(&editor), m_editor(editor) {
    connect(&editor, &EditorViewModel::HistoryChanged, this, &EditorSteps::HistoryChanged);
    connect(&editor, &EditorViewModel::CanUndoChanged, this, &EditorSteps::CanUndoChanged);
    connect(&editor, &EditorViewModel::CanRedoChanged, this, &EditorSteps::CanRedoChanged);
    connect(&editor, &EditorViewModel::UndoTipChanged, this, &EditorSteps::UndoTipChanged);
    connect(&editor, &EditorViewModel::RedoTipChanged, this, &EditorSteps::RedoTipChanged);
}

int EditorSteps::StepIndex() const {
    return m_editor.StepIndex();
}

int EditorSteps::OpeningIndex() const {
    return m_editor.OpeningIndex();
}

bool EditorSteps::CanUndo() const {
    return m_editor.CanUndo();
}

bool EditorSteps::CanRedo() const {
    return m_editor.CanRedo();
}

QString EditorSteps::UndoTip() const {
    return m_editor.UndoTip();
}

QString EditorSteps::RedoTip() const {
    return m_editor.RedoTip();
}

QVariantList EditorSteps::History() const {
    return m_editor.HistoryRows();
}

} // namespace halvorn::app
