#pragma once

#include <QAbstractListModel>

namespace halvorn::app {

// The Qt side of BulkCollection: a list model with one role, "item", and a Count property. A change made while
// another change of the same model is being announced (from a handler of its signals) is refused.
class BulkListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count NOTIFY CountChanged)

public:
    static constexpr int ItemRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    virtual int Count() const = 0;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : Count(); }
    QHash<int, QByteArray> roleNames() const override { return {{ItemRole, "item"}}; }

signals:
    void CountChanged();

protected:
    // Marks a change as under way for its whole extent; throws when one already is.
    class ChangeScope {
    public:
        explicit ChangeScope(BulkListModel& model);
        ~ChangeScope() { m_model.m_changing = false; }
        ChangeScope(const ChangeScope&) = delete;
        ChangeScope& operator=(const ChangeScope&) = delete;

    private:
        BulkListModel& m_model;
    };

private:
    bool m_changing = false;
};

} // namespace halvorn::app
