#pragma once

#include "viewmodels/editor/EditorCardList.h"

#include <QObject>

namespace halvorn::app {

class EditorViewModel;

// The inspector as its tabs and cards bind them: the tab shown and which card of each tab is open. The editor holds
// them and remembers the open cards in the settings; this object gives them to the inspector and announces what the
// editor announced. UI thread only.
class EditorSidebar : public QObject {
    Q_OBJECT
    Q_PROPERTY(int InspectorTab READ InspectorTab WRITE SetInspectorTab NOTIFY InspectorTabChanged)
    Q_PROPERTY(bool IsLookTab READ IsLookTab NOTIFY IsLookTabChanged)
    Q_PROPERTY(bool IsToolsTab READ IsToolsTab NOTIFY IsToolsTabChanged)
    Q_PROPERTY(bool IsFrameTab READ IsFrameTab NOTIFY IsFrameTabChanged)
#define HALVORN_CARD_QPROPERTY(tab, key, name) Q_PROPERTY(bool name READ name NOTIFY name##Changed)
    HALVORN_EDITOR_CARDS(HALVORN_CARD_QPROPERTY)
#undef HALVORN_CARD_QPROPERTY

public:
    // Made by the editor, its parent.
    explicit EditorSidebar(EditorViewModel& editor);

    int InspectorTab() const;
    void SetInspectorTab(int tab);
    bool IsLookTab() const;
    bool IsToolsTab() const;
    bool IsFrameTab() const;
#define HALVORN_CARD_ACCESSOR(tab, key, name) bool name() const;
    HALVORN_EDITOR_CARDS(HALVORN_CARD_ACCESSOR)
#undef HALVORN_CARD_ACCESSOR

signals:
    void InspectorTabChanged();
    void IsLookTabChanged();
    void IsToolsTabChanged();
    void IsFrameTabChanged();
#define HALVORN_CARD_SIGNAL(tab, key, name) void name##Changed();
    HALVORN_EDITOR_CARDS(HALVORN_CARD_SIGNAL)
#undef HALVORN_CARD_SIGNAL

private:
    EditorViewModel& m_editor;
};

} // namespace halvorn::app
