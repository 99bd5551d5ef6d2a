/*
 * Collects menu items in call order and hands them over as a plain vector or wrapped in a
 * MenuModel. The adding methods append one item and return the builder, so calls chain. Callers
 * may put a separator around any optional section without checking its neighbours, because
 * TakeItems tidies them before the items leave.
 */
#include "viewmodels/menu/MenuBuilder.h"

namespace halvorn::app {

MenuBuilder& MenuBuilder::Entry(const QString& text, std::function<void()> action, EntryLook look) {
    return Row(text, std::move(action), {}, std::move(look));
}

MenuBuilder& MenuBuilder::Row(const QString& text, std::function<void()> action,
                              std::vector<MenuItem::SideButton> sides, EntryLook look) {
    m_items.push_back({.What = MenuItem::Kind::Entry,
                       .Text = text,
                       .Hint = std::move(look.Hint),
                       .ToolTip = std::move(look.ToolTip),
                       .Enabled = look.Enabled,
                       .Action = std::move(action),
                       .Sides = std::move(sides)});
    return *this;
}

MenuBuilder& MenuBuilder::Heading(const QString& text) {
    m_items.push_back({.What = MenuItem::Kind::Heading, .Text = text});
    return *this;
}

MenuBuilder& MenuBuilder::Note(const QString& text) {
    m_items.push_back({.What = MenuItem::Kind::Note, .Text = text});
    return *this;
}

MenuBuilder& MenuBuilder::Separator() {
    m_items.push_back({.What = MenuItem::Kind::Separator});
    return *this;
}

std::vector<MenuItem> MenuBuilder::TakeItems() {
    std::vector<MenuItem> items = std::move(m_items);
    // A moved-from vector is valid but its content is unspecified, so the clear is what guarantees
    // an empty builder for the next menu.
    m_items.clear();
    TidySeparators(items);
    return items;
}

MenuModel* MenuBuilder::Take(QObject* parent) {
    return new MenuModel(TakeItems(), parent);
}

// From the end down, so each removal leaves the items still to be looked at where they were.
void MenuBuilder::TidySeparators(std::vector<MenuItem>& items) {
    const auto isSeparator = [&items](std::size_t i) { return items[i].What == MenuItem::Kind::Separator; };
    for (std::size_t i = items.size(); i-- > 0;) {
        if (i >= items.size() || !isSeparator(i)) {
            continue;
        }
        // The first separator of a run survives. Separator, A, Separator, Separator, B, Separator
        // loses indices 5, 3 and 0 and ends as A, Separator, B. A run at the end goes entirely, as
        // each removal makes the one before it the last.
        if (i == 0 || i == items.size() - 1 || isSeparator(i - 1)) {
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

} // namespace halvorn::app
