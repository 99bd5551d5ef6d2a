/*
 * Checks how the panel layout of a mosaic is measured, described, clicked on and painted. The
 * painter's functions take the layout as a list of maps with named values, and the helper Panel
 * builds such a map. MetricsOf gives the scale and offsets between canvas and control, and the
 * click and pixel tests use the same numbers to work out their positions. Painting is checked on
 * images through single pixels and a count, not against a stored picture.
 */
#include "viewmodels/mosaic/MosaicLayoutPainter.h"

#include <QImage>
#include <QPainter>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// A panel of a 200 × 100 canvas of 5.00° × 2.50° at 90″/px, centred on RA 83.8221°, Dec −5.3911°.
QVariantMap Panel(std::vector<QPointF> corners, const QString& title = QStringLiteral("M 42"), bool solved = false) {
    // The corners differ between panels while the canvas values are the same in all of them. They
    // agree with each other: 200 pixels of 90″ are 18000″, or 5.00°.
    QVariantList points;
    for (const QPointF& corner : corners) {
        points.push_back(corner);
    }
    return {{QStringLiteral("Corners"), points},      {QStringLiteral("Title"), title},
            {QStringLiteral("HasWcs"), solved},       {QStringLiteral("RaDeg"), 83.8221},
            {QStringLiteral("DecDeg"), -5.3911},      {QStringLiteral("CanvasWidth"), 200},
            {QStringLiteral("CanvasHeight"), 100},    {QStringLiteral("PixelScaleArcsec"), 90.0},
            {QStringLiteral("CenterRaDeg"), 83.8221}, {QStringLiteral("CenterDecDeg"), -5.3911},
            {QStringLiteral("FovWidthDeg"), 5.0},     {QStringLiteral("FovHeightDeg"), 2.5}};
}

// The same angle goes through both formatters, so the declination texts include angles beyond 90°.
struct TextCase {
    double Degrees;
    const char* Ra;
    const char* Dec;
};

// Right ascension wraps into 0 to 24 hours: -5.3911° becomes 354.6089°, which divided by 15 is
// 23.6406 h, or 23h38m26s. Declination does not wrap, and its minutes are cut, not rounded:
// 89.9999° has 59.994 minutes and reads +89°59′.
TEST(MosaicLayoutPainter, SkyTextsWrapRoundAndCarry) {
    // A second that rounds to 60 carries into the minutes and the hours (89.9999° would read 05h59m60s).
    const std::vector<TextCase> cases = {
        {83.8221, "05h35m17s", "+83°49′"},   {-5.3911, "23h38m26s", "-05°23′"}, {0, "00h00m00s", "+00°00′"},
        {360, "00h00m00s", "+360°00′"},     {-15, "23h00m00s", "-15°00′"},     {89.9999, "06h00m00s", "+89°59′"},
        {359.99999, "00h00m00s", "+359°59′"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(MosaicLayoutPainter::FormatRa(c.Degrees).toStdString(), c.Ra) << c.Degrees;
        EXPECT_EQ(MosaicLayoutPainter::FormatDec(c.Degrees).toStdString(), c.Dec) << c.Degrees;
    }
}

struct MetricsCase {
    QSizeF Control;
    double OffsetX;
    double OffsetY;
    double Scale;
};

// A margin of 42 on each side leaves 400 × 200 of a 484 × 284 control, and the smaller of 400 /
// 200 and 200 / 100 is the scale. For 100 × 60 the room is raised to 32 × 32, so the scale is 32 /
// 200 = 0.16. The canvas is then 32 × 16, centred at (100 - 32) / 2 = 34 and (60 - 16) / 2 = 22.
TEST(MosaicLayoutPainter, TheCanvasIsCentredWithItsMarginAndNeverBelowItsLeastRoom) {
    const std::vector<MetricsCase> cases = {
        {{484, 284}, 42, 42, 2},        // 400 × 200 of room: scale 2 both ways
        {{884, 284}, 242, 42, 2},       // wider: the height decides, centred across
        {{100, 60}, 34, 22, 0.16},      // 32 × 32 of room at the least
    };
    for (const MetricsCase& c : cases) {
        const auto at = MosaicLayoutPainter::MetricsOf(c.Control, 200, 100);
        EXPECT_DOUBLE_EQ(at.Scale, c.Scale) << c.Control.width();
        EXPECT_DOUBLE_EQ(at.OffsetX, c.OffsetX) << c.Control.width();
        EXPECT_DOUBLE_EQ(at.OffsetY, c.OffsetY) << c.Control.width();
    }
    // A canvas without width gives the scale 0 instead of a division by zero.
    EXPECT_EQ(MosaicLayoutPainter::MetricsOf({484, 284}, 0, 100).Scale, 0);
}

struct ClickCase {
    const char* Name;
    QPointF Canvas; // where the click lands, in canvas pixels
    // The panel selected before the click, or -1 for none. In Panel, -1 means that nothing is
    // selected afterwards.
    int Selected;
    int Panel;
};

// Two overlapping panels and a third of three corners, in a 484 × 284 control: canvas (x, y) is at
// (42 + 2x, 42 + 2y).
TEST(MosaicLayoutPainter, AClickNamesTheNearestPanelUnderItAndClearsTheSelectedOne) {
    // The first two panels overlap from x = 100 to 120 and have their centres at x = 60 and 150. A
    // click at 115 is 55 from the first and 35 from the second, so the second wins; at 101 it is
    // 41 against 49 and the first wins. The triangle covers both points and its centre is nearer
    // still, yet it is never chosen, because a panel needs four corners to be hit.
    const QVariantList layout = {Panel({{0, 0}, {120, 0}, {120, 100}, {0, 100}}),
                                 Panel({{100, 0}, {200, 0}, {200, 100}, {100, 100}}),
                                 Panel({{0, 0}, {200, 0}, {100, 100}})};
    const std::vector<ClickCase> cases = {
        {"inside the first", {50, 50}, -1, 0},
        {"inside the second", {150, 50}, -1, 1},
        {"overlap nearer the second's centre", {115, 50}, -1, 1},
        {"overlap nearer the first's centre", {101, 50}, -1, 0},
        {"outside every panel", {50, 101}, -1, -1},
        {"on the selected panel", {50, 50}, 0, -1},
        {"beside the selected panel", {150, 50}, 0, 1},
    };
    for (const ClickCase& c : cases) {
        const QPointF control(42 + 2 * c.Canvas.x(), 42 + 2 * c.Canvas.y());
        EXPECT_EQ(MosaicLayoutPainter::PanelAtControlPoint(layout, {484, 284}, control, c.Selected), c.Panel) << c.Name;
    }
    EXPECT_EQ(MosaicLayoutPainter::PanelAtControlPoint({}, {484, 284}, {100, 100}, -1), -1);
}

TEST(MosaicLayoutPainter, TheSummarySaysTheCanvasFieldAndCentre) {
    // The panel is only one pixel wide, so the 200 × 100 must come from the canvas values and not
    // from the corners.
    EXPECT_EQ(MosaicLayoutPainter::Summary({Panel({{0, 0}, {1, 0}, {1, 1}, {0, 1}})}),
              QStringLiteral("Sky Footprint: 200 × 100 px  (5.00° × 2.50° · 90.00″/px)  ·  Center RA 05h35m17s  "
                             "Dec -05°23′"));
    EXPECT_TRUE(MosaicLayoutPainter::Summary({}).isEmpty());
}

// How many pixels of the picture differ from the background colour of the control.
int Painted(const QImage& picture) {
    // A pixel that was never painted is transparent and would count as different too, so the
    // number means something only if the control's background was drawn.
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            count += picture.pixelColor(x, y) != QColor(0x07, 0x09, 0x0D) ? 1 : 0;
        }
    }
    return count;
}

