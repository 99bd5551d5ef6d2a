/*
 * Checks what the cards of the mosaics view do: open a recipe in the stitcher, open its panels
 * alone, or take it off the list. The fixture saves one recipe, lists it in the library panel and
 * records what the actions hand to the opener in m_opened and what the panel reports in
 * m_statuses. The menu rows carry their own actions, so tests run them directly without a menu on
 * screen.
 */
#include "viewmodels/library/MosaicsViewActions.h"

#include "../ManualServices.h"
#include "support/TempDir.h"
#include "viewmodels/mosaic/MosaicLibraryPanel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using halvorn::testing::ManualServices;
using halvorn::testing::TempDir;

// What reached the stitcher.
struct Opened {
    std::vector<std::string> Files;
    std::optional<std::string> RecipeId;
    // Lets the tests compare the whole list of calls at once, order included.
    bool operator==(const Opened&) const = default;
};

class MosaicsView : public ::testing::Test {
protected:
    MosaicsView() {
        MosaicRecipe recipe;
        recipe.Id = "m31";
        recipe.Title = "M 31";
        recipe.Saved = std::chrono::system_clock::from_time_t(1'800'000'000);
        recipe.Panels = {"/panels/a.fits", "/panels/b.fits"};
        // The recipe has to be in the store before RefreshMosaics reads it, and settling brings
        // the listing to the panel, so the tests find a card at index 0.
        m_store.Save(recipe, std::nullopt);
        m_library.RefreshMosaics();
        m_services.Settle();
        m_actions.SetMosaicOpener([this](std::vector<std::string> files, std::optional<MosaicRecipe> recipe) {
            // Notes the recipe's id alone, which is enough to tell a call with a recipe from one
            // with files.
            m_opened.push_back({std::move(files), recipe ? std::optional(recipe->Id) : std::nullopt});
        });
    }

    // The folder comes first because the store lies in it, and the store and services come before
    // the library panel built on them.
    TempDir m_folder;
    MosaicRecipes m_store{m_folder / "mosaics"};
    ManualServices m_services;
    std::vector<std::pair<QString, bool>> m_statuses;
    MosaicLibraryPanel m_library{m_store, NumberCulture::Invariant(),
                                 [this](const QString& text, bool error) { m_statuses.emplace_back(text, error); },
                                 m_services.Services()};
    MosaicsViewActions m_actions{m_library};
    std::vector<Opened> m_opened;
};

TEST_F(MosaicsView, TheCardMenuOffersItsThreeRowsWithTheirHints) {
    const std::vector<MenuItem> items = m_actions.MosaicMenuItems(0);
    ASSERT_EQ(items.size(), 3u);
    const std::pair<const char*, const char*> rows[] = {{"Stitch again", "with its settings"},
                                                        {"Open its panels", "without stitching"},
                                                        {"Remove from the list", "panels are kept"}};
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].Text, QString::fromUtf8(rows[i].first));
        EXPECT_EQ(items[i].Hint, QString::fromUtf8(rows[i].second));
    }
    EXPECT_TRUE(m_actions.MosaicMenuItems(1).empty()) << "no menu for a card not listed";
}

TEST_F(MosaicsView, ClicksAndRowsHandTheStitcherARecipeOrItsPanels) {
    m_actions.NewMosaic();
    m_actions.OpenMosaicCard(0);
    const std::vector<MenuItem> items = m_actions.MosaicMenuItems(0);
    items[0].Action();
    items[1].Action();
    // There is no card 3, so this adds no call: five clicks and rows lead to four entries. A new
    // mosaic has neither files nor a recipe, and "Stitch again" hands over the same as a click on
    // the card.
    m_actions.OpenMosaicCard(3);
    EXPECT_EQ(m_opened, (std::vector<Opened>{{{}, std::nullopt},
                                              {{}, "m31"},
                                              {{}, "m31"},
                                              {{"/panels/a.fits", "/panels/b.fits"}, std::nullopt}}));
}

TEST_F(MosaicsView, RemoveFromTheListForgetsTheRecipeItNamedAndSaysSo) {
    const std::vector<MenuItem> items = m_actions.MosaicMenuItems(0);
    items[2].Action();
    EXPECT_TRUE(m_library.HasNoMosaics());
    EXPECT_TRUE(m_store.List().empty());
    ASSERT_EQ(m_statuses.size(), 1u);
    EXPECT_EQ(m_statuses[0].first, QStringLiteral("M 31 is off the list. Its panels were not touched."));
    // The items were copied out before the removal, so this action still names the recipe that is
    // gone. It must add no second message.
    items[2].Action();
    EXPECT_EQ(m_statuses.size(), 1u) << "a row of a menu that outlived its card does nothing";
    EXPECT_EQ(m_actions.MosaicMenu(0), nullptr);
}

} // namespace
} // namespace halvorn::app
