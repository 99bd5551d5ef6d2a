/*
 * Checks the notes drawn over a picture: objects, stars, labels, compass and scale bar. Most tests
 * fill a SkyAnnotations list, turn it into SkyNotes with NotesOf and draw it with DrawOn, then
 * examine the record of what was drawn instead of the pixels. Sky positions count pixel centres
 * from the bottom left, while the record counts from the top left in the picture's own pixels,
 * whatever the size of the image drawn on. The remaining tests call the helper functions for
 * counts, colours and bar lengths directly.
 */
#include "decorations/PictureAnnotations.h"
#include "decorations/PictureFrame.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace halvorn::app {
namespace {

// Sky notes of a 6000 × 4000 picture with its lists filled by the caller; everything but what a test asks off.
SkyNotes NotesOf(SkyAnnotations sky) {
    // A size the caller has set is kept, so a test can ask for an unusually flat picture;
    // otherwise it is 6000 x 4000.
    sky.SensorWidth = sky.SensorWidth > 0 ? sky.SensorWidth : 6000;
    sky.SensorHeight = sky.SensorHeight > 0 ? sky.SensorHeight : 4000;
    return SkyNotes{.Sky = std::move(sky),
                    .ArcsecPerPixel = 0,
                    .Objects = true,
                    .Stars = true,
                    .Constellations = false,
                    .Grid = false,
                    .Compass = false,
                    .ScaleBar = false,
                    .Density = 1,
                    .SpacedNames = false};
}

PictureAnnotations::Drawn DrawOn(const SkyNotes& notes, QSize size = QSize(600, 400)) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Qt turns point sizes into pixels with the image's resolution. Fixing it at 3780 dots a
    // metre, about 96 an inch, keeps label sizes the same from one machine to the next.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The picture's own pixels, made smaller as the preview makes them.
    const QRectF picture(0, 0, notes.Sky.SensorWidth, notes.Sky.SensorHeight);
    // At the usual sizes this is a scale of 0.1, so the drawing code works in picture pixels and
    // the recorded positions need no conversion.
    painter.scale(size.width() / picture.width(), size.height() / picture.height());
    PictureAnnotations::Drawn drawn;
    PictureAnnotations::Draw(painter, notes, picture, PictureFrame::TypefaceOf({}, false), &drawn);
    return drawn;
}

int CountOf(const PictureAnnotations::Drawn& drawn, const std::string& kind) {
    return static_cast<int>(std::count_if(drawn.Marks.begin(), drawn.Marks.end(),
                                          [&](const auto& mark) { return mark.Kind == kind; }));
}

struct DensityCase {
    double Density;
    int Objects;
    int Stars;
};

TEST(PictureAnnotationsDensity, ShowsTheBestKnownFirst) {
    const std::vector<DensityCase> cases{{0.7, 20, 14}, {0.1, 1, 2}, {1, 40, 20}, {0, 0, 0}};
    for (const DensityCase& c : cases) {
        // The count is the total times the density raised to the last argument, rounded up: 40 x
        // 0.7² = 19.6 gives 20, and 20 x 0.7^1.2, about 13.04, gives 14. Rounding up keeps at
        // least one mark at low densities, as 0.4 becomes 1, while zero still shows none.
        EXPECT_EQ(PictureAnnotations::ShownOf(40, c.Density, 2), c.Objects) << c.Density;
        EXPECT_EQ(PictureAnnotations::ShownOf(20, c.Density, 1.2), c.Stars) << c.Density;
    }
    // A density that is not a number shows nothing, where converting NaN to a whole number would
    // be undefined.
    EXPECT_EQ(PictureAnnotations::ShownOf(40, std::nan(""), 2), 0);
    SkyAnnotations sky;
    for (int i = 0; i < 40; ++i) {
        // The last object is at 100 + 39 x 140 = 5560, inside the width of 6000, so the density
        // alone decides how many are drawn.
        sky.Objects.push_back(DsoMark{.Label = "NGC " + std::to_string(i), .X = 100.0 + i * 140, .Y = 2000, .SizePx = 30});
    }
    SkyNotes notes = NotesOf(sky);
    notes.Density = 0.7;
    EXPECT_EQ(CountOf(DrawOn(notes), "object"), 20);
}

