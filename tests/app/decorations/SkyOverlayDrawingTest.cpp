/*
 * Checks the overlay drawn over a sky picture, both through its plain functions and by painting on
 * small images and reading pixels back. A View joins the annotations with the bitmap's size, zoom
 * and offsets; Map turns sensor positions into drawing positions, and Paint and FindHover are
 * tested against those same positions. Paint returns the labels it placed, in order. The painting
 * tests use a picture as large as its sensor, so a sensor pixel is a drawn pixel, and they end the
 * painter before they read the image.
 */
#include "decorations/SkyOverlayDrawing.h"

#include "services/NightVision.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace halvorn::app {
namespace {

TEST(SkyOverlayDrawing, ShowsTheShareOfEntriesTheDensityAsks) {
    struct Case {
        std::size_t Count;
        double Fraction;
        bool Squared;
        int Shown;
    };
    // The fraction is limited to 1, raised to the power 2 or 1.2, multiplied by the count and
    // rounded up. Half of 10 entries gives 0.25 * 10 = 2.5, so 3, when squared.
    for (const Case& c : std::vector<Case>{{10, 0.5, true, 3},
                                           {10, 0.5, false, 5}, // 0.5^1.2 × 10 = 4.35
                                           {10, 0, true, 0},
                                           {10, 0, false, 0},
                                           {10, 1.5, true, 10},
                                           {10, 1.5, false, 10},
                                           {0, 0.7, true, 0},
                                           {7, 1, false, 7}}) {
        EXPECT_EQ(SkyOverlayDrawing::Shown(c.Count, c.Fraction, c.Squared), c.Shown)
            << c.Count << " at " << c.Fraction << (c.Squared ? " squared" : "");
    }
}

TEST(SkyOverlayDrawing, MapsSensorPixelsThroughTheBinningReductionAndView) {
    SkyAnnotations sky;
    sky.SensorWidth = 6000;
    sky.SensorHeight = 4000;
    struct Case {
        int Bin;
        double BitmapWidth;
        double Scale;
    };
    // The reduction is the binned sensor width over the bitmap width, as a whole number. Bin 2
    // with 1500 gives 3000 / 1500 = 2 and a scale of 1 / (2 * 2) = 0.25. Bin 1 with 2400 gives
    // 2.5, which counts as 2, so the scale is 0.5 and not 0.4. A bin of 0 counts as 1.
    for (const Case& c : std::vector<Case>{{2, 1500, 0.25}, {2, 3000, 0.5}, {0, 6000, 1}, {1, 2400, 0.5}}) {
        const SkyOverlayDrawing::View view{.Annotations = &sky, .Bin = c.Bin, .BitmapWidth = c.BitmapWidth};
        EXPECT_DOUBLE_EQ(SkyOverlayDrawing::Scale(view), c.Scale) << c.Bin << ", " << c.BitmapWidth;
        // The top-left pixel lies half a pixel into the picture.
        const QPointF topLeft = SkyOverlayDrawing::Map(view, 0, sky.SensorHeight - 1);
        EXPECT_DOUBLE_EQ(topLeft.x(), 0.5 * c.Scale);
        EXPECT_DOUBLE_EQ(topLeft.y(), 0.5 * c.Scale);
    }
    const SkyOverlayDrawing::View moved{
        .Annotations = &sky, .Bin = 1, .BitmapWidth = 6000, .Zoom = 2, .OffsetX = 10, .OffsetY = -4};
    // Zoom multiplies the position and the offset is added afterwards, unscaled: 10 + 5999.5 * 2 =
    // 12009 across and -4 + 3999.5 * 2 = 7995 down.
    const QPointF bottomRight = SkyOverlayDrawing::Map(moved, 5999, 0);
    EXPECT_DOUBLE_EQ(bottomRight.x(), 10 + 5999.5 * 2);
    EXPECT_DOUBLE_EQ(bottomRight.y(), -4 + 3999.5 * 2);
}

// Annotations of two objects and a named star, labelled at nearly the same place.
SkyAnnotations Crowded() {
    SkyAnnotations sky;
    sky.SensorWidth = 400;
    sky.SensorHeight = 300;
    sky.Objects.push_back({.Label = "M 94", .X = 200, .Y = 150, .SizePx = 4});
    // One pixel beside the first object, so that their two labels compete for the same space. The
    // third object, at (60, 60), has room to itself.
    sky.Objects.push_back({.Label = "NGC 4736", .X = 201, .Y = 150, .SizePx = 4});
    sky.Objects.push_back({.Label = "NGC 4707", .X = 60, .Y = 60, .SizePx = 4});
    return sky;
}

TEST(SkyOverlayDrawing, LabelsNeverCoverOneAnother) {
    const SkyAnnotations sky = Crowded();
    QImage surface(400, 300, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::black);
    QPainter painter(&surface);
    const SkyOverlayDrawing::View view{
        .Annotations = &sky, .BitmapWidth = 400, .BitmapHeight = 300, .Layer = QSizeF(400, 300), .ShowGrid = false};
    const std::vector<SkyOverlayDrawing::Placed> placed = SkyOverlayDrawing::Paint(painter, view);
    painter.end();
    // Earlier objects have priority: the first keeps its label and the second goes without, yet
    // the third is still placed.
    ASSERT_EQ(placed.size(), 2U); // the second object's label would lie on the first's
    EXPECT_EQ(placed[0].Text, "M 94");
    EXPECT_EQ(placed[1].Text, "NGC 4707");
    EXPECT_FALSE(placed[0].Box.intersects(placed[1].Box));
    // The first object's circle of 9 pixels around it, its centre clear.
    EXPECT_NE(surface.pixel(209, 149), QColor(Qt::black).rgb());
    EXPECT_EQ(surface.pixel(200, 149), QColor(Qt::black).rgb());
}

TEST(SkyOverlayDrawing, ALabelOffThePictureTakesNoPlace) {
    SkyAnnotations sky = Crowded();
    // Its label lies wholly left of the layer; the one after it, at the same height, is still drawn.
    sky.Objects.insert(sky.Objects.begin(), {.Label = "NGC 1", .X = -300, .Y = 150, .SizePx = 4});
    QImage surface(400, 300, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::black);
    QPainter painter(&surface);
    const SkyOverlayDrawing::View view{
        .Annotations = &sky, .BitmapWidth = 400, .BitmapHeight = 300, .Layer = QSizeF(400, 300), .ShowGrid = false};
    const std::vector<SkyOverlayDrawing::Placed> placed = SkyOverlayDrawing::Paint(painter, view);
    painter.end();
    ASSERT_EQ(placed.size(), 2U);
    EXPECT_EQ(placed[0].Text, "M 94");
}

TEST(SkyOverlayDrawing, DrawsNothingWithoutWhatItNeeds) {
    const SkyAnnotations sky = Crowded();
    SkyAnnotations sizeless = sky;
    // The scale is derived from the sensor's width, so a width of 0 has to end the drawing before
    // that.
    sizeless.SensorWidth = 0;
    struct Case {
        const char* Name;
        SkyOverlayDrawing::View View;
    };
    // The first three cases lack something the mapping needs. In the last the mapping works, but
    // an offset of 500 pushes the whole picture past a layer 400 wide.
    const std::vector<Case> cases = {
        {"no annotations", {.Annotations = nullptr, .BitmapWidth = 400, .BitmapHeight = 300, .Layer = {400, 300}}},
        {"no sensor", {.Annotations = &sizeless, .BitmapWidth = 400, .BitmapHeight = 300, .Layer = {400, 300}}},
        {"no bitmap yet", {.Annotations = &sky, .BitmapWidth = 0, .BitmapHeight = 0, .Layer = {400, 300}}},
        {"off the layer",
         {.Annotations = &sky, .BitmapWidth = 400, .BitmapHeight = 300, .OffsetX = 500, .Layer = {400, 300}}},
    };
    for (const Case& c : cases) {
        QImage surface(400, 300, QImage::Format_ARGB32_Premultiplied);
        surface.fill(Qt::black);
        // Taken before painting starts. QImage shares its pixels until one side is written to, so
        // this copy keeps the blank state.
        QImage before = surface;
        QPainter painter(&surface);
        EXPECT_TRUE(SkyOverlayDrawing::Paint(painter, c.View).empty()) << c.Name;
        painter.end();
        EXPECT_EQ(surface, before) << c.Name;
    }
}

TEST(SkyOverlayDrawing, SkyCoordinatesCarryRatherThanRead60) {
    struct Case {
        double Degrees;
        const char* Ra;
        const char* Dec;
    };
    // Both functions round to a tenth of a second first and split afterwards. 359.9999 degrees is
    // 23h 59m 59.976s, which rounds to 60.0 and carries through to 00h, as hours wrap at 24;
    // negative angles wrap too, so -15 reads 23h. Dms does not wrap or limit its degrees, and -0.0
    // gets a plus sign.
    for (const Case& c : std::vector<Case>{
             {0, "RA 00h 00m 00.0s", "Dec +00° 00′ 00.0″"},
             {-15, "RA 23h 00m 00.0s", "Dec −15° 00′ 00.0″"},
             {359.9999, "RA 00h 00m 00.0s", "Dec +359° 59′ 59.6″"},
             {83.6331, "RA 05h 34m 31.9s", "Dec +83° 37′ 59.2″"},
             {0.99999, "RA 00h 04m 00.0s", "Dec +01° 00′ 00.0″"},
             {-5.3911, "RA 23h 38m 26.1s", "Dec −05° 23′ 28.0″"},
             {-0.0, "RA 00h 00m 00.0s", "Dec +00° 00′ 00.0″"},
         }) {
        EXPECT_EQ(SkyOverlayDrawing::Hms(c.Degrees), QString::fromUtf8(c.Ra)) << c.Degrees;
        EXPECT_EQ(SkyOverlayDrawing::Dms(c.Degrees), QString::fromUtf8(c.Dec)) << c.Degrees;
    }
}

TEST(SkyOverlayDrawing, TheHoverFindsTheNearestMarkWithinItsReach) {
    SkyAnnotations sky;
    sky.SensorWidth = 400;
    sky.SensorHeight = 300;
    // Drawn 60 pixels across: found 25 pixels from its centre.
    sky.Objects.push_back(
        {.Label = "M 94", .Detail = "Gx", .X = 100, .Y = 150, .SizePx = 60, .Magnitude = 8.2, .MajorArcmin = 90});
    sky.Stars.push_back({.Name = "Cor Caroli", .X = 300, .Y = 150, .Magnitude = 2.9});
    const SkyOverlayDrawing::View view{.Annotations = &sky, .BitmapWidth = 400, .BitmapHeight = 300};
    const QPointF object = SkyOverlayDrawing::Map(view, 100, 150);
    const QPointF star = SkyOverlayDrawing::Map(view, 300, 150);
    struct Case {
        QPointF Hover;
        const char* Title;
    };
    // An object is found within half its drawn size, here 60 / 2 = 30, so 25 hits and 31 misses. A
    // star has no size and a fixed reach of 12, with the limit itself included. An empty title
    // means that nothing was found.
    for (const Case& c : std::vector<Case>{{object + QPointF(25, 0), "M 94"},
                                           {object + QPointF(31, 0), ""},
                                           {star + QPointF(0, 12), "Cor Caroli"},
                                           {star + QPointF(0, 12.01), ""}}) {
        EXPECT_EQ(SkyOverlayDrawing::FindHover(view, c.Hover).Title, QString::fromUtf8(c.Title))
            << c.Hover.x() << ", " << c.Hover.y();
    }
    const auto found = SkyOverlayDrawing::FindHover(view, object);
    // 90 arcminutes are shown as 90 / 60 = 1.5 degrees. Only the end is compared, so the wording
    // for the object's type may change freely.
    EXPECT_TRUE(found.Detail.endsWith(QString::fromUtf8("mag 8.2 · 1.5°"))) << found.Detail.toStdString();
    EXPECT_TRUE(found.Strip.isEmpty()); // no sky projection
    EXPECT_EQ(SkyOverlayDrawing::FindHover(view, star).Detail, QString::fromUtf8("Star · V 2.9"));
}

// The view of a 400 × 300 picture filling its layer, without the grid and the compass.
SkyOverlayDrawing::View Plain(const SkyAnnotations& sky, const SkyLook* look = nullptr) {
    // The view holds plain pointers to the annotations and the look, so both must outlive each
    // Paint call that uses it. Paint also accepts a null look.
    return {.Annotations = &sky,
            .BitmapWidth = 400,
            .BitmapHeight = 300,
            .Layer = QSizeF(400, 300),
            .ShowGrid = false,
            .ShowCompass = false,
            .Look = look};
}

// Whether any pixel of the row differs from black.
bool RowDrawn(const QImage& surface, int y) {
    for (int x = 0; x < surface.width(); ++x) {
        if (surface.pixel(x, y) != QColor(Qt::black).rgb()) {
            return true;
        }
    }
    return false;
}

TEST(SkyOverlayDrawing, NothingIsDrawnBelowTheHorizon) {
    const SkyAnnotations sky = Crowded(); // M 94's ring around the layer's middle, at y 149
    struct Case {
        const char* Name;
        bool On;
        double Horizon;
        bool Guide;
        bool RingShows;
        int GuideRow; // a row only the guide draws on; -1: none
        bool GuideShows;
    };
    // Horizon is a share of the height measured from the top: 0.3 of 300 is row 90. M 94's ring at
    // row 149 lies below that and disappears, while at 1 the whole picture counts as sky. Guide
    // and cut both depend on HorizonOn, so neither shows in the last case.
    for (const Case& c : std::vector<Case>{{"off", false, 0, true, true, -1, false},
                                           {"at the bottom", true, 1, false, true, -1, false},
                                           {"at the top", true, 0, false, false, -1, false},
                                           {"above the object", true, 0.3, true, false, 90, true},
                                           {"a guide without the horizon", false, 0.3, true, true, 90, false}}) {
        QImage surface(400, 300, QImage::Format_ARGB32_Premultiplied);
        surface.fill(Qt::black);
        QPainter painter(&surface);
        SkyOverlayDrawing::View view = Plain(sky);
        view.HorizonOn = c.On;
        view.Horizon = c.Horizon;
        view.HorizonGuide = c.Guide;
        SkyOverlayDrawing::Paint(painter, view);
        painter.end();
        EXPECT_EQ(surface.pixel(209, 149) != QColor(Qt::black).rgb(), c.RingShows) << c.Name;
        if (c.GuideRow >= 0) {
            EXPECT_EQ(RowDrawn(surface, c.GuideRow), c.GuideShows) << c.Name;
        }
        // With the horizon at the very top everything is below it, so the whole surface is
        // searched instead of single pixels.
        if (c.On && c.Horizon == 0) {
            for (int y = 0; y < surface.height(); ++y) {
                ASSERT_FALSE(RowDrawn(surface, y)) << c.Name << ": row " << y;
            }
        }
    }
}

TEST(SkyOverlayDrawing, LabelBoxesFollowTheLooksStrength) {
    SkyAnnotations sky;
    sky.SensorWidth = 400;
    sky.SensorHeight = 300;
    // A dash: its glyph and outline keep to the middle of the label, clear of the box's corners.
    sky.Objects.push_back({.Label = "-", .X = 100, .Y = 150, .SizePx = 4});
    struct Case {
        double Strength;
        bool Boxed;
    };
    // A strength of 0 leaves the box out, while even 0.2 must tint the white surface visibly.
    for (const Case& c : std::vector<Case>{{0, false}, {0.2, true}, {1, true}}) {
        const auto look = SkyLook::From({}, 1, {}, c.Strength, NightVision(false));
        QImage surface(400, 300, QImage::Format_ARGB32_Premultiplied);
        surface.fill(Qt::white);
        QPainter painter(&surface);
        // The look is owned by the local variable above, and the view only borrows it for this
        // call.
        const auto placed = SkyOverlayDrawing::Paint(painter, Plain(sky, look.get()));
        painter.end();
        // Stops the test before placed[0] is read from an empty list.
        ASSERT_EQ(placed.size(), 1U);
        // Just inside the box's top-right corner, away from the object's ring.
        const QPoint corner(static_cast<int>(placed[0].Box.right()) - 2, static_cast<int>(placed[0].Box.top()) + 1);
        EXPECT_EQ(surface.pixel(corner) != QColor(Qt::white).rgb(), c.Boxed) << c.Strength;
    }
}

TEST(SkyOverlayDrawing, ObjectsTakeTheirFamilysColourFromTheLook) {
    SkyAnnotations sky;
    sky.SensorWidth = 400;
    sky.SensorHeight = 300;
    // The detail "G" puts the object in the galaxy family, so its ring must take the colour chosen
    // below.
    sky.Objects.push_back({.Label = "", .Detail = "G", .X = 100, .Y = 150, .SizePx = 4});
    const auto look = SkyLook::From({}, 1, {{"galaxy", "FF0000"}}, 0.6, NightVision(false));
    QImage surface(400, 300, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::black);
    QPainter painter(&surface);
    // Smooth edges would mix the ring's colour with the black around it. The limits below leave
    // some room for blending as well.
    painter.setRenderHint(QPainter::Antialiasing, false);
    SkyOverlayDrawing::Paint(painter, Plain(sky, look.get()));
    painter.end();
    // The ring's rightmost point, 9 pixels right of the centre.
    const QColor ring = surface.pixelColor(109, 149);
    EXPECT_GT(ring.red(), 100);
    EXPECT_LT(ring.green(), 40);
}

// The compass sits 52 in from the top right corner of the picture, or under the viewer's tool bar where that covers
// the corner.
TEST(SkyOverlayDrawing, TheCompassGoesUnderWhatCoversItsCorner) {
    SkyAnnotations sky;
    sky.SensorWidth = 400;
    sky.SensorHeight = 300;
    sky.Compass = CompassVectors{.NorthX = 0, .NorthY = 1, .EastX = 1, .EastY = 0};
    struct Case {
        const char* Name;
        double TopClear;
        int CentreY;
    };
    // The centre is at row 52 unless the bar needs more room, in which case it is 51 below the
    // bar: 20 + 51 = 71 and 100 + 51 = 151. With a radius of 43 this leaves 8 pixels between bar
    // and disc.
    for (const Case& c : std::vector<Case>{{"nothing over it", 0, 52}, {"a thin bar", 20, 71}, {"a tool bar", 100, 151}}) {
        QImage surface(400, 300, QImage::Format_ARGB32_Premultiplied);
        surface.fill(Qt::white);
        QPainter painter(&surface);
        SkyOverlayDrawing::View view = Plain(sky);
        view.ShowCompass = true;
        view.ShowGrid = true;
        view.TopClear = c.TopClear;
        SkyOverlayDrawing::Paint(painter, view);
        painter.end();
        // The disc's rim is the first thing drawn down the column through its centre, 43 above the centre, and
        // the last, 43 below it.
        int first = -1;
        int last = -1;
        for (int y = 0; y < surface.height(); ++y) {
            // Column 348 is 400 - 52, the compass's centre. If nothing were drawn in it, first and
            // last would stay -1 and the checks below would fail.
            if (surface.pixel(348, y) != QColor(Qt::white).rgb()) {
                first = first < 0 ? y : first;
                last = y;
            }
        }
        EXPECT_NEAR(first, c.CentreY - 43, 1.5) << c.Name;
        EXPECT_NEAR(last, c.CentreY + 43, 1.5) << c.Name;
    }
}

} // namespace
} // namespace halvorn::app
