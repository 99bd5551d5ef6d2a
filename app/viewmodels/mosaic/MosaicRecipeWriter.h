#pragma once

#include "stores/MosaicRecipes.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/LatestWins.h"

#include <QImage>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace halvorn::app {

// Writes the mosaic window's recipe with its card's picture off the UI thread, one write at a time: a recipe asked
// for while another is written waits, and a newer one takes its place, so the newest is always the last written.
// `written` is called on the UI thread once the newest recipe asked for is in place with its picture (or could not
// be written: a recipe is a convenience, a full disk must not spoil the stitch). A recipe still waiting when the
// writer goes is written there and then, so that none asked for is lost. UI thread only.
class MosaicRecipeWriter {
public:
    // The card's picture's longer side, in pixels.
    static constexpr int CardSide = 480;

    MosaicRecipeWriter(MosaicRecipes recipes, AsyncRunner& runner, std::function<void()> written);
    ~MosaicRecipeWriter();
    MosaicRecipeWriter(const MosaicRecipeWriter&) = delete;
    MosaicRecipeWriter& operator=(const MosaicRecipeWriter&) = delete;

    // Asks for the recipe with the picture shown (none: no card picture).
    void Write(MosaicRecipe recipe, QImage preview);
    // A write asked for has not ended yet.
    bool Writing() const { return m_asked.has_value(); }
    // The card's picture: the preview, its longer side at most CardSide pixels, as PNG; none for an empty preview.
    static std::optional<std::string> CardPicture(const QImage& preview);

private:
    struct Asked {
        MosaicRecipe Recipe;
        QImage Preview;
        std::uint64_t Number = 0;
    };
    // Scales and encodes the picture and writes both files; any thread.
    static void WriteNow(const MosaicRecipes& recipes, const Asked& asked);

    MosaicRecipes m_recipes;
    std::function<void()> m_written;
    LatestWins<bool> m_slot;
    // The newest write asked for, until it has ended; the number of the last one a worker finished.
    std::optional<Asked> m_asked;
    std::uint64_t m_count = 0;
    std::shared_ptr<std::atomic<std::uint64_t>> m_finished = std::make_shared<std::atomic<std::uint64_t>>(0);
};

} // namespace halvorn::app