QImage PaintOf(QSize size, const QVariantList& layout, int selected) {
    QImage picture(size, QImage::Format_ARGB32);
    // A new QImage has undefined contents. Filling it with transparent pixels lets a test see that
    // nothing was painted.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    MosaicLayoutPainter::Paint(painter, QSizeF(size), layout, selected);
    // Ends the drawing before the image is returned, because the painter itself is destroyed only
    // after the return value has been made.
    painter.end();
    return picture;
}

TEST(MosaicLayoutPainter, DrawsNothingOnATinyControlAndThePanelsColourByTheirPlace) {
    const QVariantList layout = {Panel({{0, 0}, {120, 0}, {120, 100}, {0, 100}}, QStringLiteral("A"), true)};
    const QImage tiny = PaintOf({300, 10}, layout, -1);
    EXPECT_EQ(tiny.pixelColor(150, 5).alpha(), 0) << "a control 10 pixels high stays blank, background too";

    const QImage one = PaintOf({484, 284}, layout, -1);
    // x = 2 lies in the left margin, since the canvas starts at x = 42.
    EXPECT_EQ(one.pixelColor(2, 142), QColor(0x07, 0x09, 0x0D)) << "the background outside the canvas";
    EXPECT_GT(Painted(one), 1000) << "a single panel is drawn with its badge and the summary";
    // Inside the first panel, away from its badge: the first palette colour at the no-selection alpha over the
    // canvas fill.
    const QColor inside = one.pixelColor(42 + 2 * 10, 42 + 2 * 40);
    // Compares two channels and not an exact colour, so the shade may change as long as it stays
    // more blue than red.
    EXPECT_GT(inside.blue(), inside.red());

    // Seven panels: the seventh wears the first colour again.
    QVariantList seven;
    // Each panel is 20 wide and starts 28 after the one before, so they do not overlap and the
    // last one ends at 188, inside the canvas of 200.
    for (int i = 0; i < 7; ++i) {
        seven.push_back(Panel({{i * 28.0, 0}, {i * 28.0 + 20, 0}, {i * 28.0 + 20, 100}, {i * 28.0, 100}}, {}));
    }
    const QImage many = PaintOf({484, 284}, seven, 99);
    const QColor first = many.pixelColor(42 + 2 * 2, 42 + 2 * 10);
    // The same place within its panel as the first sample: canvas x = 6 × 28 + 2 = 170, which is
    // 382 in the control. Only the panel's colour can then make a difference.
    const QColor seventh = many.pixelColor(42 + 2 * (6 * 28 + 2), 42 + 2 * 10);
    EXPECT_EQ(first, seventh) << "a selection out of range draws every panel alike";
}

} // namespace
} // namespace halvorn::app
