#include "viewmodels/editor/EditorSidebar.h"

#include "viewmodels/editor/EditorViewModel.h"

namespace halvorn::app {

EditorSidebar::EditorSidebar(EditorViewModel& editor) : QObject(&editor), m_editor(editor) {
    connect(&editor, &EditorViewModel::InspectorTabChanged, this, &EditorSidebar::InspectorTabChanged);
    connect(&editor, &EditorViewModel::IsLookTabChanged, this, &EditorSidebar::IsLookTabChanged);
    connect(&editor, &EditorViewModel::IsToolsTabChanged, this, &EditorSidebar::IsToolsTabChanged);
    connect(&editor, &EditorViewModel::IsFrameTabChanged, this, &EditorSidebar::IsFrameTabChanged);
#define HALVORN_CARD_RELAY(tab, key, name)                                                                             \
    connect(&editor, &EditorViewModel::name##Changed, this, &EditorSidebar::name##Changed);
    HALVORN_EDITOR_CARDS(HALVORN_CARD_RELAY)
#undef HALVORN_CARD_RELAY
}

int EditorSidebar::InspectorTab() const {
    return m_editor.InspectorTab();
}

void EditorSidebar::SetInspectorTab(int tab) {
    m_editor.SetInspectorTab(tab);
}

bool EditorSidebar::IsLookTab() const {
    return m_editor.IsLookTab();
}

bool EditorSidebar::IsToolsTab() const {
    return m_editor.IsToolsTab();
}

bool EditorSidebar::IsFrameTab() const {
    return m_editor.IsFrameTab();
}

#define HALVORN_CARD_FORWARD(tab, key, name)                                                                           \
    bool EditorSidebar::name() const {                                                                               \
        return m_editor.name();                                                                                        \
    }
HALVORN_EDITOR_CARDS(HALVORN_CARD_FORWARD)
#undef HALVORN_CARD_FORWARD

} // namespace halvorn::app
