// The three layouts of the rail: flat, the folder tree and the tree by target.
#include "viewmodels/records/RailNode.h"

#include "common/InvariantNumber.h"
#include "viewmodels/common/FolderPaths.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/records/SessionGroup.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace halvorn::app {
namespace {

// Parts the two texts in "n:" and "f:" keys. Without it, target "A" with filter "BC" and target
// "AB" with filter "C" would share one key.
constexpr QChar Unit(0x1f);

// Names shown to people: the user's locale, case ignored, the exact text breaking ties.
class PeopleOrder {
public:
    PeopleOrder() { m_collator.setCaseSensitivity(Qt::CaseInsensitive); }
    // Gives 0 only for identical texts, so names that differ just in case still have a fixed
    // order, which the sorts here rely on.
    int Compare(const QString& a, const QString& b) const {
        const int order = m_collator.compare(a, b);
        return order != 0 ? order : a.compare(b);
    }

private:
    QCollator m_collator{QLocale()};
};

// Empty parts leave no stray separator: "M31" and "" give "M31", and nothing but empty parts gives
// an empty text.
QString JoinNonEmpty(std::initializer_list<QString> parts) {
    QStringList kept;
    for (const QString& part : parts) {
        if (!part.isEmpty()) {
            kept.push_back(part);
        }
    }
    return kept.join(" · ");
}

// A folder of the tree while it is built: its sub-folders by name, and the sessions that lie right in it.
struct Dir {
    QString Name;
    std::vector<std::unique_ptr<Dir>> Children;
    std::vector<SessionGroup*> Sessions;

    // Finds the sub-folder or adds it. Names compare exactly, so "M31" and "m31" become two
    // folders. The result stays owned by this Dir.
    Dir* Child(const QString& name) {
        for (auto& child : Children) {
            if (child->Name == name) {
                return child.get();
            }
        }
        Children.push_back(std::make_unique<Dir>());
        Children.back()->Name = name;
        return Children.back().get();
    }

    // Appends without clearing: the folder's own sessions first, then those of each sub-folder in
    // the present order of Children.
    void AllSessions(std::vector<SessionGroup*>& into) const {
        into.insert(into.end(), Sessions.begin(), Sessions.end());
        for (const auto& child : Children) {
            child->AllSessions(into);
        }
    }

