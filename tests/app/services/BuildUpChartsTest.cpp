/*
 * Checks the noise and drift charts in two ways: the helpers that compute scales, places, marked
 * columns and captions are called directly, and whole charts are painted into small images whose
 * pixels are read back. Images start out transparent, so an alpha above 0 proves that something
 * was drawn there, and equality with a blank image proves that nothing was. The pixel tests work
 * out where to look from the same geometry that the helper tests pin down, so a change to margins
 * or scaling has to be carried through both.
 */
#include "services/BuildUpCharts.h"

#include "services/NightVision.h"

#include <QImage>
#include <QLocale>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace halvorn::app {
namespace {

using Noise = BuildUpCharts::NoisePoint;
using Drift = BuildUpCharts::DriftPoint;

// Put into a channel it is passed over; as the measured value it rules the point out (see the
// cases of the noise scale).
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A new QImage holds undefined pixels, so the fill is needed before any comparison. Size and
// format must match those of the painted images for equality to hold.
QImage Blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage PaintedNoise(const std::vector<Noise>& points, int current, int width = 200, int height = 92) {
    QImage image = Blank(width, height);
    QPainter painter(&image);
    BuildUpCharts::PaintNoise(painter, image.size(), points, current, NightVision(false));
    return image;
}

// The C locale keeps the decimal point in the caption the same on every machine.
QImage PaintedDrift(const std::vector<Drift>& points, int current, int width = 96, int height = 92) {
    QImage image = Blank(width, height);
    QPainter painter(&image);
    BuildUpCharts::PaintDrift(painter, image.size(), points, current, NightVision(false), QLocale::c());
    return image;
}

// An empty Top means that the points give no scale at all.
struct TopCase {
    const char* Name;
    std::vector<Noise> Points;
    std::optional<double> Top;
};

// The top is the largest measured, ideal or channel value plus 8 percent: channels 2, 12 and NaN
// beside measured 4 give 12 * 1.08 = 12.96. Without a value above zero there is no top.
TEST(BuildUpCharts, TheNoiseScaleTopsTheLargestValue) {
    const TopCase cases[] = {
        {"measured", {{.Measured = 10, .Ideal = 8}, {.Measured = 5, .Ideal = 6}}, 10 * 1.08},
        {"ideal above", {{.Measured = 4, .Ideal = 9}}, 9 * 1.08},
        {"plane above", {{.Measured = 4, .Ideal = 3, .Channels = {2, 12, NaN}}}, 12 * 1.08},
        {"final counts too", {{.Measured = 4, .Ideal = 3}, {.Measured = 20, .Ideal = 1, .Final = true}}, 20 * 1.08},
        {"all zero", {{.Measured = 0, .Ideal = 0, .Channels = {0, -1, 0}}}, std::nullopt},
        {"measured not a number", {{.Measured = NaN, .Ideal = 3}}, std::nullopt},
        {"none", {}, std::nullopt},
    };
    for (const TopCase& c : cases) {
        const std::optional<double> top = BuildUpCharts::NoiseTop(c.Points);
        // Must stop the test on a mismatch, because the comparison below dereferences both
        // optionals.
        ASSERT_EQ(top.has_value(), c.Top.has_value()) << c.Name;
        if (top) {
            EXPECT_DOUBLE_EQ(*top, *c.Top) << c.Name;
        }
    }
}

// A final point is plotted only when it is alone, as in the first list. A single column sits at
// the plot's left edge, x 34, where spacing by count - 1 would divide by zero.
TEST(BuildUpCharts, PlottedPointsAndTheMarkedColumn) {
    const std::vector<Noise> onlyFinal{{.Measured = 3, .Ideal = 3, .Final = true}};
    ASSERT_EQ(BuildUpCharts::Plotted(onlyFinal).size(), 1U);
    EXPECT_DOUBLE_EQ(BuildUpCharts::NoisePlace(0, 1, 3, 6, QSizeF(200, 92)).x(), 34);
    // The final point at index 3 has no column of its own, so 3 and anything beyond it mark the
    // last plotted column, 2. Negative values mark none.
    const std::vector<Noise> run{{.Measured = 9}, {.Measured = 6}, {.Measured = 5}, {.Measured = 4, .Final = true}};
    struct MarkCase {
        int Current;
        std::optional<int> Column;
    };
    const MarkCase marks[] = {{-5, std::nullopt}, {-1, std::nullopt}, {0, 0}, {2, 2}, {3, 2}, {40, 2}};
    for (const MarkCase& c : marks) {
        EXPECT_EQ(BuildUpCharts::MarkedColumn(run, c.Current), c.Column) << c.Current;
    }
    const QPointF last = BuildUpCharts::NoisePlace(2, 3, 0, 10, QSizeF(200, 92));
    EXPECT_DOUBLE_EQ(last.x(), 34 + 160); // the plot's right end
    EXPECT_DOUBLE_EQ(last.y(), 6 + 72);   // value 0 on the axis
}

TEST(BuildUpCharts, NoiseCurvePixels) {
    // Nothing at all for zero values or a chart too small.
    EXPECT_EQ(PaintedNoise({{.Measured = 0, .Ideal = 0}}, 0), Blank(200, 92));
    // One pixel below 40 in width is already too small for the chart.
    EXPECT_EQ(PaintedNoise({{.Measured = 5, .Ideal = 5}}, 0, 39, 92), Blank(39, 92));
    // With -1 no column is marked.
    const QImage drawn = PaintedNoise({{.Measured = 10, .Ideal = 9}, {.Measured = 6, .Ideal = 6}}, -1);
    // The left axis in grey and the measured line's first dot in lavender.
    EXPECT_GT(std::max(drawn.pixelColor(33, 40).alpha(), drawn.pixelColor(34, 40).alpha()), 0);
    EXPECT_EQ(drawn.pixelColor(10, 40).alpha(), 0); // left of the axis only the labels are drawn
    // Column 1 of 2 is the point with value 6, at the plot's right end, x 194. The top must be the
    // one the painter derives itself: largest value 10, times 1.08.
    const QPointF first = BuildUpCharts::NoisePlace(1, 2, 6, 10 * 1.08, QSizeF(200, 92));
    const QColor dot = drawn.pixelColor(first.toPoint());
    EXPECT_EQ(dot, QColor(0xA4, 0x8B, 0xE6));
}

struct CaptionCase {
    std::vector<Drift> Points;
    int Current;
    const char* Text;
};

TEST(BuildUpCharts, DriftCaptions) {
    const CaptionCase cases[] = {{{{.X = 1, .Y = -1.5}}, -1, "±2 px"},
                                 {{{.X = 3.4, .Y = 0}}, -1, "±3 px"},
                                 {{{.X = 3, .Y = 4, .Rotation = 0}}, 0, "5.0 px · 0.00°"},
                                 {{{.X = 3, .Y = 4, .Rotation = 0.5}}, 7, "5.0 px · +0.50°"},
                                 {{{.X = 0, .Y = 1, .Rotation = -0.5}}, 0, "1.0 px · -0.50°"},
                                 {{{.X = 0, .Y = 1, .Rotation = -0.001}}, 0, "1.0 px · 0.00°"}};
    for (const CaptionCase& c : cases) {
        EXPECT_EQ(BuildUpCharts::DriftCaption(c.Points, c.Current, QLocale::c()).toStdString(), c.Text) << c.Text;
    }
    // The largest offset here is 1, yet the extent is 2: tiny drifts are not blown up to fill the
    // plot.
    EXPECT_DOUBLE_EQ(BuildUpCharts::DriftExtent({{.X = 0.5, .Y = -1}}), 2);
}

TEST(BuildUpCharts, DriftPlotPixels) {
    EXPECT_EQ(PaintedDrift({{.X = 1}}, -1, 96, 39), Blank(96, 39));
    // One point: no track, its dot at full accent strength where the scale puts it.
    const QImage drawn = PaintedDrift({{.X = 2, .Y = 0}}, -1);
    // The square's side is min(96, 78) = 78, so r is 39 and q is 35 / 2.3, about 15.2 pixels per
    // unit at extent 2. The dot for X 2 is then expected at x 48 + 30.4, rounded to 78, and y 39.
    const double side = std::min(96.0, 92.0 - 14);
    const double r = side / 2;
    const double q = (r - 4) / (1.15 * 2);
    EXPECT_EQ(drawn.pixelColor(QPoint(static_cast<int>(std::lround(48 + 2 * q)), static_cast<int>(std::lround(r)))),
              QColor(0xA4, 0x8B, 0xE6));
    // The frame's corner lies inside the square: its top edge is drawn in the grid colour.
    EXPECT_GT(drawn.pixelColor(QPoint(48 - 20, 0)).alpha(), 0);
}

} // namespace
} // namespace halvorn::app
