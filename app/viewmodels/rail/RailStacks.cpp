/*
 * Lists the stored stacks as cards, narrows them by the search and keeps the ticks. Refresh reads
 * the store through the runner; its callback sorts the cards into m_all, drops ticks whose stack
 * is gone and lets ApplySearch fill m_shown. m_shown holds pointers into m_all, so any change of
 * m_all must be followed by ApplySearch before the shown cards are read. Ticks are held by stack
 * key, so they outlast a new listing and a search that hides their cards.
 */
#include "viewmodels/rail/RailStacks.h"

#include "services/FilterColours.h"
#include "stores/ScanDatabaseError.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/SearchWords.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/StackEntries.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <filesystem>

namespace halvorn::app {
namespace {

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// m_alive marks the object's lifetime: Refresh's callback holds it weakly, so it expires together
// with the object.
RailStacks::RailStacks(AsyncRunner& runner, StackEntries& entries, const FilterColours& colours, StackShower show,
                       QObject* parent)
    : QObject(parent), m_runner(runner), m_entries(entries), m_colours(colours), m_show(std::move(show)),
      m_alive(std::make_shared<bool>(true)) {}

RailStacks::~RailStacks() = default;

RecentStackCard RailStacks::CardOf(const StackEntry& entry, const StackEntries::ParsedStack& parsed) {
    RecentStackCard card{.Entry = entry, .Target = FromStd(parsed.Target), .Filter = FromStd(parsed.Filter)};
    if (card.Target.isEmpty()) {
        card.Target = QStringLiteral("Stack");
    }
    QStringList parts;
    parts.append(QStringLiteral("%1 frames").arg(entry.Frames));
    // The date read from the entry comes first; otherwise the time of creation is used, in UTC and
    // the C locale, so the text is the same on every machine.
    parts.append(!parsed.Date.empty()
                     ? FromStd(parsed.Date)
                     : QLocale::c().toString(
                           QDateTime::fromSecsSinceEpoch(entry.Created.time_since_epoch().count(), QTimeZone::utc()),
                           QStringLiteral("d MMM yyyy")));
    // A colour stack is labelled as such whatever its set, and set 0 gets no label.
    if (parsed.IsColour) {
        parts.append(QStringLiteral("color"));
    } else if (parsed.Set > 0) {
        const QStringList names = StackFrameSets::Names();
        // A set beyond the list takes the last name: with three names, set 5 reads index 2.
        parts.append(names[std::min(parsed.Set, static_cast<int>(names.size()) - 1)]);
    }
    // Empty parts would leave two separators in a row.
    parts.removeAll(QString());
    card.Subtitle = parts.join(QStringLiteral(" · "));
    card.Badge = parsed.IsColour ? QStringLiteral("Color") : QString();
    card.Tip = FromStd(entry.Path) + "\nClick to show it; tick stacks of one target to make a color picture of them.";
    card.HasFilter = !card.Filter.trimmed().isEmpty();
    return card;
}

// Every call starts its own listing, and only the latest one asked for may change the cards.
void RailStacks::Refresh() {
    StackStore* store = m_entries.Stacks();
    if (store == nullptr) {
        return;
    }
    const int generation = ++m_asked;
    struct Card {
        StackEntry Entry;
        StackEntries::ParsedStack Parsed;
    };
    struct Listed {
        std::vector<Card> Cards;
        std::map<std::string, bool> Existing;
    };
    // The work takes the store and nothing of this object, which may be gone before the work ends;
    // the store itself has to outlive it.
    m_runner.Start<Listed>(
        [store](std::stop_token) {
            Listed listed;
            listed.Existing = store->Existing();
            try {
                for (StackEntry& entry : store->Recent(ListedStacks)) {
                    // The form with an error code does not throw; a path that cannot be checked
                    // counts as missing and gets no card.
                    if (std::error_code error; std::filesystem::exists(entry.Path, error)) {
                        // Parsed before the entry is moved from on the next line.
                        StackEntries::ParsedStack parsed = StackEntries::ParseStackEntry(entry);
                        listed.Cards.push_back({std::move(entry), std::move(parsed)});
                    }
                }
            } catch (const ScanDatabaseError&) {
                // A store that cannot be read lists what was read.
            }
            return listed;
        },
        [this, generation, alive = std::weak_ptr<bool>(m_alive)](Outcome<Listed> outcome) {
            // The lifetime is tested first, because m_asked belongs to an object that may be gone.
            // If listings 1 and 2 are both under way, the result of 1 is dropped even when it
            // lands last.
            if (alive.expired() || generation != m_asked) {
                return; // a newer listing was asked for
            }
            m_landed = generation;
            std::vector<RecentStackCard> cards;
            // Without a value the cards end up empty, while m_existing and the marks drawn from it
            // stay.
            if (outcome.HasValue()) {
                for (const Card& listed : outcome.Value().Cards) {
                    cards.push_back(CardOf(listed.Entry, listed.Parsed));
                }
                if (outcome.Value().Existing != m_existing) {
                    // Set before the signal, because the rail reads Existing() while handling it.
                    m_existing = std::move(outcome.Value().Existing);
                    emit ExistingChanged();
                }
            }
            // Sorts by target name, then by the filter's rank, then newest first.
            std::ranges::stable_sort(cards, [this](const RecentStackCard& a, const RecentStackCard& b) {
                const std::string targetA = a.Target.toStdString();
                const std::string targetB = b.Target.toStdString();
                if (targetA != targetB) {
                    return targetA < targetB;
                }
                const int rankA = m_colours.Rank(a.Filter);
                const int rankB = m_colours.Rank(b.Filter);
                if (rankA != rankB) {
                    return rankA < rankB;
                }
                return a.Entry.Created > b.Entry.Created;
            });
            m_all = std::move(cards);
            // Keeps the rule that each ticked key belongs to a card in m_all.
            std::erase_if(m_ticked, [&](const std::string& key) {
                return std::ranges::none_of(m_all, [&](const RecentStackCard& card) { return card.Entry.Key == key; });
            });
            // The pointers in m_shown went stale when m_all was replaced, so this must run before
            // anyone hears of the new cards.
            ApplySearch();
            emit TicksChanged();
        });
}

void RailStacks::SetSearch(const QString& search) {
    if (search != m_search) {
        m_search = search;
        ApplySearch();
    }
}

void RailStacks::ApplySearch() {
    const QStringList words = SearchWords::Of(m_search);
    m_shown.clear();
    for (const RecentStackCard& card : m_all) {
        // The file name is searched, the folder is not. The separator stops a word from matching
        // across two fields.
        const QString text = QStringList{card.Target, card.Filter, card.Subtitle,
                                         FromStd(std::filesystem::path(card.Entry.Path).filename().string())}
                                 .join(QChar(0x1f));
        if (SearchWords::AllIn(text, words)) {
            m_shown.push_back(&card);
        }
    }
    emit CardsChanged();
}

// A key without a card is ignored, so no tick can point at an unlisted stack. A card hidden by the
// search can still be ticked. The signal goes out only when the set of ticks really changes.
void RailStacks::SetTicked(const QString& key, bool ticked) {
    const std::string wanted = key.toStdString();
    if (std::ranges::none_of(m_all, [&](const RecentStackCard& card) { return card.Entry.Key == wanted; })) {
        return;
    }
    const bool changed = ticked ? m_ticked.insert(wanted).second : m_ticked.erase(wanted) > 0;
    if (changed) {
        emit TicksChanged();
    }
}

void RailStacks::ClearTickedStacks() {
    if (m_ticked.empty()) {
        return;
    }
    m_ticked.clear();
    emit TicksChanged();
}

// Searches all cards, hidden ones included; an unknown key or a missing shower does nothing.
void RailStacks::Show(const QString& key) {
    const std::string wanted = key.toStdString();
    const auto card = std::ranges::find_if(m_all, [&](const RecentStackCard& card) { return card.Entry.Key == wanted; });
    if (card != m_all.end() && m_show) {
        m_show(card->Entry);
    }
}

QVariantList RailStacks::CardsList() const {
    QVariantList list;
    for (const RecentStackCard* card : m_shown) {
        QVariantMap map = card->ToVariant();
        map.insert(QStringLiteral("Key"), FromStd(card->Entry.Key));
        map.insert(QStringLiteral("Ticked"), IsTicked(card->Entry.Key));
        // The filter's colour bar: transparent for a filter without a colour.
        map.insert(QStringLiteral("FilterColour"), m_colours.Brush(card->Filter).color());
        list.append(map);
    }
    return list;
}

// Goes through all cards, so a ticked stack hidden by the search still counts, and the paths come
// in the cards' sorted order.
QStringList RailStacks::TickedStackPaths() const {
    QStringList paths;
    for (const RecentStackCard& card : m_all) {
        if (IsTicked(card.Entry.Key)) {
            paths.append(FromStd(card.Entry.Path));
        }
    }
    return paths;
}

// The keys come in the order of m_ticked, which need not be that of the cards.
QStringList RailStacks::TickedKeys() const {
    QStringList keys;
    for (const std::string& key : m_ticked) {
        keys.append(FromStd(key));
    }
    return keys;
}

// One tick gives "1 stack", two give "2 stacks"; without ticks the text names no number.
QString RailStacks::TickedStacksText() const {
    const auto count = TickedStackPaths().size();
    if (count == 0) {
        return QStringLiteral("Color picture from stacks…");
    }
    return QStringLiteral("Color picture from %1 stack%2…").arg(count).arg(count == 1 ? "" : "s");
}

QString RailStacks::RailHint() const {
    if (!m_shown.empty()) {
        return QStringLiteral("Click a stack to show it. Tick the stacks of one target to make a color picture of them.");
    }
    // Cards exist but none is shown, so the search must have hidden them all.
    if (!m_all.empty()) {
        return QStringLiteral("No stack matches the search.");
    }
    return QStringLiteral("No stacks yet. Stacks made here are listed; stacks from elsewhere can be added in Create.");
}

} // namespace halvorn::app