TEST(PictureAnnotationsStars, StarsOnTheRightOrBottomEdgeAreLeftOut) {
    SkyAnnotations sky;
    // y counts up from the bottom row: (5999.5 - 0.5) maps onto the right edge, y = -0.5 onto the bottom edge.
    sky.Stars = {StarMark{.Name = "Inside", .X = 3000, .Y = 2000}, StarMark{.Name = "Right", .X = 5999.5, .Y = 2000},
                 StarMark{.Name = "Bottom", .X = 3000, .Y = -0.5}};
    const PictureAnnotations::Drawn drawn = DrawOn(NotesOf(sky));
    ASSERT_EQ(CountOf(drawn, "star"), 1);
    EXPECT_EQ(drawn.Marks[0].Text, "Inside");
    // Half a pixel is added to X, and Y is turned over: 4000 - 2000 - 0.5 = 1999.5. By the same
    // sum, -0.5 gives 4000, just past the last row.
    EXPECT_DOUBLE_EQ(drawn.Marks[0].At.x(), 3000.5);
    EXPECT_DOUBLE_EQ(drawn.Marks[0].At.y(), 1999.5);
}

TEST(PictureAnnotationsLabels, FindRoomOrStayOut) {
    // A mark near the top right corner: no room up or to the right, so the label goes down-left.
    SkyAnnotations sky;
    sky.Objects.push_back(DsoMark{.Label = "M31 Andromeda", .X = 5900, .Y = 3900, .SizePx = 30,
                                  .CommonName = std::string("Andromeda")});
    PictureAnnotations::Drawn drawn = DrawOn(NotesOf(sky));
    ASSERT_EQ(drawn.Labels.size(), 1u);
    // The label shows the designation only; the common name is taken out of it.
    EXPECT_EQ(drawn.Labels[0].Text, "M31");
    const QRectF box = drawn.Labels[0].Box;
    // The mark lies at about (5900, 100) from the top left, so these two checks put the label's
    // box to its left and below it.
    EXPECT_LT(box.right(), 5900);
    EXPECT_GT(box.top(), 100);
    // A mark whose four boxes all leave the picture keeps its mark and gets no label.
    SkyAnnotations tiny;
    tiny.SensorWidth = 6000;
    // The picture is only 120 pixels high, which leaves no room for a text box above or below the
    // mark.
    tiny.SensorHeight = 120;
    tiny.Objects.push_back(DsoMark{.Label = "IC 1", .X = 3000, .Y = 60, .SizePx = 5});
    drawn = DrawOn(NotesOf(tiny));
    EXPECT_EQ(CountOf(drawn, "object"), 1);
    EXPECT_TRUE(drawn.Labels.empty());
    // Labels of a crowd never overlap.
    SkyAnnotations crowd;
    for (int i = 0; i < 40; ++i) {
        // Eight marks in each of five rows, 120 apart across and 110 up, closer together than
        // their labels are wide. The whole-number division i / 8 gives the row.
        crowd.Objects.push_back(
            DsoMark{.Label = "NGC " + std::to_string(7000 + i), .X = 2500.0 + (i % 8) * 120, .Y = 1800.0 + (i / 8) * 110, .SizePx = 20});
    }
    drawn = DrawOn(NotesOf(crowd));
    // Without a least number of labels, the overlap check would also pass when hardly any were
    // drawn.
    EXPECT_GT(drawn.Labels.size(), 3u);
    for (std::size_t i = 0; i < drawn.Labels.size(); ++i) {
        for (std::size_t j = i + 1; j < drawn.Labels.size(); ++j) {
            const QRectF a = drawn.Labels[i].Box;
            const QRectF b = drawn.Labels[j].Box;
            // Two boxes overlap only when they do so both across and down. The strict comparisons
            // let boxes that merely touch pass.
            EXPECT_FALSE(a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom())
                << i << " and " << j;
        }
    }
}

struct BarCase {
    double Width;
    double Scale;
    double Arcsec;
    double Pixels;
    QString Text;
};

TEST(PictureAnnotationsScaleBar, PicksARoundLength) {
    // The length in pixels is the angle divided by the scale: 900 / 1.5 = 600. The text takes the
    // unit that suits it, so 900 arcseconds read as 15 arcminutes and 18000 as 5 degrees.
    const std::vector<BarCase> cases{{6000, 1.5, 900, 600, QStringLiteral("15\u2032")},
                                     {700, 0.05, 10, 200, QStringLiteral("10\u2033")},
                                     {6000, 30, 18000, 600, QStringLiteral("5\u00b0")}};
    for (const BarCase& c : cases) {
        const PictureAnnotations::ScaleBarDrawn bar = PictureAnnotations::ScaleBarOf(c.Width, c.Scale);
        EXPECT_DOUBLE_EQ(bar.Arcsec, c.Arcsec) << c.Scale;
        EXPECT_DOUBLE_EQ(bar.Pixels, c.Pixels) << c.Scale;
        EXPECT_EQ(bar.Text, c.Text) << c.Scale;
    }
}

