/*
 * Paints histograms into an image in memory and reads pixels back to check the scale, the marks
 * and the colours. HistogramPicture is tested as plain drawing code, mostly through Painted, while
 * the last test goes through the HistogramPlot item and its mode switch. AreaTop and BlueTop turn
 * a pixel column into the height of its area, so the expected rows follow from the plot's
 * geometry: a border 1 wide, a base at the bottom and a top three rows below the upper edge.
 */
#include "services/HistogramPicture.h"
#include "services/NightVision.h"
#include "window/HistogramPlot.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// Leaves 200 across inside a border of 1 on either side, so a value from 0 to 1 falls at 1 + value
// × 200, rounded, plus 0.5 for the pixel's centre: 0.5 gives 101.5.
constexpr int Width = 202;
constexpr int Height = 76;

QImage Painted(const HistogramPicture::Plot& plot) {
    QImage image(Width, Height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    HistogramPicture::Paint(painter, QSizeF(Width, Height), plot, NightVision(false));
    painter.end();
    return image;
}

// How far up a column is painted in the area's grey (or any colour brighter than the background): the first row from
// the top whose pixel is not background.
int AreaTop(const QImage& image, int x) {
    const QColor background(0x0B, 0x0F, 0x14);
    for (int y = 2; y < Height - 2; ++y) {
        const QColor pixel = image.pixelColor(x, y);
        // The differences of the three channels are added and must pass 30, so faint blending over
        // the background does not count as area.
        if (std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green()) +
                std::abs(pixel.blue() - background.blue()) >
            30) {
            return y;
        }
    }
    // Nothing found gives Height, one past the last row, so an empty column compares as lower than
    // any painted one.
    return Height;
}

// A plot with no area: only the background inside the border.
bool OnlyBackgroundInside(const QImage& image) {
    const QColor background(0x0B, 0x0F, 0x14);
    for (int y = 4; y < Height - 4; ++y) {
        for (int x = 4; x < Width - 4; ++x) {
            if (image.pixelColor(x, y) != background) {
                return false;
            }
        }
    }
    return true;
}

struct MarkCase {
    const char* Name;
    double Value;
    // Empty when the mark is not to be drawn: outside 0 to 1, or not a number.
    std::optional<double> X;
};

void PrintTo(const MarkCase& row, std::ostream* out) {
    *out << row.Name;
}

class HistogramPlotMark : public ::testing::TestWithParam<MarkCase> {};

TEST_P(HistogramPlotMark, FallsOnItsPixel) {
    EXPECT_EQ(HistogramPicture::MarkX(GetParam().Value, Width), GetParam().X);
}

