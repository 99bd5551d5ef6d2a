/*
 * Drives the Mosaics view with real pointer events, once with no stored recipe and once with one.
 * Recipes go straight into the local data store before the window opens, and the view is then
 * reached through its toggle. The checks read the items' visibility and text, the menu's model,
 * the status bar and whether the stitcher is open. Each test closes the stitcher it opened and
 * waits until it is gone.
 */
#include "ClickPoint.h"
#include "WindowFixture.h"

#include "stores/MosaicRecipes.h"
#include "viewmodels/menu/MenuModel.h"

#include <QQmlProperty>
#include <QTest>

#include <algorithm>
#include <chrono>

namespace halvorn::app::testing {
namespace {

// The Mosaics view in the main window's content area, over the stored recipes.
class mosaics : public WindowFixture {
protected:
    // True when at least one item of that name is visible; a name with no items, or with hidden
    // ones alone, gives false.
    bool Shown(const char* name) const {
        const QList<QQuickItem*> found = Items(QString::fromLatin1(name));
        return std::any_of(found.begin(), found.end(), [](const QQuickItem* item) { return item->isVisible(); });
    }
    // Neither panel path is meant to exist, which is what the card's badge counts: two paths, "2
    // panels missing". The fixed time keeps the recipe the same on every run.
    void Store(const std::string& id, const std::string& title) const {
        MosaicRecipe recipe;
        recipe.Id = id;
        recipe.Title = title;
        recipe.Saved = std::chrono::system_clock::from_time_t(1'800'000'000);
        recipe.Panels = {"/gone/a.fits", "/gone/b.fits"};
        MosaicRecipes::InLocalData().Save(recipe, std::nullopt);
    }
};

TEST_F(mosaics, WithoutRecipesOnlyTheHeaderAndTheEmptyTextShow) {
    OpenWindow();
    Click(Item(QStringLiteral("ViewMosaicsToggle")));
    // This wait comes before the negative checks, which would pass trivially while the view had
    // not yet appeared.
    ASSERT_TRUE(WaitFor([&] { return Shown("MosaicsEmptyText"); }));
    EXPECT_FALSE(Shown("MosaicsStitchedHeading"));
    EXPECT_FALSE(Shown("MosaicsProjectsHeading"));
    EXPECT_FALSE(Shown("ViewPlaceholder"));
    Click(Item(QStringLiteral("NewMosaicButton")));
    ASSERT_TRUE(WaitFor([&] { return Mosaic().IsOpen(); }));
    EXPECT_EQ(Mosaic().Model()->PanelCount(), 0);
    Mosaic().Window()->close();
    EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
}

TEST_F(mosaics, ACardStitchesAgainItsMenuOffersThreeRowsAndAnOpenStitcherRefusesARecipe) {
    Store("m31", "M 31");
    OpenWindow();
    Click(Item(QStringLiteral("ViewMosaicsToggle")));
    ASSERT_TRUE(WaitFor([&] { return Shown("MosaicCard"); }));
    EXPECT_TRUE(Shown("MosaicsStitchedHeading"));
    EXPECT_FALSE(Shown("MosaicsEmptyText"));
    QQuickItem* card = Item(QStringLiteral("MosaicCard"));
    EXPECT_EQ(card->property("text").toString(), QStringLiteral("M 31"));
    EXPECT_EQ(Item(QStringLiteral("MosaicCardBadge"))->property("text").toString(), QStringLiteral("2 panels missing"));

    // A right click opens the card's menu in the one pop-up.
    QTest::mouseClick(&Window(), Qt::RightButton, Qt::NoModifier, halvorn::testing::ClickPoint(*card));
    ASSERT_TRUE(WaitFor([&] { return QQmlProperty::read(Item(QStringLiteral("MenuPopup")), "opened").toBool(); }));
    auto* menu = qobject_cast<MenuModel*>(QQmlProperty::read(Item(QStringLiteral("MenuPopup")), "menu").value<QObject*>());
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(Mosaic().IsOpen()) << "a right click opens the menu alone";
    ASSERT_EQ(menu->Count(), 3);
    EXPECT_EQ(menu->Items()[1].Text, QStringLiteral("Open its panels"));
    // Rows count from 0, so 1 is the "Open its panels" row checked above. It is triggered on the
    // model, not by a click.
    menu->Trigger(1);
    ASSERT_TRUE(WaitFor([&] { return Mosaic().IsOpen(); }));

    // With the stitcher open, a card's click brings it to the front with the refusal.
    Click(card);
    // Read without a wait, so the refusal must be set by the time the click returns.
    EXPECT_EQ(ViewModel().StatusBar()->Status(), QStringLiteral("The Mosaic Stitcher is open: close it to stitch another mosaic again."));
    EXPECT_TRUE(ViewModel().StatusBar()->IsError());
    Mosaic().Window()->close();
    EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
}

} // namespace
} // namespace halvorn::app::testing
