/*
 * Lists the stored mosaics on the runner's pool and fills in their preview pictures one at a time.
 * `m_cards` and `m_thumbnails` run in parallel, so whatever changes the length of one must change
 * the other. Background results find their card by index, and indexes shift when the list changes;
 * each start therefore carries the generation of its time, and a result from another generation is
 * dropped. The cards appear first, without pictures, and `CardsChanged` is emitted again for each
 * preview that arrives.
 */
#include "viewmodels/mosaic/MosaicLibraryPanel.h"

#include <QImageReader>
#include <QVariantMap>

#include <filesystem>
#include <utility>

namespace halvorn::app {

MosaicLibraryPanel::MosaicLibraryPanel(MosaicRecipes recipes, NumberCulture culture, StatusSink status,
                                       ViewModelServices services, QObject* parent)
    : QObject(parent), m_recipes(std::move(recipes)), m_culture(std::move(culture)), m_status(std::move(status)),
      m_runner(services) {}

QVariantList MosaicLibraryPanel::CardList() const {
    QVariantList cards;
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        const MosaicCard& card = m_cards[i];
        QVariantMap map;
        map[QStringLiteral("Title")] = QString::fromStdString(card.Title);
        map[QStringLiteral("Subtitle")] = QString::fromStdString(card.Subtitle);
        map[QStringLiteral("Badge")] = QString::fromStdString(card.Badge);
        map[QStringLiteral("HasMissing")] = card.HasMissing;
        map[QStringLiteral("HasThumbnail")] = !m_thumbnails[i].isNull();
        map[QStringLiteral("Thumbnail")] = m_thumbnails[i];
        map[QStringLiteral("Tip")] = QString::fromStdString(card.Tip);
        cards.push_back(map);
    }
    return cards;
}

void MosaicLibraryPanel::RefreshMosaics() {
    m_refreshing = true;
    const int generation = ++m_generation;
    // The worker gets its own copies of the recipes and the culture, so it touches no member of
    // the panel.
    m_runner.Start<std::vector<MosaicCard>>(
        [recipes = m_recipes, culture = m_culture](std::stop_token) {
            std::vector<MosaicCard> cards;
            for (MosaicRecipe& recipe : recipes.List())
                cards.push_back(MosaicCard::Of(std::move(recipe), culture));
            return cards;
        },
        [this, generation](Outcome<std::vector<MosaicCard>> outcome) {
            if (generation != m_generation)
                return;
            m_refreshing = false;
            if (!outcome.HasValue()) {
                // An outcome with neither a value nor a failure ends without a message. In both
                // cases the cards already shown stay.
                if (outcome.IsFailed()) {
                    m_status(QStringLiteral("The mosaics could not be listed: ") +
                                 QString::fromStdString(outcome.Error()),
                             true);
                }
                return;
            }
            m_cards = std::move(outcome.Value());
            // Sized before the signal and the loads, because `CardList` reads an entry for each
            // card.
            m_thumbnails.assign(m_cards.size(), QImage());
            emit CardsChanged();
            for (std::size_t i = 0; i < m_cards.size(); ++i)
                LoadThumbnail(i, generation);
        });
}

void MosaicLibraryPanel::LoadThumbnail(std::size_t index, int generation) {
    const std::filesystem::path path = m_recipes.PreviewOf(m_cards[index].Recipe.Id);
    m_runner.Start<QImage>(
        [path](std::stop_token) {
            // The `error_code` form does not throw; a recipe without a preview file just gives an
            // empty image.
            std::error_code error;
            if (!std::filesystem::is_regular_file(path, error))
                return QImage();
            QImageReader reader(QString::fromStdString(path.string()));
            const QSize size = reader.size();
            // Larger previews are scaled while they are read: 1920×1080 becomes 480×270. The floor
            // of 1 serves very flat pictures, as 4800×5 would get height 0. An unreadable size is
            // negative and skips the scaling.
            if (size.width() > ThumbnailWidth) {
                reader.setScaledSize(QSize(ThumbnailWidth, std::max(1, size.height() * ThumbnailWidth / size.width())));
            }
            // A damaged preview leaves the card without a picture.
            return reader.read();
        },
        [this, index, generation](Outcome<QImage> outcome) {
            if (generation != m_generation || index >= m_thumbnails.size() || !outcome.HasValue())
                return;
            m_thumbnails[index] = std::move(outcome.Value());
            emit CardsChanged();
        });
}

void MosaicLibraryPanel::ForgetMosaic(int index) {
    if (index < 0 || index >= static_cast<int>(m_cards.size()))
        return;
    // A copy, since the erase below removes the entry while its title is still needed for the
    // status line.
    const MosaicCard card = m_cards[static_cast<std::size_t>(index)];
    m_recipes.Forget(card.Recipe.Id);
    m_cards.erase(m_cards.begin() + index);
    m_thumbnails.erase(m_thumbnails.begin() + index);
    // Previews still loading belong to the old positions.
    ++m_generation;
    // Pictures already loaded moved along with their cards; only the empty ones are asked for
    // again, under their new index.
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        if (m_thumbnails[i].isNull())
            LoadThumbnail(i, m_generation);
    }
    emit CardsChanged();
    m_status(QString::fromStdString(card.Title + " is off the list. Its panels were not touched."), false);
}

} // namespace halvorn::app
