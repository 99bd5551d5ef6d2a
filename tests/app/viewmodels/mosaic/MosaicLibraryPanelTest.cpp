/*
 * Checks the saved-mosaic list in two layers: how one recipe is turned into a card, and how the
 * panel lists cards from a recipe store and removes them. The recipes name real files in a
 * temporary folder or paths that do not exist, so a missing panel is a matter of what is on disk.
 * The panel's work is queued on ManualServices, so its results are read only after Settle has run.
 */
#include "../ManualServices.h"

#include "support/TempDir.h"
#include "viewmodels/mosaic/MosaicCard.h"
#include "viewmodels/mosaic/MosaicLibraryPanel.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using halvorn::testing::ManualServices;
using halvorn::testing::TempDir;
using Clock = std::chrono::system_clock;

MosaicRecipe Recipe(const std::string& id, std::vector<std::string> panels, int minutes) {
    MosaicRecipe recipe;
    recipe.Id = id;
    recipe.Title = "M 31 + M 33";
    // The offset in minutes gives recipes different save times, and the newest-first order in the
    // list test rests on it.
    recipe.Saved = Clock::from_time_t(1'800'000'000) + std::chrono::minutes(minutes);
    recipe.Panels = std::move(panels);
    recipe.Width = 9000;
    recipe.Height = 6000;
    return recipe;
}

TEST(MosaicCard, BadgesCountThePanelsOrThoseMissing) {
    TempDir dir;
    const std::string here = (dir / "a.fits").string();
    // The temporary stream closes at the end of the statement, so the file is on disk before a
    // card looks for it.
    std::ofstream(here) << "SIMPLE";
    struct Case {
        std::vector<std::string> Panels;
        std::string Badge;
        bool Missing;
    };
    // Panels are counted as listed, so the same path twice gives 2. Once one is gone the badge
    // counts only the missing: two gone and one present reads 2, not 3.
    const std::vector<Case> cases = {
        {{here}, "1 panels", false},
        {{here, here}, "2 panels", false},
        {{here, "/gone/b.fits"}, "1 panel missing", true},
        {{"/gone/a.fits", "/gone/b.fits", here}, "2 panels missing", true},
    };
    for (const Case& test : cases) {
        const MosaicCard card = MosaicCard::Of(Recipe("r", test.Panels, 0), NumberCulture::Invariant());
        EXPECT_EQ(card.Badge, test.Badge);
        EXPECT_EQ(card.HasMissing, test.Missing);
    }
    const MosaicCard card = MosaicCard::Of(Recipe("r", {here, "/gone/b.fits"}, 0), NumberCulture::Invariant());
    EXPECT_TRUE(card.Subtitle.starts_with("9000 × 6000 · ")) << card.Subtitle;
    EXPECT_NE(card.Tip.find("\n  " + here + "\n  missing: /gone/b.fits\n\nClick to open it"), std::string::npos)
        << card.Tip;
    // With a width of 0 the subtitle leaves the size out instead of showing "0 × 6000".
    MosaicRecipe sizeless = Recipe("r", {here}, 0);
    sizeless.Width = 0;
    EXPECT_EQ(MosaicCard::Of(sizeless, NumberCulture::Invariant()).Subtitle.find("×"), std::string::npos);
}

TEST(MosaicLibraryPanel, ListsNewestFirstWithPreviewsAndForgetsOnlyTheRecipe) {
    TempDir dir;
    MosaicRecipes store(dir / "mosaics");
    const std::string panel = (dir / "a.fits").string();
    std::ofstream(panel) << "SIMPLE";
    QImage preview(960, 480, QImage::Format_RGB32);
    preview.fill(Qt::darkGray);
    const std::string png = (dir / "p.png").string();
    preview.save(QString::fromStdString(png));
    // Binary mode keeps the PNG bytes unchanged on platforms that translate line ends.
    std::ifstream bytes(png, std::ios::binary);
    store.Save(Recipe("older", {panel}, 0), std::string(std::istreambuf_iterator<char>(bytes), {}));
    store.Save(Recipe("newer", {panel}, 5), std::nullopt);

    ManualServices services;
    std::vector<std::pair<QString, bool>> statuses;
    MosaicLibraryPanel library(
        store, NumberCulture::Invariant(), [&](const QString& text, bool error) { statuses.emplace_back(text, error); },
        services.Services());
    // The store already holds two recipes, but the panel reads them only on RefreshMosaics.
    EXPECT_TRUE(library.HasNoMosaics());
    library.RefreshMosaics();
    services.Settle();
    ASSERT_EQ(library.Cards().size(), 2u);
    EXPECT_EQ(library.Cards()[0].Recipe.Id, "newer");
    // "newer" was saved without a preview, so its thumbnail is a null image.
    EXPECT_TRUE(library.ThumbnailOf(0).isNull());
    EXPECT_EQ(library.ThumbnailOf(1).width(), MosaicLibraryPanel::ThumbnailWidth);
    EXPECT_FALSE(library.HasNoMosaics());

    // Index 1 is "older", because the cards run from newest to oldest.
    library.ForgetMosaic(1);
    services.Settle();
    ASSERT_EQ(library.Cards().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "mosaics" / "older.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "mosaics" / "older.png"));
    EXPECT_TRUE(std::filesystem::exists(panel)) << "the panels are never touched";
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].first, QStringLiteral("M 31 + M 33 is off the list. Its panels were not touched."));
    EXPECT_FALSE(statuses[0].second);
    // With one card left, index 5 is out of range and must change nothing.
    library.ForgetMosaic(5);
    EXPECT_EQ(library.Cards().size(), 1u);
}

} // namespace
} // namespace halvorn::app
