/*
 * Checks how a stack finds the rectangle that enough of its used frames cover. A case paints its
 * coverage map from a function, adds the frame records and names the region expected, or none.
 * Rows and columns are judged separately against a needed count, here 0.85 × 10 = 8.5, rounded up
 * to 9, and a small share of short pixels is let through.
 */
#include "stackrecords/StackResult.h"

#include <gtest/gtest.h>

#include <functional>

namespace halvorn {
namespace {

struct CoverageCase {
    const char* Name;
    int Width, Height, Used;
    std::function<int(int x, int y)> Coverage;
    std::optional<StackResult::Region> Expected;
};

StackResult Stack(const CoverageCase& c) {
    auto coverage = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(c.Width) * c.Height);
    for (int y = 0; y < c.Height; ++y) {
        for (int x = 0; x < c.Width; ++x) {
            (*coverage)[static_cast<std::size_t>(y) * c.Width + x] = static_cast<std::uint8_t>(c.Coverage(x, y));
        }
    }
    StackResult result;
    result.Width = c.Width;
    result.Height = c.Height;
    result.Coverage = std::move(coverage);
    // Two frames more than Used are added as unused, and they must not raise the need: 0.85 × 12
    // would ask for 11 frames, and then even a coverage of 10 would fail.
    for (int k = 0; k < c.Used + 2; ++k) {
        result.Frames.push_back(StackFrameInfo{.Path = std::to_string(k), .Used = k < c.Used});
    }
    return result;
}

class WellCovered : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(WellCovered, FindsTheRowsAndColumnsCoveredByMostFrames) {
    const StackResult result = Stack(GetParam());
    EXPECT_EQ(result.UsedFrames(), GetParam().Used);
    EXPECT_EQ(result.WellCoveredRegion(0.85), GetParam().Expected);
}

// Every fourth pixel of a wide row is sampled. Short pixels at x < 20 are met at 0, 4, 8, 12 and
// 16, which is just 2 % of 250; x < 24 adds a sixth at 20 and the row drops out. Columns are
// judged over the full height: in the last case rows 4 to 7 are complete, yet columns 0 to 23 go,
// being short in half of the 8 rows. With one covered row out of 30 no column passes, so there is
// no region.
INSTANTIATE_TEST_SUITE_P(
    Cases, WellCovered,
    ::testing::Values(
        CoverageCase{"Everywhere", 40, 30, 10, [](int, int) { return 10; }, StackResult::Region{0, 0, 40, 30}},
        // Need is 9: a shifted frame leaves a band of 8 on the left (within the 2 % a row may miss) and on top.
        CoverageCase{"ShiftedBands", 1000, 400, 10, [](int x, int y) { return x < 20 || y < 3 ? 8 : 10; },
                     StackResult::Region{20, 3, 980, 397}},
        CoverageCase{"NothingWellCovered", 40, 30, 10, [](int, int) { return 3; }, std::nullopt},
        CoverageCase{"OnlyTheLastRow", 40, 30, 10, [](int, int y) { return y == 29 ? 10 : 0; }, std::nullopt},
        // 1000 wide: a row samples 250 pixels and stands 5 short ones, not 6.
        CoverageCase{"FiveShortPerRow", 1000, 8, 10, [](int x, int y) { return y < 4 && x < 20 ? 8 : 10; },
                     StackResult::Region{20, 0, 980, 8}},
        CoverageCase{"SixShortPerRow", 1000, 8, 10, [](int x, int y) { return y < 4 && x < 24 ? 8 : 10; },
                     StackResult::Region{24, 4, 976, 4}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(StackResult, DefaultsAndText) {
    // A default result has neither frames nor coverage, and asking it for a region has to give
    // none.
    const StackResult result;
    EXPECT_EQ(result.ChannelGains, std::vector<double>{1.0});
    EXPECT_EQ(result.PlaneSky, std::vector<double>{0.0});
    EXPECT_EQ(result.UsedFrames(), 0);
    EXPECT_FALSE(result.WellCoveredRegion(0.85));
    EXPECT_EQ(result, StackResult{});
    EXPECT_EQ(StackResult::Region{}.ToString(), "Region { X = 0, Y = 0, Width = 0, Height = 0 }");
}

} // namespace
} // namespace halvorn
