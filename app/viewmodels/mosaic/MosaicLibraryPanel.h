#pragma once

#include "common/NumberCulture.h"
#include "stores/MosaicRecipes.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/mosaic/MosaicCard.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <vector>

namespace halvorn::app {

// The Mosaics view's cards: the stored recipes, newest first, listed off the UI thread with their previews, and
// forgotten one at a time. Reports go to the main window's status line. The services are the panel's own: its
// runner stops their pool when the panel goes. UI thread only.
class MosaicLibraryPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList MosaicCards READ CardList NOTIFY CardsChanged)
    Q_PROPERTY(bool HasMosaicCards READ HasMosaicCards NOTIFY CardsChanged)
    Q_PROPERTY(bool HasNoMosaics READ HasNoMosaics NOTIFY CardsChanged)

public:
    using StatusSink = std::function<void(const QString& text, bool isError)>;
    static constexpr int ThumbnailWidth = 480;

    MosaicLibraryPanel(MosaicRecipes recipes, NumberCulture culture, StatusSink status, ViewModelServices services,
                       QObject* parent = nullptr);

    const std::vector<MosaicCard>& Cards() const { return m_cards; }
    // Title, Subtitle, Badge, HasMissing, HasThumbnail, Tip and Thumbnail of every card.
    QVariantList CardList() const;
    bool HasMosaicCards() const { return !m_cards.empty(); }
    // No recipes; the view also asks the projects panel for mosaic projects before it says there are no mosaics.
    bool HasNoMosaics() const { return m_cards.empty(); }
    bool Refreshing() const { return m_refreshing; }
    const QImage& ThumbnailOf(std::size_t index) const { return m_thumbnails.at(index); }

    // Lists the recipes again on the pool, then loads each card's preview.
    Q_INVOKABLE void RefreshMosaics();
    // Deletes the card's recipe and preview (never its panel files) and says so in the status line.
    Q_INVOKABLE void ForgetMosaic(int index);

signals:
    void CardsChanged();

private:
    void LoadThumbnail(std::size_t index, int generation);

    MosaicRecipes m_recipes;
    NumberCulture m_culture;
    StatusSink m_status;
    AsyncRunner m_runner;
    std::vector<MosaicCard> m_cards;
    std::vector<QImage> m_thumbnails;
    // Counts the listings, so a preview of an older listing never lands on a newer card.
    int m_generation = 0;
    bool m_refreshing = false;
};

} // namespace halvorn::app
