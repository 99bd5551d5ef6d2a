/*
 * Turns stored stacks, each paired with what its header says, into the finished texts of the
 * recent cards. The setting is first bounded to a card count, from which the number of stacks to
 * read follows; Build then sorts, cuts and words them, and ToVariant flattens a card for QML.
 * Nothing is kept between calls.
 */
#include "viewmodels/stack/RecentStackCards.h"

#include "viewmodels/records/StackFrameSets.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace halvorn::app {
namespace {

constexpr int DefaultKept = 12;
constexpr int MostKept = 50;
constexpr int LeastRead = 24;
constexpr QChar LeftOutMark(0x1f);

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

QVariantMap RecentStackCard::ToVariant() const {
    return {{QStringLiteral("Target"), Target},       {QStringLiteral("Filter"), Filter},
            {QStringLiteral("Subtitle"), Subtitle},   {QStringLiteral("Badge"), Badge},
            {QStringLiteral("Tip"), Tip},             {QStringLiteral("HasFilter"), HasFilter},
            {QStringLiteral("Path"), FromStd(Entry.Path)}};
}

// Zero and negative settings mean "not set" and give the default, so a setting can't ask for no
// cards: 0 gives 12, 5 gives 5, 80 gives 50.
int RecentStackCards::KeptCount(int setting) {
    return setting <= 0 ? DefaultKept : std::min(setting, MostKept);
}

// Reads more than are shown because Build ranks before it cuts: an older colour picture can still
// move ahead of newer stacks. 12 cards read 36 stacks; 5 cards read 24, the floor.
int RecentStackCards::ReadCount(int keep) {
    return std::max(3 * keep, LeastRead);
}

std::vector<RecentStackCard> RecentStackCards::Build(std::vector<Parsed> stacks, int keep) {
    // The sort is stable, so stacks of the same kind and creation time keep the order they came
    // in.
    std::ranges::stable_sort(stacks, [](const Parsed& a, const Parsed& b) {
        if (a.second.IsColour != b.second.IsColour) {
            return a.second.IsColour;
        }
        return a.first.Created > b.first.Created;
    });
    // The cut must follow the sort. It never grows the list, and a negative `keep` gives no cards.
    stacks.resize(std::min(stacks.size(), static_cast<std::size_t>(std::max(keep, 0))));
    const QStringList names = StackFrameSets::Names();
    std::vector<RecentStackCard> cards;
    for (const auto& [entry, parsed] : stacks) {
        RecentStackCard card{.Entry = entry, .Target = FromStd(parsed.Target), .Filter = FromStd(parsed.Filter)};
        if (card.Target.isEmpty()) {
            card.Target = QStringLiteral("Stack");
        }
        card.HasFilter = !card.Filter.trimmed().isEmpty();
        // The header's date wins. Without one the creation time is used, with month names from the
        // C locale so that they don't change with the user's language.
        const QString date =
            !parsed.Date.empty()
                ? FromStd(parsed.Date)
                : QLocale::c().toString(QDateTime::fromSecsSinceEpoch(entry.Created.time_since_epoch().count()),
                                        QStringLiteral("d MMM HH:mm"));
        // Empty parts are dropped before joining, so a stack without a filter doesn't start with a
        // separator: "Ha", 40 and "3 May 21:04" give "Ha · 40 frames · 3 May 21:04".
        QStringList subtitle;
        for (const QString& part : {card.Filter, QStringLiteral("%1 frames").arg(entry.Frames), date}) {
            if (!part.isEmpty()) {
                subtitle.append(part);
            }
        }
        card.Subtitle = subtitle.join(QStringLiteral(" · "));
        // The first match wins: a colour picture that is also kept shows its filter or "Color",
        // not "Saved", and a kept stack hides its set name.
        if (parsed.IsColour) {
            card.Badge = card.Filter.isEmpty() ? QStringLiteral("Color") : card.Filter;
        } else if (entry.Kept) {
            card.Badge = QStringLiteral("Saved");
        } else if (parsed.Set >= 1) {
            card.Badge = names[std::min(parsed.Set, static_cast<int>(names.size()) - 1)];
        } else {
            card.Badge = QStringLiteral("Good");
        }
        // Only the text before the first mark belongs in the tip; a caption without the mark is
        // taken whole.
        const QString caption = FromStd(entry.Caption).section(LeftOutMark, 0, 0);
        card.Tip = card.Target + (card.Filter.isEmpty() ? QString() : QStringLiteral(" · ") + card.Filter) + "\n" +
                   caption + QStringLiteral("\nClick to open and annotate this ") +
                   (parsed.IsColour ? QStringLiteral("color picture") : QStringLiteral("stack")) + ".";
        cards.push_back(std::move(card));
    }
    return cards;
}

} // namespace halvorn::app
