/*
 * Loads generated light files into the hero picture one after another and checks what remains: the
 * latest request wins, and a failed load leaves no picture but an error. Loads finish later, so
 * the test waits on IsLoading before it reads results.
 */
#include "window/HeroPicture.h"

#include "shell/NightVision.h"
#include "support/SmallLight.h"
#include "support/TempDir.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

TEST(HeroPicture, TheNewestRequestIsShownAndAnOlderOneNeverReplacesIt) {
    const testing::TempDir folder;
    // The two sizes differ so that the picture's size alone tells which request was shown.
    testing::WriteSmallLight(folder / "small.fits", 1, {.Width = 96, .Height = 64});
    testing::WriteSmallLight(folder / "large.fits", 2, {.Width = 160, .Height = 120});
    const NightVision day(false);
    HeroPicture hero(day);
    QSignalSpy changed(&hero, &HeroPicture::Changed);
    hero.Show({.Path = QString::fromStdString((folder / "small.fits").string())});
    hero.Show({.Path = QString::fromStdString((folder / "large.fits").string()), .ProfileStars = true});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hero.IsLoading(); }, 20000));
    EXPECT_EQ(hero.Picture().size(), QSize(160, 120));
    QTest::qWait(100); // room for a late delivery of the first request
    EXPECT_EQ(hero.Picture().size(), QSize(160, 120));
    // One signal for two requests: the replaced one announces nothing.
    EXPECT_EQ(changed.count(), 1);

    hero.Show({.Path = QString::fromStdString((folder / "missing.fits").string())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hero.IsLoading(); }, 20000));
    EXPECT_TRUE(hero.Picture().isNull());
    EXPECT_TRUE(hero.Error().contains(QStringLiteral("missing.fits"))) << hero.Error().toStdString();
}

} // namespace
} // namespace halvorn::app
