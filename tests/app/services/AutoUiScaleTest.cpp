#include "services/AutoUiScale.h"

#include <gtest/gtest.h>

#include <array>

namespace halvorn::app {
namespace {

constexpr std::array<double, 5> Scales = {1, 1.25, 1.5, 1.75, 2};

TEST(AutoUiScale, ProposesOneWithoutAScreenOrItsPhysicalResolution) {
    const AutoUiScale::Screen big{.WorkingWidth = 3840, .WorkingHeight = 2160, .PhysicalDpi = 172};
    EXPECT_EQ(AutoUiScale::Pick(std::nullopt, 1, Scales), 1.0);
    EXPECT_EQ(AutoUiScale::Pick(big, 0, Scales), 1.0);
    EXPECT_EQ(AutoUiScale::Pick(big, -1, Scales), 1.0);
    EXPECT_EQ(AutoUiScale::Pick(AutoUiScale::Screen{.WorkingWidth = 3840, .WorkingHeight = 2160}, 1, Scales), 1.0);
}

TEST(AutoUiScale, TakesTheNearestScaleThatLeavesTheWindowRoom) {
    struct Case {
        int Width;
        int Height;
        double Dpi;
        double Scaling;
        double Expected;
    };
    const Case cases[] = {
        {2200, 1360, 172, 1, 2},       // target 2, and the window fits at 2
        {1920, 1080, 172, 1, 1.5},     // 2 and 1.75 leave less than 1100 units of width
        {1600, 900, 172, 1, 1.25},     // 1.5 leaves 1067 units
        {1280, 720, 172, 1, 1},        // nothing above 1 fits
        {3840, 2160, 172, 2, 1},       // the render scaling already enlarges everything twice
        {3840, 2160, 118.25, 1, 1.25}, // target 1.375 lies as near 1.25 as 1.5: the smaller wins
        {3840, 2160, 96, 1, 1},        {3840, 2160, 400, 1, 2}, // beyond the largest scale
    };
    for (const auto& c : cases) {
        const AutoUiScale::Screen screen{.WorkingWidth = c.Width, .WorkingHeight = c.Height, .PhysicalDpi = c.Dpi};
        EXPECT_EQ(AutoUiScale::Pick(screen, c.Scaling, Scales), c.Expected)
            << c.Width << "x" << c.Height << " at " << c.Dpi << " dpi, scaling " << c.Scaling;
    }
}

} // namespace
} // namespace halvorn::app
