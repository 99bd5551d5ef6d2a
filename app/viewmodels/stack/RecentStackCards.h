#pragma once

#include "stores/StackStore.h"
#include "viewmodels/stack/StackEntries.h"

#include <QString>
#include <QVariantMap>

#include <utility>
#include <vector>

namespace halvorn::app {

// One card of the recent stacks: the stored stack and the texts the card shows.
struct RecentStackCard {
    StackEntry Entry{};
    QString Target{};
    QString Filter{};
    QString Subtitle{};
    QString Badge{};
    QString Tip{};
    bool HasFilter = false;

    // Target, Filter, Subtitle, Badge, Tip, HasFilter and Path, as QML reads them.
    QVariantMap ToVariant() const;
};

// The recent stacks' cards from the newest stored stacks and what their headers say: colour pictures first, then
// the newest, `keep` of them.
class RecentStackCards {
public:
    using Parsed = std::pair<StackEntry, StackEntries::ParsedStack>;

    // How many cards the setting asks for: 12 for 0 or less, at most 50.
    static int KeptCount(int setting);
    // How many stored stacks to read for `keep` cards.
    static int ReadCount(int keep);
    static std::vector<RecentStackCard> Build(std::vector<Parsed> stacks, int keep);
};

} // namespace halvorn::app
