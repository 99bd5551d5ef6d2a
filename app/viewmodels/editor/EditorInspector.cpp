/*
 * Passes the editor's inspector state through to whoever binds to this object: reads and the tab
 * write go straight to the editor, with no value kept here, and the editor's change signals are
 * sent on under the same names. The cards' part of both directions is generated from one macro
 * list.
 */
#include "viewmodels/editor/EditorInspector.h"

#include "viewmodels/editor/EditorViewModel.h"

namespace halvorn::app {

// The editor is both the referenced source and the QObject parent, so it owns this object and
// deletes it.
EditorInspector::EditorInspector(EditorViewModel& editor) : QObject(&editor), m_editor(editor) {
    connect(&editor, &EditorViewModel::InspectorTabChanged, this, &EditorInspector::InspectorTabChanged);
    connect(&editor, &EditorViewModel::IsLookTabChanged, this, &EditorInspector::IsLookTabChanged);
    connect(&editor, &EditorViewModel::IsToolsTabChanged, this, &EditorInspector::IsToolsTabChanged);
    connect(&editor, &EditorViewModel::IsFrameTabChanged, this, &EditorInspector::IsFrameTabChanged);
#define HALVORN_CARD_RELAY(tab, key, name)                                                                             \
    connect(&editor, &EditorViewModel::name##Changed, this, &EditorInspector::name##Changed);
    HALVORN_EDITOR_CARDS(HALVORN_CARD_RELAY)
#undef HALVORN_CARD_RELAY
}

int EditorInspector::InspectorTab() const {
    return m_editor.InspectorTab();
}

// Emits nothing itself; listeners hear of a change when the editor's own signal comes back through
// the constructor's connections.
void EditorInspector::SetInspectorTab(int tab) {
    m_editor.SetInspectorTab(tab);
}

bool EditorInspector::IsLookTab() const {
    return m_editor.IsLookTab();
}

bool EditorInspector::IsToolsTab() const {
    return m_editor.IsToolsTab();
}

bool EditorInspector::IsFrameTab() const {
    return m_editor.IsFrameTab();
}

#define HALVORN_CARD_FORWARD(tab, key, name)                                                                           \
    bool EditorInspector::name() const {                                                                               \
        return m_editor.name();                                                                                        \
    }
HALVORN_EDITOR_CARDS(HALVORN_CARD_FORWARD)
#undef HALVORN_CARD_FORWARD

} // namespace halvorn::app
