/*
 * Keeps the inspector's tab and its folding cards. Choosing another tab announces the properties
 * that depend on it; folding a card updates the card state, announces the cards of the tabs
 * concerned, then writes the state to the settings and requests a save.
 */
#include "viewmodels/editor/EditorViewModel.h"

#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/common/SettingsSaver.h"

namespace halvorn::app {

std::span<const EditorViewModel::Announcement> EditorViewModel::InspectorTabAnnounces() {
    // Static, so the returned span stays valid after the call.
    static constexpr Announcement list[] = {&EditorViewModel::IsLookTabChanged, &EditorViewModel::IsToolsTabChanged,
                                            &EditorViewModel::IsFrameTabChanged, &EditorViewModel::ShowLayerBarChanged};
    return list;
}

void EditorViewModel::SetInspectorTab(int tab) {
    if (!Assign(m_inspectorTab, tab)) {
        return;
    }
    emit InspectorTabChanged();
    Announce(InspectorTabAnnounces());
}

OpenCardsByTab EditorViewModel::OpenCardsRemembered() const {
    return OpenCardsByTab::FromSetting(m_services.Saver.Settings().EditorFolded);
}

std::string EditorViewModel::EditorFolded() const {
    return m_services.Saver.Settings().EditorFolded;
}

QString EditorViewModel::OpenPropertyOf(const QString& card) {
    return QString::fromUtf8(OpenCardsByTab::OpenPropertyOf(card.toStdString()));
}

void EditorViewModel::ToggleFold(const QString& card) {
    const std::string key = card.toStdString();
    // The list expands to one comparison per card, so a returned tab announces all its cards, not
    // just the toggled one: "look" emits five signals, from StretchOpenChanged to
    // ByColorOpenChanged.
    for (const std::string_view tab : m_cards.Toggle(key)) {
#define HALVORN_CARD_ANNOUNCE(cardTab, cardKey, name)                                                                  \
    if (tab == cardTab) {                                                                                              \
        emit name##Changed();                                                                                          \
    }
        HALVORN_EDITOR_CARDS(HALVORN_CARD_ANNOUNCE)
#undef HALVORN_CARD_ANNOUNCE
    }
    m_services.Saver.Settings().EditorFolded = m_cards.ToSetting();
    m_services.Saver.Request();
}

} // namespace halvorn::app
