/*
 * Keeps the stored stacks as cards and publishes the ones that pass the filter and search. A
 * refresh reads the stacks on the runner and replaces m_cards when it lands; ApplyFilter then
 * rebuilds m_shown, which points into m_cards, and asks for missing thumbnails. Indexes from the
 * view count in m_shown, not in m_cards. Answers may come late, so each callback first checks
 * through m_alive that the panel still exists.
 */
#include "viewmodels/library/LibraryPanel.h"

#include "stores/StackStore.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/menu/MenuBuilder.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// The time is part of the key so that a stack made again at the same path counts as a new one: it
// neither takes over the old thumbnail nor is held back by the old request.
std::string KeyOf(const StackEntry& entry) {
    return entry.Path + "|" + std::to_string(entry.Created.time_since_epoch().count());
}

} // namespace

// m_thumbnails is built from m_needs, not from the moved-from parameter; this relies on m_needs
// being declared before it in the class.
LibraryPanel::LibraryPanel(Needs needs, QObject* parent)
    : QObject(parent), m_needs(std::move(needs)), m_thumbnails(m_needs.Runner, m_needs.PreviewFolder),
      m_alive(std::make_shared<bool>(true)) {}

LibraryPanel::~LibraryPanel() = default;

void LibraryPanel::OpenView() {
    if (!m_open) {
        m_open = true;
        emit OpenChanged();
    }
    // Runs even when the view was already open, so opening it again also reads the list again.
    RefreshLibraryStacks();
}

void LibraryPanel::CloseView() {
    if (m_open) {
        m_open = false;
        emit OpenChanged();
    }
}

void LibraryPanel::RefreshLibraryStacks() {
    const StackStore* store = m_needs.Entries.Stacks();
    if (store == nullptr) {
        return;
    }
    // Numbers the request. If 1 and 2 are both under way, the answer to 1 finds m_asked at 2 and
    // is dropped, whichever comes first; IsListing stays true until 2 lands.
    const int asked = ++m_asked;
    // The work captures only the store, not the panel, so it touches no member off the UI thread.
    // The store has to outlive the work.
    m_needs.Runner.Start<std::vector<RecentStackCard>>(
        [store](std::stop_token) {
            std::vector<RecentStackCard> cards;
            for (const StackEntry& entry : store->Recent(MostListed)) {
                // The error_code overload doesn't throw; a file that is gone or can't be checked
                // is left out. The limit is applied before this, so fewer than MostListed cards
                // may remain.
                if (std::error_code error; fs::exists(entry.Path, error)) {
                    cards.push_back(LibraryCards::CardOf(entry, StackEntries::ParseStackEntry(entry)));
                }
            }
            std::ranges::stable_sort(cards, [](const RecentStackCard& a, const RecentStackCard& b) {
                return a.Entry.Created > b.Entry.Created;
            });
            return cards;
        },
        [this, asked, alive = std::weak_ptr<bool>(m_alive)](Outcome<std::vector<RecentStackCard>> read) {
            // The alive test must stand first: m_asked may not be read once the panel is gone.
            if (alive.expired() || asked != m_asked) {
                return; // a later refresh was asked for: its cards are the ones to show
            }
            // Set before the result is looked at, so a failed read also ends IsListing. The cards
            // shown before then stay.
            m_landed = asked;
            if (!read.HasValue()) {
                return;
            }
            // Cards keep the thumbnails they had, so a refresh does not make them again.
            std::map<std::string, QImage> thumbnails;
            for (const auto& card : m_cards) {
                thumbnails[KeyOf(card->Stack.Entry)] = card->Thumbnail;
            }
            // From here until ApplyFilter runs, m_shown points to destroyed cards, so nothing
            // between may read it or emit StacksChanged.
            m_cards.clear();
            for (RecentStackCard& stack : read.Value()) {
                auto card = std::make_unique<Card>(Card{.Stack = std::move(stack)});
                const auto kept = thumbnails.find(KeyOf(card->Stack.Entry));
                if (kept != thumbnails.end()) {
                    card->Thumbnail = kept->second;
                }
                m_cards.push_back(std::move(card));
            }
            ApplyFilter();
        });
}

void LibraryPanel::SetLibraryStackFilter(const QString& which) {
    m_filter = LibraryCards::FilterOf(which);
    ApplyFilter();
}

void LibraryPanel::SetLibraryStackSearch(const QString& search) {
    // Writing the same text back does nothing and emits no signal.
    if (m_search != search) {
        m_search = search;
        ApplyFilter();
    }
}