TEST(PictureAnnotationsLayers, CompassAndBarFollowTheirSwitchesAndVectors) {
    SkyAnnotations sky;
    // An east vector alone is not enough: with a north vector of zero length there is no direction
    // to draw.
    sky.Compass = CompassVectors{.NorthX = 0, .NorthY = 0, .EastX = 1, .EastY = 0};
    SkyNotes notes = NotesOf(sky);
    notes.Compass = true;
    notes.ScaleBar = true;
    notes.ArcsecPerPixel = 1.5;
    PictureAnnotations::Drawn drawn = DrawOn(notes);
    EXPECT_FALSE(drawn.Compass) << "only the north vector is tested";
    ASSERT_TRUE(drawn.ScaleBar.has_value());
    EXPECT_DOUBLE_EQ(drawn.ScaleBar->Pixels, 600);
    notes.Sky.Compass.NorthY = 1;
    EXPECT_TRUE(DrawOn(notes).Compass);
    // Without a known scale no angle can be turned into a length, so the bar is left out even
    // though it is switched on.
    notes.ArcsecPerPixel = 0;
    EXPECT_FALSE(DrawOn(notes).ScaleBar.has_value());
    // No size: nothing at all.
    notes.Sky.SensorWidth = 0;
    EXPECT_FALSE(DrawOn(notes).Compass);
}

TEST(PictureAnnotationsColours, ABadHexDrawsWhite) {
    // The fallback replaces the colour but keeps the opacity asked for.
    EXPECT_EQ(PictureAnnotations::Colour("zz", 200), QColor(255, 255, 255, 200));
    EXPECT_EQ(PictureAnnotations::Colour("86B6E8", 255), QColor(0x86, 0xB6, 0xE8));
    EXPECT_EQ(PictureAnnotations::KindColour(ObjectFamily::Galaxy), QColor(0xE8, 0xBE, 0x78));
}

TEST(PictureAnnotationsObjects, LargeObjectsGetTheirOutlineAndSmallOnesBrackets) {
    // u = 60: an object of exactly 7 u with a three-point outline is outlined; its mark is 0.36 of its size.
    SkyAnnotations sky;
    const std::vector<PixelPoint> outline{{1000, 1000}, {1400, 1000}, {1200, 1300}};
    // 420 is exactly 7 x 60, so the limit itself counts as large, and the mark's radius becomes
    // 151.2.
    sky.Objects.push_back(DsoMark{.Label = "Big", .X = 1200, .Y = 1100, .SizePx = 420, .Outline = outline});
    // Two points enclose no area, so this object gets brackets despite its size: half of 420 plus
    // 0.7 x 60 makes a radius of 252.
    sky.Objects.push_back(DsoMark{.Label = "Two points", .X = 3000, .Y = 2000, .SizePx = 420,
                                  .Outline = {{2900, 2000}, {3100, 2000}}});
    const PictureAnnotations::Drawn drawn = DrawOn(NotesOf(sky));
    ASSERT_EQ(drawn.Marks.size(), 2u);
    EXPECT_DOUBLE_EQ(drawn.Marks[0].Radius, 420 * 0.5 * 0.72);
    EXPECT_DOUBLE_EQ(drawn.Marks[1].Radius, 210 + 0.7 * 60);
}

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

TEST(PictureAnnotationsText, TextSizesAreHeldWithinTheirRange) {
    SkyAnnotations sky;
    sky.Stars = {StarMark{.Name = "Vega", .X = 3000, .Y = 2000}};
    const auto heightAt = [&](double size) {
        SkyNotes notes = NotesOf(sky);
        notes.TextSize = size;
        const PictureAnnotations::Drawn drawn = DrawOn(notes);
        // A lambda that returns a value can't use ASSERT, so the test runs on after a failure and
        // the empty list has to be handled below.
        EXPECT_EQ(drawn.Labels.size(), 1u) << size;
        return drawn.Labels.empty() ? 0.0 : drawn.Labels[0].Box.height();
    };
    // Sizes are held between 0.4 and 3, so 5 must give the same box height as 3, and 0.1 the same
    // as 0.4.
    EXPECT_DOUBLE_EQ(heightAt(5), heightAt(3));
    EXPECT_DOUBLE_EQ(heightAt(0.1), heightAt(0.4));
    // Shows that the size has an effect at all; the two equalities would also hold if it were
    // ignored.
    EXPECT_GT(heightAt(3), heightAt(1));
}

} // namespace
} // namespace halvorn::app
