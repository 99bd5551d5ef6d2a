#pragma once

#include "viewmodels/menu/MenuModel.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace halvorn::app {

// How an entry looks besides its text: a hint at the right (a count, a key), a tooltip (for a disabled entry: why).
struct MenuEntryLook {
    QString Hint{};
    QString ToolTip{};
    bool Enabled = true;
};

// Builds one menu, item by item, in the order shown: entries (with a hint at the right, a tooltip, disabled with
// the reason as tooltip), entries with side buttons on their row, muted headings and notes, and separators. Take
// tidies the separators and hands the model over; the builder is then empty again.
class MenuBuilder {
public:
    using EntryLook = MenuEntryLook;

    MenuBuilder& Entry(const QString& text, std::function<void()> action, EntryLook look = {});
    MenuBuilder& Row(const QString& text, std::function<void()> action, std::vector<MenuItem::SideButton> sides,
                     EntryLook look = {});
    MenuBuilder& Heading(const QString& text);
    MenuBuilder& Note(const QString& text);
    MenuBuilder& Separator();

    // The items so far, separators tidied.
    std::vector<MenuItem> TakeItems();
    // The menu, owned by the parent.
    MenuModel* Take(QObject* parent);

    // Drops every separator at the start or the end and every one that follows another, in place.
    static void TidySeparators(std::vector<MenuItem>& items);

private:
    std::vector<MenuItem> m_items;
};

} // namespace halvorn::app
