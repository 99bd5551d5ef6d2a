/*
 * Works out a rail line's stack mark from its sessions and the map of stored stacks. It counts the
 * sessions with a stack of their own, groups the sessions by target and filter, and counts the
 * groups whose all-nights join has a stack. The lines of the note and the opacity both follow from
 * these counts. If no stack is found, the mark is empty and its opacity unset.
 */
#include "viewmodels/rail/RailStackNotes.h"

#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"

#include <QObject>
#include <QStringList>

#include <utility>

namespace halvorn::app {
namespace {

struct Stacked {
    bool Any = false;
    bool Kept = false;
};

// A session has one possible stack for each frame set. One found is enough for Any, and one of
// them kept is enough for Kept.
Stacked StackedOf(const SessionGroup& session, const std::map<std::string, bool>& existing) {
    Stacked stacked;
    for (int set = 0; set < StackFrameSets::Count; ++set) {
        if (const auto found = existing.find(StackEntries::StackKey(session, set)); found != existing.end()) {
            stacked.Any = true;
            stacked.Kept = stacked.Kept || found->second;
        }
    }
    return stacked;
}

// Trimmed and in upper case, so "m31 " and "M31" fall into one group.
QString GroupKey(const SessionGroup& session) {
    return session.Target().trimmed().toUpper() + QChar(0x1f) + session.Filter().trimmed().toUpper();
}

} // namespace

std::string RailStackNotes::Mark::ToString() const {
    return "Mark { Note = " + Note.toStdString() +
           ", Opacity = " + (Opacity ? std::to_string(*Opacity) : std::string("kept")) + " }";
}

RailStackNotes::Mark RailStackNotes::For(const std::vector<SessionGroup*>& sessions,
                                         const std::map<std::string, bool>& existing, int keptRecentStacks) {
    // Of d sessions, i have a stack of their own and j a kept one. Further down, l counts the
    // groups of two or more sessions and k those whose join has a stack.
    const int d = static_cast<int>(sessions.size());
    int i = 0;
    int j = 0;
    std::map<QString, std::vector<SessionGroup*>> groups;
    for (SessionGroup* session : sessions) {
        const Stacked own = StackedOf(*session, existing);
        i += own.Any ? 1 : 0;
        j += own.Kept ? 1 : 0;
        groups[GroupKey(*session)].push_back(session);
    }
    int l = 0;
    int k = 0;
    bool nightsKept = false;
    QObject scratch; // owns the joins made only to find their keys
    for (const auto& [key, members] : groups) {
        // A single session has no join to look for.
        if (members.size() < 2) {
            continue;
        }
        ++l;
        const Stacked nights = StackedOf(*ShownStackPanel::AllNights(members, &scratch), existing);
        k += nights.Any ? 1 : 0;
        nightsKept = nightsKept || nights.Kept;
    }
    if (i == 0 && k == 0) {
        return {};
    }
    QStringList lines;
    if (k > 0) {
        // With one group, k can only be 1 here, so the note speaks of the stack itself instead of
        // "1 of 1 filters".
        lines.append(l == 1 ? QStringLiteral("The stack of all %1 nights is made").arg(d)
                            : QStringLiteral("%1 of %2 filters have a stack of all their nights").arg(k).arg(l));
    }
    if (i > 0) {
        lines.append(d == 1 ? QStringLiteral("Stacked")
                            : QStringLiteral("%1 of %2 sessions have a stack of their own").arg(i).arg(d));
    }
    // With three sessions stacked and none of the joins, j = 3 reads as saved, j = 1 as partly
    // saved and j = 0 as temporary.
    if (i == j && (nightsKept || k == 0)) {
        lines.append(QStringLiteral("Saved next to the frames"));
    } else if (nightsKept || j > 0) {
        lines.append(QStringLiteral("Some are saved, the others temporary"));
    } else {
        lines.append(QStringLiteral("Temporary: kept in the app's own folder; at the next start the newest %1 are "
                                    "remembered")
                         .arg(keptRecentStacks));
    }
    // Full opacity needs every session stacked, or every join stacked and no session on its own.
    // With d = 3, i = 0 and k = l = 1 the mark is full; with i = 1 it is partial.
    const bool through = i == d || (l > 0 && k == l && i == 0);
    return {.Note = lines.join(QChar('\n')), .Opacity = through ? Through : Partly};
}

} // namespace halvorn::app
