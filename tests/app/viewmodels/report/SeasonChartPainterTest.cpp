/*
 * Checks the season chart by painting plans of made-up nights into small images, then reading back
 * the returned measurements and the pixels. The fixture's Paint clears the image, paints with
 * daylight ink and ends the painter before a test looks at the result. Widths, scale and month
 * ticks are compared as numbers, and pixels are probed where something must or must not be drawn.
 */
#include "viewmodels/report/paint/SeasonChartPainter.h"

#include "common/NumberCulture.h"
#include "services/NightVision.h"
#include "viewmodels/report/paint/ReportInk.h"
#include "viewmodels/report/planner/TargetPlan.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace halvorn::app {
namespace {

using namespace std::chrono;

// A plan of `count` nights from `first` on, each with the same up and usable hours but the best one.
std::unique_ptr<TargetPlan> Plan(year_month_day first, double best, int count = 365, double usable = 0.5) {
    std::vector<PlanNight> nights;
    for (int i = 0; i < count; ++i) {
        // The best night sits in the middle, at index 182 of 365. Capping the others at 0.4 or
        // best, whichever is less, keeps best the maximum even for a value under 0.4.
        const double up = i == count / 2 ? best : std::min(best, 0.4);
        nights.push_back({.Evening = year_month_day(sys_days(first) + days(i)),
                          .DarkHours = 8,
                          .UpHours = up,
                          .UsableHours = std::min(up, usable)});
    }
    return std::make_unique<TargetPlan>(TargetPlan::Contents{.Target = "M 94", .Nights = nights, .GoodHours = 0.5});
}

class SeasonChartPainterTest : public ::testing::Test {
protected:
    std::optional<SeasonChartPainter::Drawn> Paint(QImage& image, const TargetPlan* plan) {
        // A QImage made from a size alone has undefined pixels, and IsBlank and the alpha probes
        // need a known start.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        return SeasonChartPainter::Paint(painter, image.size(), plan, m_ink);
    }
    static bool IsBlank(const QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).alpha() != 0) {
                    return false;
                }
            }
        }
        return true;
    }

    NightVision m_day{false};
    ReportInk m_ink{m_day, NumberCulture::Invariant()};
};

// The limit is 50 pixels: a width of 49 is refused and 50 is painted at the same height. A null
// plan and a plan of zero nights are refused even with ample room.
TEST_F(SeasonChartPainterTest, NothingIsDrawnWithoutPlanNightsOrRoom) {
    const auto plan = Plan(2025y / 3 / 20, 3);
    const auto empty = Plan(2025y / 3 / 20, 3, 0);
    QImage narrow(49, 96, QImage::Format_ARGB32);
    EXPECT_FALSE(Paint(narrow, plan.get()));
    EXPECT_TRUE(IsBlank(narrow));
    QImage wide(600, 96, QImage::Format_ARGB32);
    EXPECT_FALSE(Paint(wide, nullptr));
    EXPECT_FALSE(Paint(wide, empty.get()));
    EXPECT_TRUE(IsBlank(wide));
    QImage least(50, 96, QImage::Format_ARGB32);
    EXPECT_TRUE(Paint(least, plan.get()));
}

TEST_F(SeasonChartPainterTest, ColumnsShareTheWidthAndAreAtLeastOnePixel) {
    const auto plan = Plan(2025y / 3 / 20, 3);
    for (const auto& [width, column] : {std::pair{600, 600.0 / 365}, std::pair{300, 300.0 / 365}}) {
        QImage image(width, 96, QImage::Format_ARGB32);
        const auto drawn = Paint(image, plan.get());
        ASSERT_TRUE(drawn);
        // ColumnWidth is the unrounded share, 1.64 or 0.82 pixels. In the narrow case it is below
        // one pixel, so the pixel probe must show that the last night still leaves colour.
        EXPECT_DOUBLE_EQ(drawn->ColumnWidth, column);
        EXPECT_DOUBLE_EQ(drawn->Baseline, 80);
        // The last column reaches the right edge, just under the baseline's plot.
        EXPECT_GT(image.pixelColor(width - 1, 79).alpha(), 0) << width;
    }
}

