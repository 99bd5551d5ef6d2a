#pragma once

#include <QAbstractItemModel>

#include <vector>

namespace halvorn::app {

class RailNode;

// The rail as a tree model: its top-level nodes and, below each, the node's children. The whole tree is replaced
// at once (one reset); the old nodes are deleted once the event loop is back, so a view still holding one never
// reads freed memory. UI thread only.
class RailModel final : public QAbstractItemModel {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count NOTIFY CountChanged)

public:
    enum Role { NodeRole = Qt::UserRole + 1, KeyRole, IsExpandedRole, DepthRole };

    explicit RailModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}
    ~RailModel() override;

    const std::vector<RailNode*>& TopLevel() const { return m_nodes; }
    int Count() const { return static_cast<int>(m_nodes.size()); }
    // Every node, each before its descendants, in display order.
    std::vector<RailNode*> AllNodes() const;
    // The nodes the tree shows, in its order: every node whose parents are all unfolded (the tree's lines).
    std::vector<RailNode*> ShownNodes() const;
    void ReplaceAll(std::vector<RailNode*> nodes);
    QModelIndex IndexOf(RailNode* node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void CountChanged();

private:
    std::vector<RailNode*> m_nodes;
};

} // namespace halvorn::app
