#pragma once

#include "viewmodels/stack/RecentStackCards.h"
#include "viewmodels/stack/StackEntries.h"

#include <QString>

#include <vector>

namespace halvorn::app {

// The My Stacks view's cards: every stored stack with the texts its library card shows, the cards a filter and a
// search leave, and the note under them.
class LibraryCards {
public:
    enum Filter { All = 0, Temporary = 1, Saved = 2 };

    // A stored stack as a library card: target (or "Stack"), filter ("Color" for a colour picture without one),
    // frames · date · frame set, "Saved" or "Temporary", and the tip.
    static RecentStackCard CardOf(const StackEntry& entry, const StackEntries::ParsedStack& parsed);
    // "all", "temporary" and "saved" as a filter; anything else is all.
    static Filter FilterOf(const QString& word);
    // Whether the card passes the filter and holds every word of the search (case ignored) in its target, filter,
    // subtitle or file name.
    static bool Passes(const RecentStackCard& card, Filter filter, const QString& search);
    // "s saved · t temporary (...)", or the sentence for no stacks at all.
    static QString Note(const std::vector<RecentStackCard>& cards, int keptRecent);
};

} // namespace halvorn::app