TEST_F(SeasonChartPainterTest, ScaleIsTheBestNightAtLeastOneHour) {
    NumberCulture comma;
    comma.DecimalSeparator = ",";
    const ReportInk commaInk(m_day, comma);
    struct Case {
        double Best;
        double Scale;
        double GoodLineY;
    };
    // The scale has a floor of one hour. The plot is 66 pixels high above the baseline at 80, so
    // the line for 0.5 good hours lies at 80 - 33 = 47 for the first case and at about 75.5 for
    // the second.
    for (const Case& row : {Case{0.6, 1, 80 - 0.5 * 66}, Case{7.26, 7.26, 80 - 0.5 / 7.26 * 66}}) {
        const auto plan = Plan(2025y / 3 / 20, row.Best);
        QImage image(600, 96, QImage::Format_ARGB32);
        const auto drawn = Paint(image, plan.get());
        ASSERT_TRUE(drawn);
        EXPECT_DOUBLE_EQ(drawn->Scale, row.Scale);
        EXPECT_DOUBLE_EQ(drawn->GoodLineY, row.GoodLineY);
    }
    EXPECT_EQ(NumberCulture::Invariant().Format(7.26, "0.#"), "7.3");
    // The top left holds the scale's label; the columns start below its room.
    const auto plan = Plan(2025y / 3 / 20, 7.26);
    QImage image(600, 96, QImage::Format_ARGB32);
    ASSERT_TRUE(Paint(image, plan.get()));
    bool labelled = false;
    // The plot's top is at 80 - 66 = 14, and the tallest column stands near x = 299, so colour
    // found here is not a column.
    for (int y = 0; y < 14 && !labelled; ++y) {
        for (int x = 2; x < 30 && !labelled; ++x) {
            labelled = image.pixelColor(x, y).alpha() != 0;
        }
    }
    EXPECT_TRUE(labelled);
}

// A month already under way gets its tick at night 0 if the plan starts by the 15th. From 20 March
// the first tick waits for 1 April, 12 nights on.
TEST_F(SeasonChartPainterTest, PartialMonthGetsATickOnlyFromTheFifteenthBack) {
    struct Case {
        year_month_day First;
        int FirstTickNight;
        const char* FirstLabel;
    };
    for (const Case& row : {Case{2025y / 3 / 20, 12, "Apr"}, Case{2025y / 3 / 10, 0, "Mar"},
                            Case{2025y / 3 / 15, 0, "Mar"}, Case{2025y / 3 / 1, 0, "Mar"}}) {
        const auto plan = Plan(row.First, 3);
        QImage image(600, 96, QImage::Format_ARGB32);
        const auto drawn = Paint(image, plan.get());
        ASSERT_TRUE(drawn);
        ASSERT_FALSE(drawn->MonthTicks.empty());
        EXPECT_EQ(drawn->MonthTicks.front().Night, row.FirstTickNight);
        EXPECT_EQ(drawn->MonthTicks.front().Label, QString::fromLatin1(row.FirstLabel));
    }
}

TEST_F(SeasonChartPainterTest, MonthNameWithin24PixelsOfTheRightEdgeIsLeftOut) {
    // 365 nights from the 2nd of March: the 1st of March next year is night 364, at x = 598.4 of 600.
    const auto plan = Plan(2025y / 3 / 2, 3);
    QImage image(600, 96, QImage::Format_ARGB32);
    const auto drawn = Paint(image, plan.get());
    ASSERT_TRUE(drawn);
    const auto& last = drawn->MonthTicks.back();
    EXPECT_EQ(last.Night, 364);
    EXPECT_FALSE(last.Label.has_value());
    // The limit lies at x = 576. The 1st of February, night 336, stands at 552.3 and keeps its
    // name.
    for (const auto& tick : drawn->MonthTicks) {
        EXPECT_EQ(tick.Label.has_value(), tick.X + 24 < 600) << tick.Night;
    }
    // The tick itself is drawn under the baseline.
    EXPECT_GT(image.pixelColor(static_cast<int>(last.X), 82).alpha(), 0);
}

TEST_F(SeasonChartPainterTest, NightVisionDrawsNoGreenOrBlue) {
    const NightVision night(true);
    const ReportInk ink(night, NumberCulture::Invariant());
    const auto plan = Plan(2025y / 3 / 20, 3);
    QImage image(600, 96, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&image);
        ASSERT_TRUE(SeasonChartPainter::Paint(painter, image.size(), plan.get(), ink));
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // ASSERT stops at the first wrong pixel instead of reporting up to 57,600 of them.
            ASSERT_EQ(colour.green(), 0) << x << "," << y;
            ASSERT_EQ(colour.blue(), 0) << x << "," << y;
        }
    }
}

} // namespace
} // namespace halvorn::app
