/*
 * Serves a tree of RailNode objects to Qt views, with the node's pointer stored in each model
 * index. Moving down the tree uses Children(), moving up uses ParentNode() and the row the node
 * itself remembers, so a node's Row() must equal its place among its siblings. The model owns the
 * top-level nodes; ReplaceAll swaps the whole tree and links each node's folding to dataChanged.
 */
#include "viewmodels/rail/RailModel.h"

#include "viewmodels/records/RailNode.h"

namespace halvorn::app {
namespace {

RailNode* NodeAt(const QModelIndex& index) {
    return static_cast<RailNode*>(index.internalPointer());
}

} // namespace

RailModel::~RailModel() {
    for (RailNode* node : m_nodes) {
        delete node;
    }
}

std::vector<RailNode*> RailModel::AllNodes() const {
    std::vector<RailNode*> all;
    for (RailNode* node : m_nodes) {
        auto below = node->SelfAndDescendants();
        all.insert(all.end(), below.begin(), below.end());
    }
    return all;
}

std::vector<RailNode*> RailModel::ShownNodes() const {
    std::vector<RailNode*> shown;
    // The lambda receives itself as an argument because it cannot name itself. A folded node is
    // listed but its children are skipped, even those that are unfolded themselves.
    const auto add = [&shown](const auto& self, RailNode* node) -> void {
        shown.push_back(node);
        if (node->IsExpanded()) {
            for (RailNode* child : node->Children()) {
                self(self, child);
            }
        }
    };
    for (RailNode* node : m_nodes) {
        add(add, node);
    }
    return shown;
}

// Takes ownership of the given nodes. None of them may belong to the present tree, because
// everything in that tree is scheduled for deletion below.
void RailModel::ReplaceAll(std::vector<RailNode*> nodes) {
    beginResetModel();
    std::vector<RailNode*> old = std::exchange(m_nodes, std::move(nodes));
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        // Only top-level rows are numbered here; the nodes further down must arrive with their
        // rows set. This happens before the reset ends, as views may ask for indexes right then.
        m_nodes[i]->setParent(this);
        m_nodes[i]->SetRow(static_cast<int>(i));
    }
    endResetModel();
    for (RailNode* node : AllNodes()) {
        connect(node, &RailNode::IsExpandedChanged, this, [this, node] {
            const QModelIndex at = IndexOf(node);
            emit dataChanged(at, at, {IsExpandedRole});
        });
    }
    for (RailNode* node : old) {
        for (RailNode* gone : node->SelfAndDescendants()) {
            // An old node lives on until the event loop deletes it. Without this disconnect, a
            // folding change in the meantime would announce an index for a node that has left the
            // tree.
            gone->disconnect(this);
        }
        node->setParent(nullptr);
        node->deleteLater();
    }
    emit CountChanged();
}

// A null node gives the invalid index, which Qt reads as the root. parent() relies on this for
// nodes without a parent node.
QModelIndex RailModel::IndexOf(RailNode* node) const {
    return node == nullptr ? QModelIndex() : createIndex(node->Row(), 0, node);
}

QModelIndex RailModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) {
        return {};
    }
    const std::vector<RailNode*>& siblings = parent.isValid() ? NodeAt(parent)->Children() : m_nodes;
    if (row >= static_cast<int>(siblings.size())) {
        return {};
    }
    return createIndex(row, 0, siblings[static_cast<std::size_t>(row)]);
}

QModelIndex RailModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) {
        return {};
    }
    return IndexOf(NodeAt(child)->ParentNode());
}

int RailModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only column 0 has children. The invalid root index has column -1 and
    // passes.
    if (parent.column() > 0) {
        return 0;
    }
    return static_cast<int>(parent.isValid() ? NodeAt(parent)->Children().size() : m_nodes.size());
}

int RailModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant RailModel::data(const QModelIndex& index, int role) const {
    // An index of another model is refused here, before its internal pointer is taken for a
    // RailNode.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    RailNode* node = NodeAt(index);
    switch (role) {
    case Qt::DisplayRole:
        return node->Label();
    case NodeRole:
        return QVariant::fromValue(node);
    case KeyRole:
        return node->Key();
    case IsExpandedRole:
        return node->IsExpanded();
    case DepthRole:
        return node->Depth();
    default:
        return {};
    }
}

QHash<int, QByteArray> RailModel::roleNames() const {
    return {{Qt::DisplayRole, "display"},
            {NodeRole, "node"},
            {KeyRole, "key"},
            {IsExpandedRole, "isExpanded"},
            {DepthRole, "depth"}};
}

} // namespace halvorn::app