    // Has to run before NodesIn, which takes the children in the order it finds them.
    void SortChildren(const PeopleOrder& order) {
        std::sort(Children.begin(), Children.end(),
                  [&](const auto& a, const auto& b) { return order.Compare(a->Name, b->Name) < 0; });
        for (auto& child : Children) {
            child->SortChildren(order);
        }
    }
};

// Orders the leaves of one night by the filter's usual place, then filter text, exposure text and
// key. The key settles what is left, since std::sort may swap elements that compare equal.
bool SessionBefore(const SessionGroup* a, const SessionGroup* b) {
    const int filterA = RailNode::FilterOrder(a->Filter());
    const int filterB = RailNode::FilterOrder(b->Filter());
    if (filterA != filterB) {
        return filterA < filterB;
    }
    if (const int text = a->Filter().compare(b->Filter()); text != 0) {
        return text < 0;
    }
    if (const int exposure = RailNode::Exposure(*a).compare(RailNode::Exposure(*b)); exposure != 0) {
        return exposure < 0;
    }
    return a->Key() < b->Key();
}

// Turns the contents of a folder, but not the folder itself, into nodes: sub-folders first, then
// its own sessions grouped by target and night. The nodes come back without a parent; the
// recursive caller adopts them, and the outermost list passes to the caller of Tree.
std::vector<RailNode*> NodesIn(const Dir& dir, const QString& prefix, const PeopleOrder& order) {
    std::vector<RailNode*> nodes;
    for (const auto& child : dir.Children) {
        const Dir* reached = child.get();
        QString label = reached->Name;
        // Steps down while a folder holds nothing but one sub-folder. Astro/Lights/M31 with
        // sessions only in M31 becomes the single node "Astro / Lights / M31"; a session right in
        // Lights would end the chain there.
        while (reached->Sessions.empty() && reached->Children.size() == 1) {
            reached = reached->Children.front().get();
            label += " / " + reached->Name;
        }
        const QString path = prefix + "/" + label;
        std::vector<SessionGroup*> sessions;
        // Takes in the sessions of all folders below, so the folder's counts and Contains cover
        // its whole branch.
        reached->AllSessions(sessions);
        auto* node = new RailNode(RailNodeKind::Folder, "d:" + path, label, std::move(sessions));
        // Goes on from the folder reached, not from the child, or the collapsed folders would
        // appear a second time. The path passed down keeps equal names in different branches apart
        // in their keys.
        node->Adopt(NodesIn(*reached, path, order));
        nodes.push_back(node);
    }
    // The sessions right in this folder, a target's night together.
    std::vector<std::vector<SessionGroup*>> groups;
    for (SessionGroup* session : dir.Sessions) {
        const auto same = std::find_if(groups.begin(), groups.end(), [&](const auto& group) {
            // Exact comparison, unlike ByTarget, which groups by the Normal form. Groups are never
            // empty, so front() is valid here and in the sort below.
            return group.front()->Target() == session->Target() && group.front()->Night() == session->Night();
        });
        if (same == groups.end()) {
            groups.push_back({session});
        } else {
            same->push_back(session);
        }
    }
    std::sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
        if (const int target = order.Compare(a.front()->Target(), b.front()->Target()); target != 0) {
            return target < 0;
        }
        return a.front()->Night() < b.front()->Night();
    });
    for (auto& group : groups) {
        std::sort(group.begin(), group.end(), SessionBefore);
        // A lone session needs no night node above it and shows its own label.
        if (group.size() == 1) {
            nodes.push_back(RailNode::Leaf(group.front(), group.front()->Label()));
            continue;
        }
        const QString target = group.front()->Target();
        const QString night = group.front()->Night();
        std::map<QString, int> filterCounts;
        for (const SessionGroup* session : group) {
            ++filterCounts[session->Filter()];
        }
        // One repeated filter adds the exposure to every leaf of the night: Ha at 120 s and 300 s
        // with OIII at 300 s gives "Ha · 120s", "Ha · 300s" and "OIII · 300s".
        const bool repeatedFilter =
            std::any_of(filterCounts.begin(), filterCounts.end(), [](const auto& entry) { return entry.second > 1; });
        // The folder path is part of the key, since the same target and night can occur in several
        // folders.
        auto* node = new RailNode(RailNodeKind::NightGroup, "n:" + prefix + "/" + target + Unit + night,
                                  JoinNonEmpty({target, night}), group);
        std::vector<RailNode*> leaves;
        for (SessionGroup* session : group) {
            QString label = session->Filter().isEmpty() ? QString("No filter") : session->Filter();
            // Leaves without a filter get the exposure even when nothing repeats, as "No filter"
            // alone says little.
            if (session->Filter().isEmpty() || repeatedFilter) {
                label = JoinNonEmpty({label, RailNode::Exposure(*session)});
            }
            leaves.push_back(RailNode::Leaf(session, label));
        }
        node->Adopt(std::move(leaves));
        nodes.push_back(node);
    }
    return nodes;
}

} // namespace

RailNode* RailNode::Leaf(SessionGroup* session, const QString& label) {
    // The key comes from the session alone, so a session has the same leaf key in all three
    // layouts, whatever its label.
    return new RailNode(RailNodeKind::Session, "s:" + session->Key(), label, {session});
}

std::vector<RailNode*> RailNode::Flat(const std::vector<SessionGroup*>& sessions) {
    std::vector<RailNode*> nodes;
    for (SessionGroup* session : sessions) {
        nodes.push_back(Leaf(session, session->Label()));
    }
    return nodes;
}

QString RailNode::FolderOf(const SessionGroup& session) {
    std::vector<QString> folders;
    for (const FrameRow* row : session.Frames()) {
        QString folder = FolderPaths::FolderOf(QString::fromStdString(row->Result().Path));
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(std::move(folder));
        }
    }
    // A single folder is returned as it is because CommonRoot would turn an empty one into "/". A
    // session without rows gives an empty text.
    return folders.size() == 1 ? folders.front() : CommonRoot(folders);
}

// Compares whole names, not characters: "/data/M3" and "/data/M31" share "/data". No paths at all
// give an empty text, not "/".
QString RailNode::CommonRoot(const std::vector<QString>& paths) {
    if (paths.empty()) {
        return {};
    }
    const QStringList first = paths.front().split('/');
    qsizetype common = first.size();
    for (std::size_t i = 1; i < paths.size(); ++i) {
        const QStringList parts = paths[i].split('/');
        qsizetype same = 0;
        // The bound common only shrinks from path to path, so a later path cannot bring back a
        // name that an earlier one lacks.
        while (same < common && same < parts.size() && parts[same] == first[same]) {
            ++same;
        }
        common = same;
    }
    const QString root = first.mid(0, common).join('/');
    // "/a" and "/b" share just the empty piece before the first slash, which joins to an empty
    // text and becomes "/".
    return root.isEmpty() ? QString("/") : root;
}

