/*
 * Builds the stacking menus as plain lists of entries: one for the frames selected or viewed, one
 * for the sessions. CountsOf sums up a session's frames, and those counts decide which entries
 * appear and what numbers they name. An entry carries its act, frame set and session for whoever
 * carries it out; nothing is stacked here. While a stacking runs the entries for stacking are
 * still listed, but disabled. ToVariant comes last and turns a finished list into variant maps.
 */
#include "viewmodels/stack/StackMenus.h"

#include "viewmodels/common/FrameRow.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"

#include <QVariantMap>

namespace halvorn::app {
namespace {

// Limits the list for several sessions only. Separators count as rows, side buttons do not, and
// the overflow line comes on top, so such a menu has at most 15 entries.
constexpr int MostRows = 14;

using Entry = StackMenus::Entry;
using Act = StackMenus::Act;

QString Count(int n) {
    return QString::number(n);
}

// A null `session` is allowed: the entries for single frames have none.
Entry OpenEntry(QString text, QString hint, int set, SessionGroup* session, bool stacking) {
    return {.What = Act::OpenSet,
            .Text = std::move(text),
            .Hint = std::move(hint),
            .Enabled = !stacking,
            .Set = set,
            .Session = session};
}

void AddCompareEntries(std::vector<Entry>& entries, SessionGroup* session, const StackMenus::Counts& counts,
                       bool stacking, int stacks) {
    // Must stay the union of the two conditions below, or a separator would stand with nothing
    // after it, or entries without one.
    if ((counts.Good >= 2 && counts.Rejected >= 1) || stacks >= 2) {
        entries.push_back({.What = Act::Separator});
    }
    if (counts.Good >= 2 && counts.Rejected >= 1) {
        entries.push_back({.What = Act::GoodAndAll,
                           .Text = QStringLiteral("Stack good and all frames, and compare…"),
                           .Hint = Count(counts.Good) + " + " + Count(counts.Good + counts.Rejected),
                           .Enabled = !stacking,
                           .Session = session});
    }
    if (stacks >= 2) {
        entries.push_back({.What = Act::CompareStacks,
                           .Text = QStringLiteral("Compare this session's stacks"),
                           .Enabled = !stacking,
                           .Session = session});
    }
}

// Expects a session with at least two usable frames, and then always offers some way to stack it.
// With 5 good and 1 rejected it offers the 5 and all 6, but no stack of the single rejected frame.
void AddOneSession(std::vector<Entry>& entries, SessionGroup* session, bool stacking, int stacks) {
    const StackMenus::Counts counts = StackMenus::CountsOf(*session);
    // Without any verdicts there is no good or rejected set to choose, so this one entry is all,
    // and no comparison is offered even if stacks exist.
    if (!counts.Measured) {
        entries.push_back(OpenEntry(QStringLiteral("Stack all %1 frames…").arg(counts.Usable), {},
                                    StackFrameSets::Matched, session, stacking));
        return;
    }
    const int judged = counts.Good + counts.Rejected;
    if (counts.Good >= 2) {
        entries.push_back(OpenEntry(QStringLiteral("Stack the %1 good frames…").arg(counts.Good), {},
                                    StackFrameSets::Good, session, stacking));
    }
    if (counts.Rejected >= 1 && judged >= 2) {
        entries.push_back(OpenEntry(QStringLiteral("Stack all %1 frames, rejected ones too…").arg(judged), {},
                                    StackFrameSets::All, session, stacking));
    }
    if (counts.Rejected >= 2) {
        entries.push_back(OpenEntry(QStringLiteral("Stack the %1 rejected frames…").arg(counts.Rejected), {},
                                    StackFrameSets::Rejected, session, stacking));
    }
    // Covers sessions where hardly any frame was judged, for which none of the entries above
    // applies: with 4 usable frames and 1 good one, all 4 are offered.
    if (judged < 2) {
        entries.push_back(OpenEntry(QStringLiteral("Stack all %1 frames…").arg(counts.Usable), {},
                                    StackFrameSets::Matched, session, stacking));
    }
    AddCompareEntries(entries, session, counts, stacking, stacks);
}

// The main line stacks the good frames only; the side buttons add the other choices. With 40 good
// and 5 rejected over 3 nights the hint reads "40 good" and the first button's tip speaks of all
// 45 frames.
Entry NightsLine(SessionGroup* joined, const StackMenus::Counts& counts, int nights, bool stacking, bool hasStack) {
    Entry entry{.What = Act::OpenNights,
                .Text = QStringLiteral("Stack %1, all %2 nights…").arg(joined->Filter().trimmed()).arg(nights),
                .Hint = Count(counts.Good) + " good",
                .Tip = QStringLiteral("Stack the good frames of all %1 nights together, each night calibrated with its "
                                      "own masters")
                           .arg(nights),
                .Enabled = !stacking,
                .Set = StackFrameSets::Good,
                .Session = joined};
    if (counts.Rejected >= 1) {
        entry.SideButtons.push_back(
            {.What = Act::OpenNights,
             .Text = QStringLiteral("All frames"),
             .Tip = QStringLiteral("Stack all %1 frames of the %2 nights, rejected ones too")
                        .arg(counts.Good + counts.Rejected)
                        .arg(nights),
             .Enabled = !stacking,
             .Set = StackFrameSets::All,
             .Session = joined});
    }
    if (hasStack) {
        entry.SideButtons.push_back({.What = Act::ShowNights,
                                     .Text = QStringLiteral("Show"),
                                     .Tip = QStringLiteral("Show the stack of all these nights that was made before"),
                                     .Enabled = !stacking,
                                     .Set = StackFrameSets::Good,
                                     .Session = joined});
    }
    return entry;
}

} // namespace

// Sessions are compared by address, not by content, so entries for two separately joined groups of
// the same nights differ. Comparing SideButtons calls this operator again for each button.
bool StackMenus::Entry::operator==(const Entry& other) const {
    return What == other.What && Text == other.Text && Hint == other.Hint && Tip == other.Tip &&
           Enabled == other.Enabled && Set == other.Set && Session == other.Session &&
           SideButtons == other.SideButtons;
}

// Frames that are no lights or carry an error count nowhere. One measured frame is enough to set
// Measured, and a verdict other than "good" or "bad" adds to Usable alone, so Good and Rejected
// together can be less than Usable: 9 usable may be 6 good, 2 rejected and 1 unjudged.
StackMenus::Counts StackMenus::CountsOf(const SessionGroup& session) {
    Counts counts;
    for (const FrameRow* row : session.Frames()) {
        const FrameResult& result = row->Result();
        if (!result.IsLightFrame() || result.Error) {
            continue;
        }
        ++counts.Usable;
        if (result.Measured) {
            counts.Measured = true;
            counts.Good += result.Verdict == "good" ? 1 : 0;
            counts.Rejected += result.Verdict == "bad" ? 1 : 0;
        }
    }
    return counts;
}

// Both entries can appear together, the selection first. They carry no session, and the list is
// empty when the frame is not judgeable.
std::vector<StackMenus::Entry> StackMenus::FrameEntries(const FrameFacts& facts, bool stacking) {
    std::vector<Entry> entries;
    if (!facts.Judgeable) {
        return entries;
    }
    if (facts.SelectedCount >= 2) {
        entries.push_back(OpenEntry(QStringLiteral("Stack the %1 selected frames…").arg(facts.SelectedCount), {},
                                    StackFrameSets::Chosen, nullptr, stacking));
    }
    if (facts.ViewerMode) {
        const QString filter = facts.Filter.trimmed();
        const QString target = facts.Target.trimmed();
        // Filter "Ha" and target "M31" read "Stack all Ha frames of M31 in this folder…"; with
        // both blank it is "Stack all frames of this filter in this folder…".
        const QString what =
            (filter.isEmpty() ? QStringLiteral("frames of this filter") : filter + QStringLiteral(" frames")) +
            (target.isEmpty() ? QString() : QStringLiteral(" of ") + target);
        entries.push_back(OpenEntry(QStringLiteral("Stack all ") + what + QStringLiteral(" in this folder…"), {},
                                    StackFrameSets::Matched, nullptr, stacking));
    }
    return entries;
}

// `hasNightsStack` and `stackCount` may be empty functions, which count as no stacks. `joinNights`
// is called without a test whenever two sessions share target and filter, so it must be set and
// return a session.
std::vector<StackMenus::Entry> StackMenus::SessionEntries(
    const std::vector<SessionGroup*>& sessions, bool stacking,
    const std::function<SessionGroup*(std::vector<SessionGroup*>)>& joinNights,
    const std::function<bool(const SessionGroup&)>& hasNightsStack,
    const std::function<int(const SessionGroup&)>& stackCount) {
    std::vector<SessionGroup*> stackable;
    for (SessionGroup* session : sessions) {
        // Sessions with fewer than two usable frames drop out before the grouping, so they are
        // neither listed nor counted among the nights joined.
        if (CountsOf(*session).Usable >= 2) {
            stackable.push_back(session);
        }
    }
    std::vector<Entry> entries;
    if (stackable.empty()) {
        entries.push_back(
            {.What = Act::Note, .Text = QStringLiteral("Nothing to stack here: it needs a session with at least two "
                                                       "light frames.")});
        return entries;
    }
    // A lone session has room for its full set of choices; several get one row each with side
    // buttons instead.
    if (stackable.size() == 1) {
        AddOneSession(entries, stackable.front(), stacking, stackCount ? stackCount(*stackable.front()) : 0);
        return entries;
    }
    // Groups of one target and filter, in the order of their first session.
    std::vector<std::vector<SessionGroup*>> groups;
    for (SessionGroup* session : stackable) {
        const auto sameGroup = [&](const std::vector<SessionGroup*>& group) {
            // Blanks at the ends and letter case do not separate sessions: "Ha" and "ha " are one
            // filter. Comparing with the group's first member is enough, as all the others matched
            // it too.
            return group.front()->Target().trimmed().compare(session->Target().trimmed(), Qt::CaseInsensitive) == 0 &&
                   group.front()->Filter().trimmed().compare(session->Filter().trimmed(), Qt::CaseInsensitive) == 0;
        };
        const auto found = std::ranges::find_if(groups, sameGroup);
        if (found == groups.end()) {
            groups.push_back({session});
        } else {
            found->push_back(session);
        }
    }
    std::vector<Entry> rows;
    for (const std::vector<SessionGroup*>& group : groups) {
        if (group.size() > 1) {
            SessionGroup* joined = joinNights(group);
            const Counts counts = CountsOf(*joined);
            // Judged on the joined session, so two nights with a single good frame each still get
            // a line.
            if (counts.Good >= 2) {
                rows.push_back(NightsLine(joined, counts, static_cast<int>(group.size()), stacking,
                                          hasNightsStack && hasNightsStack(*joined)));
                // With several groups the nights line stands for the whole group and its sessions
                // get no rows. With only one group they follow below a separator. A group without
                // a nights line always lists its sessions.
                if (groups.size() > 1) {
                    continue;
                }
                rows.push_back({.What = Act::Separator});
            }
        }
        // Finds out whether two sessions of the group have the same night. Their rows would then
        // read alike, so the whole group uses the longer session labels. Two empty nights count as
        // the same as well.
        bool shared = false;
        for (std::size_t i = 0; i < group.size() && !shared; ++i) {
            for (std::size_t j = i + 1; j < group.size() && !shared; ++j) {
                shared = group[i]->Night() == group[j]->Night();
            }
        }
        for (SessionGroup* session : group) {
            const Counts counts = CountsOf(*session);
            const QString label =
                group.size() > 1 && !shared && !session->Night().isEmpty() ? session->Night() : session->Label();
            const int judged = counts.Good + counts.Rejected;
            Entry row{.What = Act::OpenSet,
                      .Text = QStringLiteral("Stack ") + label + QStringLiteral("…"),
                      .Hint = counts.Measured ? Count(counts.Good) + " good" : Count(counts.Usable) + " frames",
                      .Enabled = !stacking,
                      .Set = -1,
                      .Session = session};
            // Offered only among several groups, while the button after it does not depend on the
            // number of groups.
            if (counts.Measured && groups.size() > 1 && counts.Rejected >= 1 && judged >= 2) {
                row.SideButtons.push_back(
                    {.What = Act::OpenSet,
                     .Text = QStringLiteral("All frames"),
                     .Tip = QStringLiteral("Stack all %1 frames of %2, rejected ones too").arg(judged).arg(label),
                     .Enabled = !stacking,
                     .Set = StackFrameSets::All,
                     .Session = session});
            }
            if (counts.Measured && counts.Good >= 2 && counts.Rejected >= 1) {
                row.SideButtons.push_back({.What = Act::GoodAndAll,
                                           .Text = QStringLiteral("Good + all"),
                                           .Tip = QStringLiteral("Stack the %1 good frames and all %2 frames, rejected "
                                                                 "ones too, and compare the two")
                                                      .arg(counts.Good)
                                                      .arg(judged),
                                           .Enabled = !stacking,
                                           .Session = session});
            }
            rows.push_back(std::move(row));
        }
    }
    // One group of 16 nights with a joined line makes 1 + 1 + 16 = 18 rows: 14 are shown and the
    // last line says "…and 4 more".
    const auto shown = std::min(rows.size(), static_cast<std::size_t>(MostRows));
    entries.assign(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(shown));
    const auto left = std::count_if(rows.begin() + static_cast<std::ptrdiff_t>(shown), rows.end(),
                                    [](const Entry& row) { return row.What != Act::Separator; });
    if (left > 0) {
        entries.push_back({.What = Act::Overflow,
                           .Text = QStringLiteral("…and %1 more: pick one in the list to stack it.").arg(left)});
    }
    return entries;
}

QVariantList StackMenus::ToVariant(const std::vector<Entry>& entries) {
    // Indexed by the value of Act, so the names must stand in the order of its enumerators; a new
    // act needs its name at the same place here.
    static const char* const Acts[] = {"OpenSet", "OpenNights", "GoodAndAll", "Note", "Separator", "Overflow",
                                         "ShowNights", "CompareStacks"};
    QVariantList list;
    for (const Entry& entry : entries) {
        list.append(QVariantMap{{QStringLiteral("What"), QString::fromLatin1(Acts[static_cast<int>(entry.What)])},
                                {QStringLiteral("Text"), entry.Text},
                                {QStringLiteral("Hint"), entry.Hint},
                                {QStringLiteral("Tip"), entry.Tip},
                                {QStringLiteral("Enabled"), entry.Enabled},
                                {QStringLiteral("Set"), entry.Set},
                                {QStringLiteral("Session"), QVariant::fromValue<QObject*>(entry.Session)},
                                {QStringLiteral("SideButtons"), ToVariant(entry.SideButtons)}});
    }
    return list;
}

} // namespace halvorn::app
