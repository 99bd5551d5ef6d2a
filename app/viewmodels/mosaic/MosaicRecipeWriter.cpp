#include "viewmodels/mosaic/MosaicRecipeWriter.h"

#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <system_error>
#include <utility>

namespace halvorn::app {

MosaicRecipeWriter::MosaicRecipeWriter(MosaicRecipes recipes, AsyncRunner& runner, std::function<void()> written)
    : m_recipes(std::move(recipes)), m_written(std::move(written)), m_slot(runner) {}

MosaicRecipeWriter::~MosaicRecipeWriter() {
    // The owner has shut its runner down, so no worker writes any more: a recipe that was still waiting (or whose
    // worker was never started) is written here.
    if (m_asked && m_asked->Number > m_finished->load()) {
        WriteNow(m_recipes, *m_asked);
    }
}

std::optional<std::string> MosaicRecipeWriter::CardPicture(const QImage& preview) {
    if (preview.isNull()) {
        return std::nullopt;
    }
    const QImage small = std::max(preview.width(), preview.height()) > CardSide
                             ? preview.scaled(CardSide, CardSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : preview;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!small.save(&buffer, "PNG")) {
        return std::nullopt;
    }
    return bytes.toStdString();
}

void MosaicRecipeWriter::WriteNow(const MosaicRecipes& recipes, const Asked& asked) {
    try {
        recipes.Save(asked.Recipe, CardPicture(asked.Preview));
    } catch (const std::system_error&) {
        // A recipe is a convenience: a full disk or a locked folder must not spoil the stitch or the save.
    }
}

void MosaicRecipeWriter::Write(MosaicRecipe recipe, QImage preview) {
    m_asked = Asked{.Recipe = std::move(recipe), .Preview = std::move(preview), .Number = ++m_count};
    // The worker reads its own copy; the picture's pixels are shared, never written by either side.
    m_slot.Submit(
        [recipes = m_recipes, asked = *m_asked, finished = m_finished](std::stop_token) {
            // Begun, a write is finished even when a newer one is asked for: that one follows it.
            WriteNow(recipes, asked);
            finished->store(asked.Number);
            return true;
        },
        [this, number = m_count](Outcome<bool>) {
            if (!m_asked || m_asked->Number != number) {
                return;
            }
            m_asked.reset();
            if (m_written) {
                m_written();
            }
        });
}

} // namespace halvorn::app