// Finds each session's folder, cuts off the root they share, files the sessions in a temporary Dir
// tree and builds the nodes from that. The Dir tree goes away at the end; the nodes keep only
// session pointers and texts.
std::vector<RailNode*> RailNode::Tree(const std::vector<SessionGroup*>& sessions) {
    std::vector<QString> folders;
    for (const SessionGroup* session : sessions) {
        folders.push_back(FolderOf(*session));
    }
    const QString root = CommonRoot(folders);
    Dir top;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        // A folder outside the root (one without any folder) is placed by its own names.
        const QString below = FolderPaths::Below(folders[i], root).value_or(folders[i]);
        Dir* dir = &top;
        // A session lying in the root itself has no names left, so it stays in top and appears at
        // the top level without a folder node.
        for (const QString& name : below.split('/', Qt::SkipEmptyParts)) {
            dir = dir->Child(name);
        }
        dir->Sessions.push_back(sessions[i]);
    }
    const PeopleOrder order;
    top.SortChildren(order);
    return NodesIn(top, "", order);
}

// Groups sessions by target and each target's sessions by filter, with one leaf per session below.
// Folders play no part, so frames of one target from several places come together.
std::vector<RailNode*> RailNode::ByTarget(const std::vector<SessionGroup*>& sessions) {
    const PeopleOrder order;
    struct Group {
        QString Key;
        QString Label;
        std::vector<SessionGroup*> Sessions;
    };
    // Groups by the Normal form but labels with the spelling used most: "M 31", "m  31" and "M 31"
    // form one group with key "M 31" and label "M 31". Serves both targets and filters through the
    // member pointer.
    const auto groupBy = [](const std::vector<SessionGroup*>& items, QString (SessionGroup::*text)() const) {
        std::vector<Group> groups;
        for (SessionGroup* session : items) {
            const QString key = Normal((session->*text)());
            const auto at =
                std::find_if(groups.begin(), groups.end(), [&](const Group& group) { return group.Key == key; });
            (at == groups.end() ? groups.emplace_back(Group{key, {}, {}}) : *at).Sessions.push_back(session);
        }
        for (Group& group : groups) {
            std::vector<QString> texts;
            for (const SessionGroup* session : group.Sessions) {
                texts.push_back((session->*text)());
            }
            group.Label = MostCommon(texts);
        }
        return groups;
    };
    std::vector<Group> targets = groupBy(sessions, &SessionGroup::Target);
    std::sort(targets.begin(), targets.end(), [&](const Group& a, const Group& b) {
        // Puts the group without a target last, whatever the locale would do with an empty label.
        if (a.Key.isEmpty() != b.Key.isEmpty()) {
            return b.Key.isEmpty();
        }
        const int label = order.Compare(a.Label, b.Label);
        // Two groups can have labels that compare equal yet different keys, for instance after
        // inner blanks other than spaces; the key then decides.
        return label != 0 ? label < 0 : a.Key < b.Key;
    });
    std::vector<RailNode*> nodes;
    for (const Group& target : targets) {
        auto* targetNode = new RailNode(RailNodeKind::Target, "t:" + target.Key,
                                        target.Label.isEmpty() ? QString("No target") : target.Label, target.Sessions);
        std::vector<Group> filters = groupBy(target.Sessions, &SessionGroup::Filter);
        std::sort(filters.begin(), filters.end(), [](const Group& a, const Group& b) {
            // Filters outside the known list share the last place and go by key, which puts "No
            // filter" first among them.
            const int orderA = FilterOrder(a.Key);
            const int orderB = FilterOrder(b.Key);
            return orderA != orderB ? orderA < orderB : a.Key < b.Key;
        });
        std::vector<RailNode*> children;
        for (Group& filter : filters) {
            const QString label = filter.Label.isEmpty() ? QString("No filter") : filter.Label;
            std::sort(filter.Sessions.begin(), filter.Sessions.end(), [](const SessionGroup* a, const SessionGroup* b) {
                if (const int night = a->Night().compare(b->Night()); night != 0) {
                    return night < 0;
                }
                const int exposure = Exposure(*a).compare(Exposure(*b));
                return exposure != 0 ? exposure < 0 : a->Key() < b->Key();
            });
            // Exposures are named only where they tell sessions of this filter apart; with a
            // single value the leaves show just the night.
            std::set<QString> exposures;
            for (const SessionGroup* session : filter.Sessions) {
                exposures.insert(Exposure(*session));
            }
            const auto nightLabel = [&](const SessionGroup& session) {
                return JoinNonEmpty({session.Night(), exposures.size() > 1 ? Exposure(session) : QString()});
            };
            // A filter with one session becomes a leaf right under the target, its label joining
            // filter and night, instead of a group with one line.
            if (filter.Sessions.size() == 1) {
                children.push_back(
                    Leaf(filter.Sessions.front(), JoinNonEmpty({label, nightLabel(*filter.Sessions.front())})));
                continue;
            }
            // Comes after the sort above because the node copies the session list, and Frames
            // follows that order.
            auto* filterNode =
                new RailNode(RailNodeKind::FilterGroup, "f:" + target.Key + Unit + filter.Key, label, filter.Sessions);
            std::vector<RailNode*> leaves;
            for (SessionGroup* session : filter.Sessions) {
                const QString night = nightLabel(*session);
                // Without a night and with one exposure for all, the short label is empty, so the
                // session's own label steps in.
                leaves.push_back(Leaf(session, night.isEmpty() ? session->Label() : night));
            }
            filterNode->Adopt(std::move(leaves));
            children.push_back(filterNode);
        }
        targetNode->Adopt(std::move(children));
        nodes.push_back(targetNode);
    }
    return nodes;
}

