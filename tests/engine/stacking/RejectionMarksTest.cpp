#include "stacking/buildup/RejectionMarks.h"

#include <gtest/gtest.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <stdexcept>
#include <vector>

namespace halvorn {
namespace {

TEST(RejectionMarks, ABottomRowPixelLandsInTheLastDisplayRow) {
    // 10 x 6 pixels in cells of 3: a 3 x 2 map, the rightmost column and no rows left out.
    RejectionMarks marks(10, 6, 3, {.X = 2, .Y = 4, .Width = 4, .Height = 2});
    marks.Mark(4);          // stored row 0, column 4: display row 5, map cell (1, 1), window (2, 1)
    marks.Mark(9);          // column 9 lies beyond the whole cells
    marks.Mark(5 * 10 + 0); // stored row 5: display row 0, cell (0, 0), outside the window
    marks.Mark(-1);         // outside the stack
    marks.Mark(60);
    const BuildUpRejection report = marks.Report(3, 8, "light.fits", 5);
    EXPECT_EQ(report.Done, 3);
    EXPECT_EQ(report.Total, 8);
    EXPECT_EQ(report.FramePath, "light.fits");
    EXPECT_EQ(report.Rejected, 5);
    EXPECT_EQ(report.Width, 3);
    EXPECT_EQ(report.Height, 2);
    EXPECT_EQ(report.Bin, 3);
    ASSERT_TRUE(report.Map && report.CropMap);
    EXPECT_EQ(*report.Map, (std::vector<int>{1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(*report.CropMap, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(report.CropX, 2);
    EXPECT_EQ(report.CropY, 4);
    EXPECT_EQ(report.CropWidth, 4);
    EXPECT_EQ(report.CropHeight, 2);
}

TEST(RejectionMarks, CountsEveryMarkFromManyThreads) {
    const int width = 300;
    const int height = 200;
    RejectionMarks marks(width, height, 100, {.X = 0, .Y = 0, .Width = 300, .Height = 200});
    // Every pixel marked three times, from rows handed out to any thread.
    tbb::parallel_for(tbb::blocked_range<int>(0, 3 * height), [&](const auto& rows) {
        for (int r = rows.begin(); r != rows.end(); ++r) {
            for (int x = 0; x < width; ++x) {
                marks.Mark(static_cast<std::int64_t>(r % height) * width + x);
            }
        }
    });
    const auto report = marks.Report(1, 1, "", 0);
    EXPECT_EQ(*report.Map, std::vector<int>(6, 3 * 100 * 100));
    EXPECT_EQ(*report.CropMap, std::vector<std::uint8_t>(300 * 200, 1));
}

TEST(RejectionMarks, ABinBelowOneIsACallerError) {
    EXPECT_THROW(RejectionMarks(10, 10, 0, {}), std::invalid_argument);
}

} // namespace
} // namespace halvorn
