/*
 * Builds the start page's cards from the recent stacks, joining each card's own fields with its
 * filter colour and a thumbnail. Thumbnails are asked for at construction and whenever the recent
 * stacks change; each answer is stored by the stack's version and emits Changed, so the list can
 * be read again with the picture in it.
 */
#include "viewmodels/start/StartStacks.h"

#include "services/FilterColours.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StackThumbnails.h"

#include <QColor>
#include <QVariantMap>

namespace halvorn::app {
namespace {

// The creation time is part of the key, so a stack remade at the same path gets a new thumbnail:
// "a.fits|100" becomes "a.fits|160".
std::string VersionOf(const StackEntry& entry) {
    return entry.Path + "|" + std::to_string(entry.Created.time_since_epoch().count());
}

} // namespace

StartStacks::StartStacks(Needs needs, QObject* parent)
    : QObject(parent), m_needs(std::move(needs)), m_alive(std::make_shared<bool>(true)) {
    connect(&m_needs.Entries, &StackEntries::RecentStacksChanged, this, [this] {
        AskThumbnails();
        emit Changed();
    });
    AskThumbnails();
}

StartStacks::~StartStacks() = default;

void StartStacks::AskThumbnails() {
    for (const RecentStackCard& card : m_needs.Entries.RecentStacks()) {
        const std::string version = VersionOf(card.Entry);
        if (m_thumbnails.contains(version)) {
            continue; // made, being made, or given none: a stack is drawn once per version
        }
        // The empty image goes in before the request, so another change of the list while the
        // answer is pending does not ask twice.
        m_thumbnails.emplace(version, QImage());
        ++m_waiting;
        m_needs.Thumbnails.Ask(card.Entry, [this, version, alive = std::weak_ptr<bool>(m_alive)](QImage thumbnail) {
            // The raw `this` may be gone when the answer comes, so this check must stay ahead of
            // any use of a member.
            if (alive.expired()) {
                return;
            }
            --m_waiting;
            m_thumbnails[version] = std::move(thumbnail);
            emit Changed();
        });
    }
}

QVariantList StartStacks::List() const {
    QVariantList list;
    const auto& cards = m_needs.Entries.RecentStacks();
    for (std::size_t i = 0; i < cards.size(); ++i) {
        QVariantMap map = cards[i].ToVariant();
        const QImage thumbnail = ThumbnailOf(i);
        map.insert(QStringLiteral("Thumbnail"), thumbnail);
        // False while the thumbnail is pending, and also when the answer was a null image.
        map.insert(QStringLiteral("HasThumbnail"), !thumbnail.isNull());
        map.insert(QStringLiteral("FilterColor"), m_needs.Colours.Brush(cards[i].Filter).color());
        list.append(map);
    }
    return list;
}

bool StartStacks::IsEmpty() const {
    return m_needs.Entries.RecentStacks().empty();
}

QImage StartStacks::ThumbnailOf(std::size_t index) const {
    const auto& cards = m_needs.Entries.RecentStacks();
    if (index >= cards.size()) {
        return {};
    }
    const auto found = m_thumbnails.find(VersionOf(cards[index].Entry));
    return found != m_thumbnails.end() ? found->second : QImage();
}

// The index counts in the same order as List; one outside the current cards, or an unset Open
// callback, does nothing.
void StartStacks::Open(int index) {
    const auto& cards = m_needs.Entries.RecentStacks();
    if (index >= 0 && static_cast<std::size_t>(index) < cards.size() && m_needs.Open) {
        m_needs.Open(cards[static_cast<std::size_t>(index)]);
    }
}

} // namespace halvorn::app
