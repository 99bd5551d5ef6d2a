#pragma once

#include "viewmodels/stack/RecentStackCards.h"

#include <QImage>
#include <QObject>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {

class FilterColours;
class StackEntries;
class StackThumbnails;

// The start page's recent stacks: the newest stored stacks as cards (colour pictures first, as the stored stacks
// read them on the pool), each thumbnail made on the pool through the gate and cache the other stack lists share,
// and a click that opens the card's stack on its own. UI thread.
class StartStacks final : public QObject {
    Q_OBJECT

public:
    struct Needs {
        StackEntries& Entries;
        StackThumbnails& Thumbnails;
        const FilterColours& Colours; // the mark of a card's filter
        // Opens a card's stack with nothing of it scanned.
        std::function<void(const RecentStackCard&)> Open;
    };

    explicit StartStacks(Needs needs, QObject* parent = nullptr);
    ~StartStacks() override;

    // Each card: Target, Filter, Subtitle, Badge, Tip, HasFilter, Path, FilterColor, Thumbnail, HasThumbnail.
    QVariantList List() const;
    bool IsEmpty() const;
    // The thumbnail of a card (0-based); null while it is being made, or for a stack that gave none.
    QImage ThumbnailOf(std::size_t index) const;
    // Thumbnails of the cards are still being made.
    bool IsBusy() const { return m_waiting > 0; }
    // The card's stack opened (0-based); an index outside the cards does nothing.
    void Open(int index);

signals:
    void Changed();

private:
    void AskThumbnails();

    Needs m_needs;
    std::map<std::string, QImage> m_thumbnails; // path|creation ticks -> picture (null: none could be made)
    int m_waiting = 0;
    std::shared_ptr<bool> m_alive;
};

} // namespace halvorn::app
