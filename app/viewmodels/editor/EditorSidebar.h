#pragma once

#include "viewmodels/editor/EditorCardList.h"
#include "viewmodels/editor/OpenCardsByTab.h"

#include <QObject>
#include <QString>

#include <string>

namespace halvorn::app {

class SettingsSaver;

// The inspector as its tabs and cards bind them: the tab shown and which card of each tab is open, the open cards
// read from the settings when the editor opens and written back at each toggle. UI thread only.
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
    // Made by the editor, its parent, with the settings that remember the open cards.
    EditorSidebar(SettingsSaver& saver, QObject* parent);

    int InspectorTab() const { return m_inspectorTab; }
    void SetInspectorTab(int tab);
    bool IsLookTab() const { return m_inspectorTab == 0; }
    bool IsToolsTab() const { return m_inspectorTab == 1; }
    bool IsFrameTab() const { return m_inspectorTab == 2; }
#define HALVORN_CARD_ACCESSOR(tab, key, name)                                                                          \
    bool name() const {                                                                                                \
        return m_cards.IsOpen(key);                                                                                    \
    }
    HALVORN_EDITOR_CARDS(HALVORN_CARD_ACCESSOR)
#undef HALVORN_CARD_ACCESSOR
    // Opens the card, or folds it when it is the open one, and remembers the open cards in the settings.
    Q_INVOKABLE void ToggleFold(const QString& card);
    static QString OpenPropertyOf(const QString& card);
    // The settings' text of the open cards, as the last toggle left it.
    std::string EditorFolded() const;

signals:
    void InspectorTabChanged();
    void IsLookTabChanged();
    void IsToolsTabChanged();
    void IsFrameTabChanged();
#define HALVORN_CARD_SIGNAL(tab, key, name) void name##Changed();
    HALVORN_EDITOR_CARDS(HALVORN_CARD_SIGNAL)
#undef HALVORN_CARD_SIGNAL

private:
    SettingsSaver& m_saver;
    int m_inspectorTab = 0;
    OpenCardsByTab m_cards;
};

} // namespace halvorn::app
