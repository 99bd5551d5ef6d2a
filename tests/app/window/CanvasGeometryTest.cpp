/*
 * Checks the arithmetic that places a picture inside a control: fit scale, zoom limits, panning,
 * clicks, and the handles of a crop box. No window is needed, as the geometry is a plain value fed
 * with sizes and points. Zoom is control units per image pixel and the offset is the picture's
 * corner in the control. A view starts fitted and follows size changes until a zoom or pan
 * releases it; returning to the fit scale fits it again.
 */
#include "window/CanvasGeometry.h"

#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

// Gives a view in its fitted state, since no zoom or pan has been applied. Tests that need another
// state change the returned copy.
CanvasGeometry View(QSizeF control, int width, int height, bool cropping = false) {
    CanvasGeometry view;
    view.SetControlSize(control);
    view.SetCropping(cropping);
    view.SetImageSize(width, height);
    return view;
}

// Compares with a small tolerance because the edges come from scaled floating-point values. A
// failure is reported at these lines, not at the caller's.
void ExpectRect(const QRectF& actual, const QRectF& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

TEST(CanvasGeometry, FitsTheContentLeavingRoomForTheCropHandles) {
    auto view = View({800, 600}, 1000, 500);
    // The tighter side decides: 800 / 1000 = 0.8 against 600 / 500 = 1.2. The picture is then 400
    // high, which leaves 100 above and below.
    EXPECT_DOUBLE_EQ(view.Zoom(), 0.8);
    ExpectRect(view.PictureRect(), {0, 100, 800, 400});
    view.SetCropping(true);
    // Cropping keeps 34 units free on each side: (800 - 68) / 1000 = 0.732. The view is still
    // fitted, so the scale follows at once.
    EXPECT_NEAR(view.Zoom(), 0.732, 1e-12);
    EXPECT_TRUE(view.FitMode());
    // Narrower than the handles' room on both sides: the fit works with 32 units.
    const auto narrow = View({90, 90}, 1000, 1000, true);
    // 90 - 68 leaves 22, which is below the floor of 32, so the scale is 32 / 1000.
    EXPECT_NEAR(narrow.Zoom(), 0.032, 1e-12);
    // Frame margins are part of what is fitted; the picture sits inside them.
    view.SetCropping(false);
    view.SetFrameMargin({100, 0, 100, 0});
    // Margins of 100 left and right make the content 1200 wide, and they scale along with the
    // picture.
    EXPECT_NEAR(view.Zoom(), 800.0 / 1200, 1e-12);
    EXPECT_NEAR(view.PictureRect().x(), 100 * view.Zoom(), 1e-9);
}

TEST(CanvasGeometry, WheelZoomsAboutThePointerWithinTheFitAndSixteen) {
    auto view = View({800, 600}, 1000, 500);
    const QPointF pointer{300, 250};
    view.ZoomTo(1, pointer);
    // Remembers the image point under the pointer; zooming must leave it there.
    const QPointF under = view.ToImage(pointer);
    ASSERT_TRUE(view.Wheel(1, pointer));
    // One wheel step multiplies the zoom by 1.25.
    EXPECT_DOUBLE_EQ(view.Zoom(), 1.25);
    EXPECT_FALSE(view.FitMode());
    EXPECT_NEAR(view.ToImage(pointer).x(), under.x(), 1e-9);
    EXPECT_NEAR(view.ToImage(pointer).y(), under.y(), 1e-9);
    view.Wheel(100, pointer);
    EXPECT_DOUBLE_EQ(view.Zoom(), CanvasGeometry::MaxZoom);

    auto fitted = View({800, 600}, 1000, 500);
    // A step out would give 0.8 / 1.25 = 0.64, below the fit, so the zoom stops at 0.8 and the
    // view stays fitted.
    fitted.Wheel(-1, pointer);
    EXPECT_DOUBLE_EQ(fitted.Zoom(), 0.8);
    EXPECT_TRUE(fitted.FitMode());

    CanvasGeometry empty;
    empty.SetControlSize({800, 600});
    // With no image size there is nothing to zoom, and the result tells the caller that the wheel
    // was not used.
    EXPECT_FALSE(empty.Wheel(1, pointer));
}

TEST(CanvasGeometry, ATinyPictureKeepsItsFitScaleAboveSixteen) {
    auto view = View({1600, 1600}, 50, 50);
    // 1600 / 50 = 32 already exceeds the usual ceiling of 16. The ceiling gives way to the fit, so
    // both limits are 32 and neither a request for 4 nor wheel steps inwards can change the zoom.
    EXPECT_DOUBLE_EQ(view.Zoom(), 32);
    view.ZoomTo(4, {800, 800});
    EXPECT_DOUBLE_EQ(view.Zoom(), 32);
    view.Wheel(3, {10, 10});
    EXPECT_DOUBLE_EQ(view.Zoom(), 32);
    EXPECT_TRUE(view.FitMode());
}

TEST(CanvasGeometry, DoubleClickSwitchesBetweenWholeAndDevicePixels) {
    auto view = View({800, 600}, 4000, 2000);
    ASSERT_DOUBLE_EQ(view.Zoom(), 0.2);
    // Starts from a zoom that is neither the fit nor actual size, to show that the first toggle
    // goes to actual size.
    view.ZoomTo(0.5, {400, 300});
    view.ToggleZoom({200, 200}, 1.5);
    // At 1.5 device pixels per unit, one image pixel covers one device pixel when the zoom is 1 /
    // 1.5.
    EXPECT_NEAR(view.Zoom(), 1 / 1.5, 1e-12);
    EXPECT_FALSE(view.FitMode());
    view.ToggleZoom({200, 200}, 1.5);
    EXPECT_DOUBLE_EQ(view.Zoom(), 0.2);
    EXPECT_TRUE(view.FitMode());
    view.ZoomActual(1, 2);
    EXPECT_DOUBLE_EQ(view.Zoom(), 0.5);
}

TEST(CanvasGeometry, PanningStopsThePaddingInsideTheEdgesAndCentresSmallContent) {
    auto view = View({800, 600}, 4000, 2000);
    view.ZoomTo(1, {400, 300});
    view.PanTo({500, 500});
    EXPECT_EQ(view.Offset(), QPointF(0, 0));
    view.PanTo({-10000, -10000});
    // At zoom 1 the offset runs from 800 - 4000 = -3200 to 0 across and from 600 - 2000 = -1400 to
    // 0 down. The last visible part therefore starts at image point (3200, 1400).
    EXPECT_EQ(view.Offset(), QPointF(800 - 4000, 600 - 2000));
    EXPECT_FALSE(view.FitMode());
    ExpectRect(view.VisibleImageRect(), {3200, 1400, 800, 600});
    view.SetCropping(true);
    view.PanTo({500, 500});
    // While cropping, the picture's edge may be pulled 34 units into the control, so that handles
    // at the border stay reachable.
    EXPECT_EQ(view.Offset(), QPointF(34, 34));
    // A resize of an unfitted view keeps the zoom; a fitted one fits again.
    view.SetControlSize({1000, 700});
    EXPECT_DOUBLE_EQ(view.Zoom(), 1);
    auto fitted = View({800, 600}, 1000, 500);
    fitted.SetControlSize({400, 600});
    EXPECT_DOUBLE_EQ(fitted.Zoom(), 0.4);
}

TEST(CanvasGeometry, ClicksAreStillPressesOnThePicture) {
    struct Case {
        QPointF Release;
        bool Click;
    };
    // Each axis is judged by itself: (3, 3) is about 4.24 away in a straight line and still a
    // click, while 4 along one axis is not.
    for (const Case& c : {Case{{3, 3}, true}, Case{{-3, 0}, true}, Case{{4, 0}, false}, Case{{0, 4}, false}}) {
        EXPECT_EQ(CanvasGeometry::IsClick({0, 0}, c.Release), c.Click) << c.Release.x() << "," << c.Release.y();
    }
    auto view = View({800, 600}, 1000, 500);
    // The content becomes 1100 by 600 and fits at 800 / 1100, so a margin is about 36 units wide.
    // One unit outside the picture is thus still in the margin.
    view.SetFrameMargin({50, 50, 50, 50});
    const QRectF picture = view.PictureRect();
    EXPECT_TRUE(view.ImageAt(picture.center()).has_value());
    EXPECT_FALSE(view.ImageAt(picture.topLeft() - QPointF(1, 1)).has_value()) << "the frame margin";
    EXPECT_FALSE(view.ImageAt({1, 1}).has_value()) << "the dark surround";
}

TEST(CanvasGeometry, CropHandlesByWhereThePressLands) {
    // The picture fits at zoom 1 with no offset, so image and control coordinates are the same and
    // the points below can be read directly against the box, which spans 100 to 300 across and 100
    // to 200 down.
    const auto view = View({1000, 500}, 1000, 500);
    const QRectF box{100, 100, 200, 100};
    struct Case {
        QPointF Point;
        CropHandle Handle;
    };
    // Edges and corners also catch presses a few units off the line. Rotation has a spot 26 units
    // above the top edge and a zone outside the corners: 20 units beside a corner still rotates,
    // 30 does not.
    const Case cases[] = {
        {{200, 74}, CropHandle::Rotate},      {{100, 100}, CropHandle::TopLeft}, {{300, 100}, CropHandle::TopRight},
        {{305, 205}, CropHandle::BottomRight}, {{95, 200}, CropHandle::BottomLeft}, {{200, 95}, CropHandle::Top},
        {{308, 150}, CropHandle::Right},      {{200, 210}, CropHandle::Bottom},  {{90, 150}, CropHandle::Left},
        {{200, 150}, CropHandle::Move},       {{320, 200}, CropHandle::Rotate},  {{330, 200}, CropHandle::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view.HitTestCropHandle(c.Point, box, 0), c.Handle) << c.Point.x() << "," << c.Point.y();
    }
    // Turned a quarter, the box's top edge faces right.
    EXPECT_EQ(view.HitTestCropHandle({252, 150}, box, 90), CropHandle::Top);
}

TEST(CanvasGeometry, ResizeCursorsTurnWithTheBox) {
    EXPECT_EQ(CanvasGeometry::CursorForHandle(CropHandle::None, 0), CanvasCursor::Hand);
    EXPECT_EQ(CanvasGeometry::CursorForHandle(CropHandle::Move, 0), CanvasCursor::Move);
    EXPECT_EQ(CanvasGeometry::CursorForHandle(CropHandle::Rotate, 0), CanvasCursor::Cross);
    EXPECT_EQ(CanvasGeometry::CursorForHandle(CropHandle::Left, 0), CanvasCursor::SizeWestEast);
    EXPECT_EQ(CanvasGeometry::CursorForHandle(CropHandle::Left, 90), CanvasCursor::SizeNorthSouth);
    EXPECT_EQ(CanvasGeometry::CursorForHandle(CropHandle::TopLeft, 0), CanvasCursor::SizeNorthWestSouthEast);
    EXPECT_EQ(CanvasGeometry::CursorForHandle(CropHandle::TopLeft, -90), CanvasCursor::SizeNorthEastSouthWest);
    // The top handle pulls vertically; turned by -70 degrees its axis is 20 degrees off
    // horizontal, and the nearest of the 45-degree cursor directions is west-east.
    EXPECT_EQ(CanvasGeometry::CursorForHandle(CropHandle::Top, -70), CanvasCursor::SizeWestEast);
}

TEST(CanvasGeometry, NormalizesAnglesIntoTheHalfOpenTurn) {
    // The range excludes -180 and includes 180, so a half turn has one form: -180 and 540 both
    // give 180, while 181 wraps to -179.
    const std::pair<double, double> cases[] = {{-180, 180}, {540, 180}, {181, -179}, {0, 0}, {-181, 179}, {720, 0}};
    for (const auto& [in, out] : cases) {
        EXPECT_NEAR(CanvasGeometry::NormalizeAngle(in), out, 1e-9) << in;
    }
}

} // namespace
} // namespace halvorn::app
