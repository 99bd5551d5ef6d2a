/*
 * Checks the zoom and pan arithmetic of ViewerGeometry without a window. Zoom is viewport units
 * per picture pixel and Offset is where the picture's top left corner lies in the viewport, so a
 * viewport point is Offset plus picture point times Zoom. Most cases start from one fitted view
 * and follow it through zooms, pans, resizes and new pictures.
 */
#include "window/ViewerGeometry.h"

#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

// A 6000 × 4000 frame in a 1200 × 800 viewport fits at 0.2.
ViewerGeometry Fitted() {
    ViewerGeometry view;
    view.SetViewport({1200, 800});
    view.SetPicture({6000, 4000});
    return view;
}

constexpr QPointF Centre{600, 400};

TEST(ViewerGeometry, FitsCentredAndLabelsTheZoom) {
    auto view = Fitted();
    EXPECT_DOUBLE_EQ(view.Zoom(), 0.2);
    EXPECT_EQ(view.Offset(), QPointF(0, 0));
    EXPECT_EQ(view.ZoomLabel(), "Fit");
    EXPECT_FALSE(view.ViewRemembered());
    view.ZoomAt(Centre, 1.25);
    // 0.2 × 1.25 = 0.25; the next step, × 0.8, comes back to 0.2 and the label reads "Fit" again
    // without a call to Fit.
    EXPECT_EQ(view.ZoomLabel(), "25%");
    view.ZoomAt(Centre, 0.8);
    EXPECT_EQ(view.ZoomLabel(), "Fit");
    view.ActualSize();
    EXPECT_EQ(view.ZoomLabel(), "100%");
    // Centred at full size: (1200 - 6000) / 2 = -2400 and (800 - 4000) / 2 = -1600.
    EXPECT_EQ(view.Offset(), QPointF(-2400, -1600));
}

TEST(ViewerGeometry, WithoutAPictureTheLabelReadsFit) {
    auto view = Fitted();
    view.ZoomAt(Centre, 12.05);
    ASSERT_EQ(view.ZoomLabel(), "241%");
    view.SetPicture({0, 0});
    EXPECT_EQ(view.ZoomLabel(), "Fit") << "never the last picture's zoom";
}

TEST(ViewerGeometry, ZoomKeepsThePointUnderThePointerAndStopsAtItsLimits) {
    auto view = Fitted();
    const QPointF pointer{300, 200};
    // At zoom 0.2 and offset 0 this is (1500, 1000). After the zoom to 0.6 it stays under the
    // pointer if the offset becomes 300 - 900 = -600 and 200 - 600 = -400.
    const QPointF picturePoint = (pointer - view.Offset()) / view.Zoom();
    view.ZoomAt(pointer, 3);
    EXPECT_NEAR((pointer - view.Offset()).x() / view.Zoom(), picturePoint.x(), 1e-9);
    EXPECT_NEAR((pointer - view.Offset()).y() / view.Zoom(), picturePoint.y(), 1e-9);

    view.ZoomAt(pointer, 1000);
    EXPECT_DOUBLE_EQ(view.Zoom(), ViewerGeometry::MaxZoom);
    const QPointF atTop = view.Offset();
    view.ZoomAt({10, 10}, 2);
    EXPECT_EQ(view.Offset(), atTop) << "a zoom at the limit does not move the picture";
    view.ZoomAt(pointer, 1e-6);
    EXPECT_DOUBLE_EQ(view.Zoom(), ViewerGeometry::MinZoom);
}

TEST(ViewerGeometry, TheWheelZoomsByNotchesClampedToThreeAndFractionsAtHalfStrength) {
    struct Case {
        double Notches;
        double Factor;
    };
    // Five notches count as three, hence 1.15 cubed. Half a notch counts as a quarter: 1.15 to the
    // power 0.25 is about 1.0355581.
    const Case cases[] = {{1, 1.15},        {-1, 1 / 1.15}, {5, 1.15 * 1.15 * 1.15}, {-5, 1 / (1.15 * 1.15 * 1.15)},
                          {0.5, 1.0355581}, {0, 1}};
    for (const auto& c : cases) {
        auto view = Fitted();
        view.Wheel(Centre, c.Notches);
        EXPECT_NEAR(view.Zoom(), 0.2 * c.Factor, 1e-7) << c.Notches;
    }
}