// Only the first row is looked at. No rows or no exposure text give an empty text, which
// JoinNonEmpty then drops from labels.
QString RailNode::Exposure(const SessionGroup& session) {
    if (session.Frames().empty()) {
        return {};
    }
    const auto& text = session.Frames().front()->Result().ExpTime;
    if (!text) {
        return {};
    }
    if (const auto seconds = ParseInvariantDouble(*text)) {
        QString number = QLocale().toString(*seconds, 'f', 2);
        // "0.##": at most two decimals, no trailing zeros.
        const QString point = QLocale().decimalPoint();
        // Only zeros after a decimal point may go: "300.00" ends as "300" and "0.50" as "0.5",
        // while the zeros of a whole number must stay.
        if (number.contains(point)) {
            while (number.endsWith('0')) {
                number.chop(1);
            }
            if (number.endsWith(point)) {
                number.chop(point.size());
            }
        }
        return number + "s";
    }
    return QString::fromStdString(*text);
}

// Spellings of one filter share a place but are not merged: "Ha" and "H-alpha" both give 4, yet
// ByTarget keeps them as two groups side by side.
int RailNode::FilterOrder(const QString& filter) {
    static const std::pair<const char*, int> Names[] = {
        {"L", 0},     {"LUM", 0},  {"LUMINANCE", 0}, {"CLEAR", 0}, {"R", 1},   {"RED", 1},     {"G", 2},
        {"GREEN", 2}, {"B", 3},    {"BLUE", 3},      {"H", 4},     {"HA", 4},  {"H-ALPHA", 4}, {"O", 5},
        {"O3", 5},    {"OIII", 5}, {"S", 6},         {"S2", 6},    {"SII", 6},
    };
    const QString key = filter.trimmed().toUpper();
    for (const auto& [name, place] : Names) {
        if (key == name) {
            return place;
        }
    }
    return 7;
}

// Splits at spaces and drops empty pieces, so " m  31 " becomes "M 31". A blank text gives an
// empty key, the group without a name.
QString RailNode::Normal(const QString& text) {
    return text.split(' ', Qt::SkipEmptyParts).join(' ').toUpper();
}

QString RailNode::MostCommon(const std::vector<QString>& texts) {
    std::map<QString, int> counts;
    for (const QString& text : texts) {
        ++counts[text.trimmed()];
    }
    QString best;
    int most = 0;
    for (const auto& [text, count] : counts) {
        // The map runs in ordinal order and only a higher count replaces the best, so a tie keeps
        // the smaller text: one "M31" and one "m31" give "M31".
        if (count > most) {
            best = text;
            most = count;
        }
    }
    return best;
}

} // namespace halvorn::app
