#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app {

// Which card of each inspector tab is open (at most one a tab), read from and written to the settings' text of
// entries "tab=card" joined by ",".
class OpenCardsByTab {
public:
    struct Card {
        std::string_view Tab;
        std::string_view Key;
        std::string_view Property; // the model's property that says the card is open
    };
    static constexpr std::array<std::string_view, 3> Tabs{"look", "tools", "frame"};
    // Every card, tab by tab in order.
    static const std::array<Card, 13>& All();

    // Starts from "stretch", "gradient" and "title" open and applies the setting's entries: an entry that is not
    // exactly "tab=card" with a known tab (exact case) is skipped; a card not of its tab folds the tab; later
    // entries win.
    static OpenCardsByTab FromSetting(std::string_view setting);

    // Opens the card, or folds it when it is the open one, in every tab that has it; the tabs changed.
    std::vector<std::string_view> Toggle(std::string_view card);

    bool IsOpen(std::string_view card) const;
    std::optional<std::string> OpenOf(std::string_view tab) const;
    // "look=curves,tools=,frame=title".
    std::string ToSetting() const;

    // The property of a card; any other key (and none) gives "AnnotationsOpen".
    static std::string_view OpenPropertyOf(std::string_view card);

private:
    std::array<std::optional<std::string>, 3> m_open{};
};

} // namespace halvorn::app
