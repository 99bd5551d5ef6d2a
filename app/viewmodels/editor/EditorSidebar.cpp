/*
 * Keeps the inspector's tab and its open cards, tells the bindings what changed, and stores the
 * cards' state in the settings at each toggle.
 */
#include "viewmodels/editor/EditorSidebar.h"

#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/common/SettingsSaver.h"

namespace halvorn::app {

EditorSidebar::EditorSidebar(SettingsSaver& saver, QObject* parent)
    : QObject(parent), m_saver(saver), m_cards(OpenCardsByTab::FromSetting(saver.Settings().EditorFolded)) {}

void EditorSidebar::SetInspectorTab(int tab) {
    if (!Assign(m_inspectorTab, tab)) {
        return;
    }
    // The three flags are derived from the tab number, so their bindings must be told along with
    // it.
    emit InspectorTabChanged();
    emit IsLookTabChanged();
    emit IsToolsTabChanged();
    emit IsFrameTabChanged();
}

std::string EditorSidebar::EditorFolded() const {
    return m_saver.Settings().EditorFolded;
}

QString EditorSidebar::OpenPropertyOf(const QString& card) {
    return QString::fromUtf8(OpenCardsByTab::OpenPropertyOf(card.toStdString()));
}

void EditorSidebar::ToggleFold(const QString& card) {
    const std::string key = card.toStdString();
    // Toggle gives back the tabs it affected. The macro expands to one test for each card and
    // announces all cards of such a tab, because opening one card can fold another.
    for (const std::string_view tab : m_cards.Toggle(key)) {
#define HALVORN_CARD_ANNOUNCE(cardTab, cardKey, name)                                                                  \
    if (tab == cardTab) {                                                                                              \
        emit name##Changed();                                                                                          \
    }
        HALVORN_EDITOR_CARDS(HALVORN_CARD_ANNOUNCE)
#undef HALVORN_CARD_ANNOUNCE
    }
    // The settings must hold the new text before the save is requested.
    m_saver.Settings().EditorFolded = m_cards.ToSetting();
    m_saver.Request();
}

} // namespace halvorn::app