INSTANTIATE_TEST_SUITE_P(Marks, HistogramPlotMark,
                         ::testing::Values(MarkCase{"left_edge", 0, 1.5}, MarkCase{"right_edge", 1, 201.5},
                                           MarkCase{"middle", 0.5, 101.5},
                                           // 0.0025 × 200 + 1 = 1.5 rounds to the even 2
                                           MarkCase{"half_rounds_to_even", 0.0025, 2.5},
                                           MarkCase{"below_the_range", -0.2, std::nullopt},
                                           MarkCase{"above_the_range", 1.3, std::nullopt},
                                           MarkCase{"not_a_number", std::nan(""), std::nullopt}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(HistogramPlot, ClampsTheStretchMarksButNotTheSky) {
    const HistogramPicture::Plot plot{.Black = -0.2, .White = 1.3, .Sky = 1.3};
    const auto lines = HistogramPicture::LinesOf(plot, Width);
    EXPECT_EQ(lines.Black, 1.5) << "black below 0 is drawn at the left edge";
    EXPECT_EQ(lines.White, Width - 0.5) << "white above 1 is drawn at the right edge";
    EXPECT_FALSE(lines.Sky.has_value()) << "the sky is not clamped: outside the range it is not drawn";
    EXPECT_FALSE(lines.Mid.has_value());
    const QImage image = Painted(plot);
    EXPECT_EQ(image.pixelColor(1, Height / 2), QColor(0x5B, 0x9B, 0xF0)) << "the black line's pixel column";
}

TEST(HistogramPlot, OneBinOrOnlyZerosDrawsNoArea) {
    for (const auto& counts : {std::vector<int>{500}, std::vector<int>(256, 0), std::vector<int>{}}) {
        SCOPED_TRACE(counts.size());
        EXPECT_TRUE(OnlyBackgroundInside(Painted({.Counts = counts})));
    }
}

TEST(HistogramPlot, AnEmptyBinTouchesTheBaseAndTheFullestReachesThreeBelowTheTop) {
    std::vector<int> counts(10, 0);
    counts[4] = 1000;
    const QImage image = Painted({.Counts = counts});
    // The middle of bin 4 out of 10: 1 + 4.5 × 200 / 10 = 91. The empty bin 1 has its middle at
    // 31.
    const int fullest = static_cast<int>(1 + 4.5 * (Width - 2) / 10.0);
    const int empty = static_cast<int>(1 + 1.5 * (Width - 2) / 10.0);
    EXPECT_NEAR(AreaTop(image, fullest), 3, 1);
    EXPECT_GE(AreaTop(image, empty), Height - 3);
}

// The first row from the top whose blue is strong: the top of the blue area, drawn last over the others.
int BlueTop(const QImage& image, int x) {
    for (int y = 2; y < Height - 2; ++y) {
        if (image.pixelColor(x, y).blue() > 110) {
            return y;
        }
    }
    return Height;
}

TEST(HistogramPlot, ThreeChannelsShareOneScale) {
    const std::vector<int> full(16, 1000);
    const std::vector<int> weak(16, 31); // ln 32 is half of ln 1001
    const int x = Width / 2;
    const int alone = BlueTop(Painted({.Channels = {weak, weak, weak}}), x);
    const int beside = BlueTop(Painted({.Channels = {full, weak, weak}}), x);
    EXPECT_NEAR(alone, 3, 1) << "the strongest channel reaches the top";
    // The expected row is 76 - 1 - 0.5 × 72 = 39, half of the 72 rows between base and top.
    EXPECT_NEAR(beside, Height - 1 - 0.5 * (Height - 4), 2) << "a weaker channel is not stretched to the top";
}

TEST(HistogramPlot, TwoOrFourChannelsFallBackToTheCounts) {
    const std::vector<int> counts(16, 100);
    for (const std::size_t channels : {2U, 4U}) {
        SCOPED_TRACE(channels);
        const QImage image =
            Painted({.Counts = counts, .Channels = std::vector<std::vector<int>>(channels, std::vector<int>(16, 0))});
        // The channels hold only zeros, so if they were drawn this pixel would show no area. Ten
        // rows above the bottom lies well inside the area of the even counts.
        const QColor pixel = image.pixelColor(Width / 2, Height - 10);
        EXPECT_NEAR(pixel.red(), pixel.blue(), 40) << "the grey area, not the colour ones";
        EXPECT_GT(pixel.red(), 80);
    }
}

TEST(HistogramPlot, NothingBelowEightAcrossOrDown) {
    QImage image(7, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    HistogramPicture::Paint(painter, QSizeF(7, 40), {.Counts = {1, 2, 3}}, NightVision(false));
    painter.end();
    // Not even the background is painted, so the transparent fill shows through. The width of 7 is
    // what is too small here; 40 down is enough.
    EXPECT_EQ(image.pixelColor(3, 20).alpha(), 0);
}

// The item paints in the mode it was set to last, switched either way: night vision's reds, then day colours again.
TEST(HistogramPlot, TheItemPaintsInTheModeSetLast) {
    HistogramPlot item;
    item.setSize(QSizeF(Width, Height));
    // The fullest bin is the middle one, where the column at Width / 2 is read.
    item.setCounts({0, 50, 100, 50, 0});
    const auto areaColour = [&] {
        QImage image(Width, Height, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        item.paint(&painter);
        painter.end();
        const int x = Width / 2;
        // Four rows below the top avoids the blended edge; the limit keeps the row inside the
        // image when AreaTop finds nothing and gives Height.
        return image.pixelColor(x, std::min(Height - 3, AreaTop(image, x) + 4));
    };
    const QColor day = areaColour();
    ASSERT_TRUE(day.green() > 0 || day.blue() > 0) << "the day area is grey";
    // Switching back and forth shows up colours that were kept from an earlier mode.
    for (const bool night : {true, false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        item.setNightVision(night);
        const QColor shown = areaColour();
        if (night) {
            EXPECT_EQ(shown.green(), 0);
            EXPECT_EQ(shown.blue(), 0);
            EXPECT_GT(shown.red(), 0);
        } else {
            EXPECT_EQ(shown, day);
        }
    }
}

} // namespace
} // namespace halvorn::app