TEST(ViewerGeometry, ThePanMovesThePictureAndATapStaysWithinFourUnits) {
    auto view = Fitted();
    view.BeginPan({100, 100});
    view.PanTo({150, 80});
    EXPECT_EQ(view.Offset(), QPointF(50, -20));
    EXPECT_FALSE(view.EndPan({150, 80}));
    EXPECT_FALSE(view.Panning());
    view.BeginPan({100, 100});
    // Four units on both axes is still a tap, though the straight distance is about 5.7: each axis
    // is measured by itself.
    EXPECT_TRUE(view.EndPan({104.00, 96.00}));
    view.BeginPan({100, 100});
    EXPECT_FALSE(view.EndPan({104.01, 100}));
}

TEST(ViewerGeometry, TheRememberedViewCarriesOverToTheNextPictureAndAResize) {
    auto view = Fitted();
    view.ActualSize();
    view.SetPicture({6000, 4000});
    EXPECT_DOUBLE_EQ(view.Zoom(), 1.0);
    EXPECT_EQ(view.Offset(), QPointF(-2400, -1600));
    // The fit scale stays 0.2 here, as the height limits it, so the zoom follows the width: 1200
    // picture pixels across 2400 units give 2.0, with picture point (3000, 2000) still in the
    // middle.
    view.SetViewport({2400, 800}); // twice as wide: the same part of the picture, twice as large
    EXPECT_DOUBLE_EQ(view.Zoom(), 2.0);
    EXPECT_EQ(view.Offset(), QPointF(1200 - 3000 * 2, 400 - 2000 * 2));
    view.Fit();
    view.SetPicture({3000, 2000});
    EXPECT_EQ(view.ZoomLabel(), "Fit") << "a fitted view fits the next picture";
}

TEST(ViewerGeometry, APictureNarrowerThanTheViewportStaysAtItsActualSizeWhileItFits) {
    ViewerGeometry view;
    view.SetViewport({1200, 800});
    view.SetPicture({192, 128});
    view.ActualSize();
    ASSERT_EQ(view.ZoomLabel(), "100%");
    view.SetPicture({192, 128}); // the same frame drawn again
    EXPECT_EQ(view.ZoomLabel(), "100%");
    // The spare room is split evenly: (1200 - 192) / 2 = 504 and (800 - 128) / 2 = 336.
    EXPECT_EQ(view.Offset(), QPointF(504, 336));
    view.SetViewport({1000, 700});
    EXPECT_EQ(view.ZoomLabel(), "100%");
    view.SetPicture({400, 300});
    EXPECT_EQ(view.ZoomLabel(), "100%");
    view.SetPicture({3000, 2000});
    EXPECT_DOUBLE_EQ(view.Zoom(), 1000.0 / 3000) << "too wide for its actual size: the whole width";
}

TEST(ViewerGeometry, RestoringStaysWithinTheWholeWidthAndForty) {
    struct Case {
        QSizeF Picture;
        double Expected;
    };
    // Each zoomed out to the lowest zoom first, then shown as the next picture.
    const Case cases[] = {
        {{6000, 4000}, 0.2}, // at most the whole width is remembered
        {{10, 10}, 40},      // the whole width would be 120
        {{2, 2}, 40},        // a quarter of the fit scale (100) is above 40: 40 holds
    };
    for (const auto& c : cases) {
        auto view = Fitted();
        // The tiny factor runs into the lowest zoom, so every case starts from the same remembered
        // view.
        view.ZoomAt(Centre, 1e-6);
        view.SetPicture(c.Picture);
        EXPECT_DOUBLE_EQ(view.Zoom(), c.Expected) << c.Picture.width();
    }
}

} // namespace
} // namespace halvorn::app
