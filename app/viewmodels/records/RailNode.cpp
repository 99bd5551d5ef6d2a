/*
 * Keeps the rail's tree links and derives counts and membership from the sessions behind each
 * node. Setters signal only on a real change, while counts are worked out at each read and need
 * RefreshCounts to announce them.
 */
#include "viewmodels/records/RailNode.h"

#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/records/SessionGroup.h"

namespace halvorn::app {

// The node points to its sessions without owning them, so they must outlive it.
RailNode::RailNode(RailNodeKind kind, QString key, QString label, std::vector<SessionGroup*> sessions)
    : m_kind(kind), m_key(std::move(key)), m_label(std::move(label)), m_sessions(std::move(sessions)) {}

// Counts the ancestors: 0 for a top-level node, 2 for a leaf under a filter under a target.
int RailNode::Depth() const {
    int depth = 0;
    for (const RailNode* up = m_parentNode; up != nullptr; up = up->m_parentNode) {
        ++depth;
    }
    return depth;
}

void RailNode::SetIsExpanded(bool expanded) {
    if (Assign(m_expanded, expanded)) {
        emit IsExpandedChanged();
    }
}

void RailNode::SetProjectNote(const QString& note) {
    if (Assign(m_projectNote, note)) {
        emit ProjectNoteChanged();
    }
}

void RailNode::SetStackMark(const QString& note, double opacity) {
    // Both values are assigned before the test; joining the calls with || would skip the opacity
    // whenever the note changed.
    const bool noteChanged = Assign(m_stackNote, note);
    const bool opacityChanged = Assign(m_stackOpacity, opacity);
    if (noteChanged || opacityChanged) {
        emit StackMarkChanged();
    }
}

void RailNode::Adopt(std::vector<RailNode*> children) {
    m_children = std::move(children);
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        // The Qt parent gives ownership, m_parentNode serves Depth and ParentNode, and m_row must
        // match the index in m_children.
        m_children[i]->setParent(this);
        m_children[i]->m_parentNode = this;
        m_children[i]->m_row = static_cast<int>(i);
    }
}

std::vector<RailNode*> RailNode::SelfAndDescendants() {
    std::vector<RailNode*> nodes{this};
    for (RailNode* child : m_children) {
        auto below = child->SelfAndDescendants();
        nodes.insert(nodes.end(), below.begin(), below.end());
    }
    return nodes;
}

bool RailNode::Contains(const FrameRow& row) const {
    if (row.Session() == nullptr) {
        return false;
    }
    // Built at the first question and kept, which holds because m_sessions is not changed after
    // construction.
    if (!m_sessionSet) {
        m_sessionSet.emplace(m_sessions.begin(), m_sessions.end());
    }
    return m_sessionSet->contains(row.Session());
}

std::vector<FrameRow*> RailNode::Frames() const {
    std::vector<FrameRow*> rows;
    for (const SessionGroup* session : m_sessions) {
        rows.insert(rows.end(), session->Frames().begin(), session->Frames().end());
    }
    return rows;
}

RailNode::FrameCounts RailNode::CountFrames() const {
    FrameCounts counts;
    for (const SessionGroup* session : m_sessions) {
        for (const FrameRow* row : session->Frames()) {
            const auto& result = row->Result();
            ++counts.Frames;
            // A good verdict with an error counts in neither Good nor Rejected, so the two can add
            // up to less than Frames.
            counts.Good += !result.Error && result.Verdict == "good" ? 1 : 0;
            counts.Rejected += result.Verdict == "bad" ? 1 : 0;
        }
    }
    return counts;
}

QString RailNode::Counts() const {
    const FrameCounts counts = CountFrames();
    return QString::number(counts.Frames) + (counts.Frames == 1 ? " frame" : " frames") + " · " +
           QString::number(counts.Good) + " good · " + QString::number(counts.Rejected) + " rejected";
}

// Reaches this node and those below, not its ancestors, so start at the topmost node whose counts
// changed.
void RailNode::RefreshCounts() {
    emit CountsChanged();
    for (RailNode* child : m_children) {
        child->RefreshCounts();
    }
}

} // namespace halvorn::app