// Rebuilds the shown list from m_cards. Thumbnails are asked for only when a card passes, while
// the note counts all cards, so it doesn't change with the filter or search.
void LibraryPanel::ApplyFilter() {
    m_shown.clear();
    std::vector<RecentStackCard> all;
    for (const auto& card : m_cards) {
        all.push_back(card->Stack);
        if (LibraryCards::Passes(card->Stack, static_cast<LibraryCards::Filter>(m_filter), m_search)) {
            // The pointer stays good while m_cards is unchanged, as each card is its own heap
            // object.
            m_shown.push_back(card.get());
            if (card->Thumbnail.isNull()) {
                QueueThumbnail(*card);
            }
        }
    }
    m_note = LibraryCards::Note(all, m_needs.KeptRecentStacks());
    emit StacksChanged();
}

QVariantList LibraryPanel::LibraryStacksList() const {
    QVariantList list;
    for (const Card* card : m_shown) {
        QVariantMap map = card->Stack.ToVariant();
        map.insert(QStringLiteral("Thumbnail"), card->Thumbnail);
        map.insert(QStringLiteral("HasThumbnail"), !card->Thumbnail.isNull());
        const auto asked = m_thumbnailAsked.find(KeyOf(card->Stack.Entry));
        // No thumbnail alone means it is still being made; only an answer that came back without
        // one, stored as true, turns the text to NoPreviewText.
        const bool none = card->Thumbnail.isNull() && asked != m_thumbnailAsked.end() && asked->second;
        map.insert(QStringLiteral("PreviewText"),
                   QString::fromUtf8(card->Thumbnail.isNull() ? (none ? NoPreviewText : MakingPreviewText) : ""));
        // Both the callback and the card's filter may be missing; the map then still holds a
        // colour, transparent, and HasFilterColour tells the two cases apart.
        const std::optional<QColor> colour =
            m_needs.FilterColour && card->Stack.HasFilter ? m_needs.FilterColour(card->Stack.Filter) : std::nullopt;
        map.insert(QStringLiteral("HasFilterColour"), colour.has_value());
        map.insert(QStringLiteral("FilterColour"), colour.value_or(QColor(Qt::transparent)));
        list.append(map);
    }
    return list;
}

void LibraryPanel::QueueThumbnail(Card& card) {
    // Copied because a refresh may destroy the card before the answer comes.
    const StackEntry entry = card.Stack.Entry;
    if (!m_thumbnailAsked.emplace(KeyOf(entry), false).second) {
        return; // asked once: a stack that gave none is not read again until it is made again
    }
    m_thumbnails.Ask(entry, [this, entry, alive = std::weak_ptr<bool>(m_alive)](QImage thumbnail) {
        if (alive.expired()) {
            return;
        }
        if (thumbnail.isNull()) {
            m_thumbnailAsked[KeyOf(entry)] = true;
            emit StacksChanged(); // the card stops saying its preview is being made
            return;
        }
        // Looks the stack up again by path and time, so a thumbnail asked for before a refresh
        // still reaches the card that replaced the old one. If no card matches, the image is
        // dropped here.
        for (const auto& held : m_cards) {
            if (held->Stack.Entry.Path == entry.Path && held->Stack.Entry.Created == entry.Created) {
                held->Thumbnail = thumbnail;
            }
        }
        emit StacksChanged();
    });
}

void LibraryPanel::ShowStack(int index) {
    if (index >= 0 && index < static_cast<int>(m_shown.size())) {
        Show(m_shown[static_cast<std::size_t>(index)]->Stack);
    }
}

void LibraryPanel::Show(const RecentStackCard& stack) {
    m_needs.ShowCard(stack);
    emit StackShown();
}

std::vector<MenuItem> LibraryPanel::StackMenuItems(int index) {
    if (index < 0 || index >= static_cast<int>(m_shown.size())) {
        return {};
    }
    // The actions hold copies, so they still mean this stack if the list is filtered or read again
    // while the menu is open.
    const RecentStackCard stack = m_shown[static_cast<std::size_t>(index)]->Stack;
    const QString path = QString::fromStdString(stack.Entry.Path);
    MenuBuilder menu;
    menu.Entry(QStringLiteral("Show"), [this, stack] { Show(stack); });
    menu.Entry(QStringLiteral("Open in the editor"), [open = m_needs.OpenInEditor, path] {
        if (open) {
            open(path);
        }
    });
    menu.Entry(QStringLiteral("Show folder"), [show = m_needs.ShowFolder, stack] {
        if (show) {
            show(QString::fromStdString(fs::path(stack.Entry.Path).parent_path().string()));
        }
    });
    return menu.TakeItems();
}

MenuModel* LibraryPanel::StackMenu(int index) {
    std::vector<MenuItem> items = StackMenuItems(index);
    if (items.empty()) {
        return nullptr;
    }
    // An index without a card has returned above and leaves the former menu in place. deleteLater
    // puts off the deletion until control is back in the event loop, as the old menu may still be
    // in use.
    if (m_menu != nullptr) {
        m_menu->deleteLater();
    }
    m_menu = new MenuModel(std::move(items), this);
    return m_menu;
}

} // namespace halvorn::app
