/*
 * Serves a fixed list of menu items to a view through named roles and runs the one the user picks.
 * The view reads rows through data and passes the row number back to Trigger, which checks it,
 * emits closed and then runs the action. The items don't change after construction, so row numbers
 * stay valid for the model's lifetime.
 */
#include "viewmodels/menu/MenuModel.h"

#include <QVariantMap>

namespace halvorn::app {

QString MenuItem::KindName(Kind kind) {
    switch (kind) {
    case Kind::Entry:
        return QStringLiteral("entry");
    case Kind::Separator:
        return QStringLiteral("separator");
    case Kind::Heading:
        return QStringLiteral("heading");
    case Kind::Note:
        return QStringLiteral("note");
    }
    return {};
}

QString MenuItem::ToString() const {
    return QStringLiteral("MenuItem { Kind = %1, Text = %2, Hint = %3, Enabled = %4, Sides = %5 }")
        .arg(KindName(What), Text, Hint, Enabled ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(Sides.size());
}

MenuModel::MenuModel(std::vector<MenuItem> items, QObject* parent)
    : QAbstractListModel(parent), m_items(std::move(items)) {}

bool MenuModel::Trigger(int index, int side) {
    if (index < 0 || index >= Count()) {
        return false;
    }
    const MenuItem& item = m_items[static_cast<std::size_t>(index)];
    if (item.What != MenuItem::Kind::Entry || !item.Enabled) {
        return false;
    }
    std::function<void()> action;
    // Any negative side means the entry itself. With two side buttons, 0 and 1 run theirs, while 2
    // returns false before closed is emitted, so the menu stays open.
    if (side < 0) {
        action = item.Action;
    } else if (side < static_cast<int>(item.Sides.size())) {
        action = item.Sides[static_cast<std::size_t>(side)].Action;
    } else {
        return false;
    }
    // The action may drop the menu (a new one replaces it): it runs from a copy, after the menu said it is done.
    emit closed();
    // Neither item nor a member may be read from here on, since the model may already be deleted.
    // An entry without an action still closes the menu and returns true; calling an empty
    // std::function would throw.
    if (action) {
        action();
    }
    return true;
}

// The match is exact and case-sensitive, and the first of several equal texts wins.
int MenuModel::IndexOf(const QString& text) const {
    for (int i = 0; i < Count(); ++i) {
        const MenuItem& item = m_items[static_cast<std::size_t>(i)];
        if (item.What == MenuItem::Kind::Entry && item.Enabled && item.Text == text) {
            return i;
        }
    }
    return -1;
}

// A valid parent is a row of this flat list, and rows have no children.
int MenuModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

QVariant MenuModel::data(const QModelIndex& index, int role) const {
    // Also rejects rows out of range and indexes of another model, which keeps the subscript below
    // within m_items.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const MenuItem& item = m_items[static_cast<std::size_t>(index.row())];
    switch (role) {
    case KindRole:
        return MenuItem::KindName(item.What);
    case TextRole:
        return item.Text;
    case HintRole:
        return item.Hint;
    case ToolTipRole:
        return item.ToolTip;
    case EnabledRole:
        return item.Enabled;
    // The actions stay on this side; a button's position in the list is the side number Trigger
    // expects.
    case SidesRole: {
        QVariantList sides;
        for (const MenuItem::SideButton& side : item.Sides) {
            sides.push_back(QVariantMap{{QStringLiteral("Text"), side.Text}, {QStringLiteral("ToolTip"), side.ToolTip}});
        }
        return sides;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> MenuModel::roleNames() const {
    return {{KindRole, "kind"},       {TextRole, "text"},       {HintRole, "hint"},
            {ToolTipRole, "toolTip"}, {EnabledRole, "enabled"}, {SidesRole, "sides"}};
}

} // namespace halvorn::app
