#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

namespace halvorn::app {

// One item of a menu: an entry (label, optional hint at the right, tooltip, enabled, its action and side buttons),
// a muted heading, a muted wrapping note, or a separator.
struct MenuItem {
    enum class Kind { Entry, Separator, Heading, Note };
    // A small button at the right of an entry's row, with its own action.
    struct SideButton {
        QString Text;
        QString ToolTip{};
        std::function<void()> Action{};
    };

    Kind What = Kind::Entry;
    QString Text{};
    QString Hint{};
    QString ToolTip{};
    bool Enabled = true;
    std::function<void()> Action{};
    std::vector<SideButton> Sides{};

    static QString KindName(Kind kind);
    QString ToString() const;
};

// A menu built for one showing (MenuBuilder makes it), as a list model for the one pop-up that draws every menu.
// Triggering an entry first says the menu is done (closed), then runs the action, so an action that opens another
// menu or a window never finds this one open. A disabled entry does nothing. UI thread only.
class MenuModel final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count CONSTANT)

public:
    enum Role { KindRole = Qt::UserRole + 1, TextRole, HintRole, ToolTipRole, EnabledRole, SidesRole };

    explicit MenuModel(std::vector<MenuItem> items, QObject* parent = nullptr);

    const std::vector<MenuItem>& Items() const { return m_items; }
    int Count() const { return static_cast<int>(m_items.size()); }
    // Runs the entry at the index (side: one of its side buttons, -1 the entry itself); whether something ran.
    Q_INVOKABLE bool Trigger(int index, int side = -1);
    // The index of the enabled entry with this text, or -1.
    Q_INVOKABLE int IndexOf(const QString& text) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void closed(); // lower case: QML names its handler onClosed

private:
    std::vector<MenuItem> m_items;
};

} // namespace halvorn::app
