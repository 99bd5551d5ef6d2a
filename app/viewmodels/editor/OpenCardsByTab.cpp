/*
 * Keeps at most one open card for each tab in m_open, whose slots run parallel to Tabs.
 * FromSetting fills the slots from the defaults and then from the settings text, Toggle changes
 * them, and ToSetting writes them in the form FromSetting reads. The card table behind All decides
 * which card belongs to which tab.
 */
#include "viewmodels/editor/OpenCardsByTab.h"

#include "catalog/TargetText.h"
#include "viewmodels/editor/EditorCardList.h"

#include <algorithm>

namespace halvorn::app {

namespace {

// In the order of Tabs: "look" starts with "stretch", "tools" with "gradient" and "frame" with
// "title".
constexpr std::string_view DefaultOpen[] = {"stretch", "gradient", "title"};
constexpr std::string_view FallbackProperty = "AnnotationsOpen";

std::optional<std::size_t> TabIndex(std::string_view tab) {
    const auto found = std::find(OpenCardsByTab::Tabs.begin(), OpenCardsByTab::Tabs.end(), tab);
    if (found == OpenCardsByTab::Tabs.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - OpenCardsByTab::Tabs.begin());
}

bool TabHas(std::string_view tab, std::string_view card) {
    const auto& all = OpenCardsByTab::All();
    return std::any_of(all.begin(), all.end(), [&](const auto& c) { return c.Tab == tab && c.Key == card; });
}

} // namespace

const std::array<OpenCardsByTab::Card, 13>& OpenCardsByTab::All() {
#define HALVORN_CARD_ENTRY(tab, key, property) Card{tab, key, #property},
    // The list macro expands the entry macro once for each card, and #property turns the
    // property's name into text. The array size has to follow the list: extra entries don't
    // compile, and too few would leave blank cards at the end.
    static constexpr std::array<Card, 13> cards{HALVORN_EDITOR_CARDS(HALVORN_CARD_ENTRY)};
#undef HALVORN_CARD_ENTRY
    return cards;
}

OpenCardsByTab OpenCardsByTab::FromSetting(std::string_view setting) {
    OpenCardsByTab cards;
    for (std::size_t i = 0; i < Tabs.size(); ++i) {
        cards.m_open[i] = std::string(DefaultOpen[i]);
    }
    std::size_t from = 0;
    // The end is clamped to the setting's size, so the last entry needs no comma after it. For
    // "look=curves,tools=" the entries end at 11 and 18; from then becomes 19, past the size, and
    // the loop stops.
    while (from <= setting.size()) {
        const std::size_t end = std::min(setting.find(',', from), setting.size());
        const std::string_view entry = TargetText::Trim(setting.substr(from, end - from));
        from = end + 1;
        if (entry.empty() || std::count(entry.begin(), entry.end(), '=') != 1) {
            continue;
        }
        const std::size_t equals = entry.find('=');
        const std::string_view tab = entry.substr(0, equals);
        const std::string_view card = entry.substr(equals + 1);
        const auto index = TabIndex(tab);
        if (!index) {
            continue;
        }
        // An entry "tools=" names no card of the tab, so it clears the default and the tab stays
        // folded.
        cards.m_open[*index] = TabHas(tab, card) ? std::optional<std::string>(std::string(card)) : std::nullopt;
    }
    return cards;
}

std::vector<std::string_view> OpenCardsByTab::Toggle(std::string_view card) {
    std::vector<std::string_view> changed;
    for (std::size_t i = 0; i < Tabs.size(); ++i) {
        if (!TabHas(Tabs[i], card)) {
            continue;
        }
        // Opening a card overwrites the one open in that tab, which keeps it to one a tab.
        m_open[i] = m_open[i] == card ? std::nullopt : std::optional<std::string>(std::string(card));
        // These views point into the static Tabs, so they stay valid after the call.
        changed.push_back(Tabs[i]);
    }
    return changed;
}

bool OpenCardsByTab::IsOpen(std::string_view card) const {
    return std::any_of(m_open.begin(), m_open.end(), [&](const auto& open) { return open == card; });
}

std::optional<std::string> OpenCardsByTab::OpenOf(std::string_view tab) const {
    const auto index = TabIndex(tab);
    return index ? m_open[*index] : std::nullopt;
}

std::string OpenCardsByTab::ToSetting() const {
    std::string text;
    for (std::size_t i = 0; i < Tabs.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        // A folded tab is still written, as "tools=", because leaving it out would bring its
        // default card back at the next read.
        text += std::string(Tabs[i]) + "=" + m_open[i].value_or("");
    }
    return text;
}

std::string_view OpenCardsByTab::OpenPropertyOf(std::string_view card) {
    // A key listed under several tabs gives the property of its first entry.
    for (const Card& c : All()) {
        if (c.Key == card) {
            return c.Property;
        }
    }
    return FallbackProperty;
}

} // namespace halvorn::app
