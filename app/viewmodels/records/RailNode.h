#pragma once

#include <QBrush>
#include <QObject>
#include <QString>

#include <optional>
#include <unordered_set>
#include <vector>

namespace halvorn::app {

class FrameRow;
class SessionGroup;

enum class RailNodeKind { Folder = 0, NightGroup = 1, Session = 2, Target = 3, FilterGroup = 4 };

// One line of the rail: a folder, a night of one target, a session, a target or a filter of one target. Its key
// ("d:", "n:", "s:", "t:" or "f:" and what it stands for) stays the same across rebuilds for the same folders,
// targets, filters and nights, so the main view model carries folding and selection over by key. A node is made
// whole by the layouts and replaced, never changed, when the sessions change; only its folding is set later.
// Children are owned by their parent node. UI thread only.
class RailNode final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Key READ Key CONSTANT)
    Q_PROPERTY(QString Label READ Label CONSTANT)
    Q_PROPERTY(int Kind READ KindValue CONSTANT)
    Q_PROPERTY(bool IsFolder READ IsFolder CONSTANT)
    Q_PROPERTY(bool IsHeading READ IsHeading CONSTANT)
    Q_PROPERTY(bool IsExpanded READ IsExpanded WRITE SetIsExpanded NOTIFY IsExpandedChanged)
    Q_PROPERTY(QString Counts READ Counts NOTIFY CountsChanged)
    Q_PROPERTY(QBrush FilterBrush READ FilterBrush CONSTANT)
    Q_PROPERTY(bool HasFilterColour READ HasFilterColour CONSTANT)
    Q_PROPERTY(QString ProjectNote READ ProjectNote NOTIFY ProjectNoteChanged)
    Q_PROPERTY(bool HasProject READ HasProject NOTIFY ProjectNoteChanged)
    Q_PROPERTY(QString StackNote READ StackNote NOTIFY StackMarkChanged)
    Q_PROPERTY(bool HasStack READ HasStack NOTIFY StackMarkChanged)
    Q_PROPERTY(double StackOpacity READ StackOpacity NOTIFY StackMarkChanged)

public:
    // Frames, frames without error that are good, and rejected frames (with or without error).
    struct FrameCounts {
        int Frames = 0;
        int Good = 0;
        int Rejected = 0;
    };

    RailNode(RailNodeKind kind, QString key, QString label, std::vector<SessionGroup*> sessions);

    const QString& Key() const { return m_key; }
    const QString& Label() const { return m_label; }
    RailNodeKind Kind() const { return m_kind; }
    int KindValue() const { return static_cast<int>(m_kind); }
    bool IsFolder() const { return m_kind == RailNodeKind::Folder; }
    bool IsHeading() const { return m_kind == RailNodeKind::Folder || m_kind == RailNodeKind::Target; }
    bool IsLeaf() const { return m_children.empty(); }
    const std::vector<SessionGroup*>& Sessions() const { return m_sessions; }
    const std::vector<RailNode*>& Children() const { return m_children; }
    RailNode* ParentNode() const { return m_parentNode; }
    // The place among the parent's children (or among the top-level nodes).
    int Row() const { return m_row; }
    int Depth() const;
    bool IsExpanded() const { return m_expanded; }
    void SetIsExpanded(bool expanded);

    // Takes the children, in display order.
    void Adopt(std::vector<RailNode*> children);
    // Places a top-level node in the rail's list.
    void SetRow(int row) { m_row = row; }
    // The node, then each child's SelfAndDescendants, depth first.
    std::vector<RailNode*> SelfAndDescendants();
    // Whether the row's session is one of the node's.
    bool Contains(const FrameRow& row) const;
    // The rows of all sessions, in order.
    std::vector<FrameRow*> Frames() const;
    FrameCounts CountFrames() const;
    // "12 frames · 9 good · 3 rejected".
    QString Counts() const;
    // Announces Counts here and below, after a verdict pass.
    void RefreshCounts();
    // A session leaf's filter colour (transparent without one), given by the main view model before it shows the
    // node.
    const QBrush& FilterBrush() const { return m_filterBrush; }
    bool HasFilterColour() const { return m_filterBrush.style() != Qt::NoBrush && m_filterBrush.color().alpha() > 0; }
    void SetFilterBrush(const QBrush& brush) { m_filterBrush = brush; }
    // The projects already edited for a target node ("" for none).
    const QString& ProjectNote() const { return m_projectNote; }
    bool HasProject() const { return !m_projectNote.isEmpty(); }
    void SetProjectNote(const QString& note);
    // What the stored stacks of the node's sessions are ("" for none: no stack mark), and how strongly the mark
    // shows: 1 when the node is stacked through, less when only some of it is.
    const QString& StackNote() const { return m_stackNote; }
    bool HasStack() const { return !m_stackNote.isEmpty(); }
    double StackOpacity() const { return m_stackOpacity; }
    void SetStackMark(const QString& note, double opacity);

    // The three layouts of the rail, each a list of top-level nodes over the given sessions (in their order):
    // one leaf per session; the folder tree (folder chains without sessions of their own collapsed into one node,
    // a target's sessions of one night under a night node); targets, then filters, then nights.
    static std::vector<RailNode*> Flat(const std::vector<SessionGroup*>& sessions);
    static std::vector<RailNode*> Tree(const std::vector<SessionGroup*>& sessions);
    static std::vector<RailNode*> ByTarget(const std::vector<SessionGroup*>& sessions);
    static RailNode* Leaf(SessionGroup* session, const QString& label);
    // The folder of a session: the one folder its rows lie in, else the common root of their folders.
    static QString FolderOf(const SessionGroup& session);
    // The longest run of leading folder names ("/"-separated, compared exactly) the paths share; "/" when none.
    static QString CommonRoot(const std::vector<QString>& paths);
    // The first row's exposure: a number as "0.##" in the user's locale and "s", else the text as written.
    static QString Exposure(const SessionGroup& session);
    // The place of a filter in L, R, G, B, Ha, OIII, SII (0 to 6); 7 for any other.
    static int FilterOrder(const QString& filter);
    // Blanks collapsed, trimmed, upper-cased: the grouping key of targets and filters.
    static QString Normal(const QString& text);
    // The trimmed text that occurs most often, the ordinally smallest on a tie; "" when there are none.
    static QString MostCommon(const std::vector<QString>& texts);

signals:
    void IsExpandedChanged();
    void CountsChanged();
    void ProjectNoteChanged();
    void StackMarkChanged();

private:
    RailNodeKind m_kind;
    QString m_key;
    QString m_label;
    std::vector<SessionGroup*> m_sessions;
    std::vector<RailNode*> m_children;
    RailNode* m_parentNode = nullptr;
    int m_row = 0;
    bool m_expanded = false;
    QString m_projectNote;
    QString m_stackNote;
    double m_stackOpacity = 1.0;
    QBrush m_filterBrush{Qt::transparent};
    mutable std::optional<std::unordered_set<const SessionGroup*>> m_sessionSet;
};

} // namespace halvorn::app
