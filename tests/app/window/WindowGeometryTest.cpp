/*
 * Checks how a window's size, place and maximized state are stored, restored and chosen at a first
 * start. A test builds a WindowGeometry over a settings object, hand-driven services and two
 * callbacks, one counting saves and one giving the current snapshot. It then feeds in snapshots,
 * moves the clock itself and reads the settings and counters, so there is no real window and no
 * real waiting.
 */
#include "window/WindowGeometry.h"

#include "settings/AppSettings.h"
#include "viewmodels/ManualServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace halvorn::app {
namespace {

using State = WindowGeometry::State;
using Snapshot = WindowGeometry::Snapshot;

class WindowGeometryTest : public ::testing::Test {
protected:
    // Both callbacks capture the fixture, so the geometry must not outlive it. The counters run on
    // over several geometries made in one test.
    WindowGeometry Make() {
        return WindowGeometry(
            m_settings, m_services,
            [this](WindowGeometry::SaveWhen when) {
                ++m_saves;
                m_waitedSaves += when == WindowGeometry::SaveWhen::Now ? 1 : 0;
            },
            [this] { return m_now; });
    }

    AppSettings m_settings;
    testing::ManualServices m_services;
    int m_saves = 0;
    // The saves that waited for the file: the closing store's only.
    int m_waitedSaves = 0;
    Snapshot m_now{.Width = 1000, .Height = 700, .Position = {10, 20}};
};

TEST_F(WindowGeometryTest, AStoredPositionCountsOnScreenWithinTheMargins) {
    const std::vector<QRect> screens{QRect(0, 0, 1920, 1080)};
    struct Case {
        double X;
        double Y;
        bool OnScreen;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The bounds are inclusive: on this screen x runs from -40 to 1800 (1920 - 120) and y from -20
    // to 1000 (1080 - 80). A NaN coordinate is off screen.
    const Case cases[] = {
        {-40, 500, true},  {-41, 500, false}, {1800, 500, true},  {1801, 500, false}, {500, -20, true},
        {500, -21, false}, {500, 1000, true}, {500, 1001, false}, {nan, 500, false},  {500, nan, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowGeometry::IsOnScreen(c.X, c.Y, screens), c.OnScreen) << c.X << ", " << c.Y;
    }
    EXPECT_FALSE(WindowGeometry::IsOnScreen(0, 0, {}));
    // The second screen, right of the first, takes what lies beyond the first.
    EXPECT_TRUE(WindowGeometry::IsOnScreen(2500, 500, {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)}));
}

TEST_F(WindowGeometryTest, ASmallStoredSizeRestoresAsTheMinimumAndAnOffScreenPlaceIsLeftToTheSystem) {
    m_settings.Width = 500;
    m_settings.Height = 300;
    m_settings.X = 5000.7;
    m_settings.Y = 10;
    m_settings.Maximized = true;
    const auto geometry = Make();
    // 500 by 300 is raised to 900 by 560. 5000.7 lies past 1800, so the position is dropped while
    // the maximized state is kept.
    EXPECT_EQ(geometry.Restore({QRect(0, 0, 1920, 1080)}),
              (WindowGeometry::Restored{.Width = 900, .Height = 560, .Position = std::nullopt, .Maximized = true}));
    // The settings are read at Restore, not when the geometry is made. The fraction is cut, not
    // rounded: 100.9 gives 100.
    m_settings.X = 100.9;
    EXPECT_EQ(geometry.Restore({QRect(0, 0, 1920, 1080)}).Position, QPoint(100, 10));
}

TEST_F(WindowGeometryTest, AFirstStartTakesAtMostMostOfTheWorkingAreaButNoLessThanTheMinimum) {
    const auto geometry = Make();
    struct Case {
        WindowGeometry::Screen Screen;
        WindowGeometry::Placement Expected;
    };
    // 95 % of 1366 is over 1280, so the width stays 1280 and x is (1366 - 1280) / 2 = 43. At scale
    // 1.5 the 1280 by 800 window covers 1920 by 1200 of the screen's pixels, so x is (2560 - 1920)
    // / 2 = 320.
    const Case cases[] = {
        {{QRect(0, 0, 1366, 728), 1}, {.Width = 1280, .Height = 0.95 * 728, .Position = {43, 18}}},
        {{QRect(0, 0, 2560, 1400), 1.5}, {.Width = 1280, .Height = 800, .Position = {320, 100}}},
        // A screen narrower than the window's minimum: the minimum, at the left edge, still centred in height.
        {{QRect(0, 0, 800, 800), 1}, {.Width = 900, .Height = 760, .Position = {0, 20}}},
    };
    for (const auto& c : cases) {
        const auto placement = geometry.FirstStart(1, c.Screen, State::Normal);
        ASSERT_TRUE(placement.has_value());
        EXPECT_DOUBLE_EQ(placement->Width, c.Expected.Width);
        EXPECT_NEAR(placement->Height, c.Expected.Height, 1e-9);
        EXPECT_EQ(placement->Position, c.Expected.Position);
    }
    EXPECT_FALSE(geometry.FirstStart(1, std::nullopt, State::Normal));
    EXPECT_FALSE(geometry.FirstStart(1, cases[0].Screen, State::Maximized));
    m_settings.X = 0;
    EXPECT_FALSE(geometry.FirstStart(1, cases[0].Screen, State::Normal)) << "only the first start is placed";
}

TEST_F(WindowGeometryTest, TwentyMovesInABurstSaveOnceHalfASecondAfterTheLast) {
    auto geometry = Make();
    for (int i = 0; i < 20; ++i) {
        m_now.Position = {10 + i, 20};
        geometry.OnChanged(m_now);
        m_services.Advance(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(m_saves, 0);
    // The last move was 20 ms ago, so this reaches 499 ms and the next millisecond completes the
    // 500. Each move restarts the delay.
    m_services.Advance(std::chrono::milliseconds(479));
    EXPECT_EQ(m_saves, 0);
    m_services.Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(m_saves, 1);
    EXPECT_EQ(m_settings.X, 29);
    m_services.Advance(std::chrono::seconds(5));
    EXPECT_EQ(m_saves, 1);
    EXPECT_EQ(m_waitedSaves, 0) << "a move's save is written off the UI thread";
}

TEST_F(WindowGeometryTest, AMaximizedWindowStoresItsLastNormalGeometryAndOneNeverNormalItsCurrentBounds) {
    {
        auto geometry = Make();
        geometry.OnChanged(m_now);
        const Snapshot maximized{.WindowState = State::Maximized, .Width = 1920, .Height = 1050, .Position = {0, 0}};
        geometry.OnChanged(maximized);
        geometry.Close(maximized);
        EXPECT_EQ(m_settings.Width, 1000);
        EXPECT_EQ(m_settings.Height, 700);
        EXPECT_EQ(m_settings.X, 10);
        EXPECT_TRUE(m_settings.Maximized);
    }
    auto geometry = Make();
    geometry.Close({.WindowState = State::Maximized, .Width = 1920, .Height = 1050, .Position = {0, 0}});
    EXPECT_EQ(m_settings.Width, 1920);
    EXPECT_EQ(m_settings.X, 0);
    EXPECT_TRUE(m_settings.Maximized);
    // One save per Close: the clock never moved, so the delayed save of the earlier changes did
    // not run.
    EXPECT_EQ(m_saves, 2);
    EXPECT_EQ(m_waitedSaves, 2) << "the closing store holds the window until the file has it";
}

} // namespace
} // namespace halvorn::app
