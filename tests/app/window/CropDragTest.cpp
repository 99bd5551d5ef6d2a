/*
 * Checks the arithmetic of turning, resizing and moving a crop box without a window. A CropDrag is
 * made from the handle, the pointer at the press and the box at that time; Turn and Reshape then
 * work out the result from the current pointer. They don't add up earlier moves, so one drag can
 * be asked for several pointers in any order.
 */
#include "window/CropDrag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace halvorn::app {
namespace {

// A 1000 × 500 picture shown at zoom 1 from the control's origin: control and picture points coincide.
CanvasGeometry OneToOne() {
    CanvasGeometry view;
    view.SetControlSize({1000, 500});
    view.SetImageSize(1000, 500);
    return view;
}

constexpr CropDrag::Options Free{.ImageWidth = 1000, .ImageHeight = 500};

// A point 100 from the pivot. As y grows downwards, positive angles run clockwise on screen: 90
// lies below the pivot.
QPointF AtAngle(QPointF pivot, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return pivot + QPointF(100 * std::cos(a), 100 * std::sin(a));
}

TEST(CropDrag, TurnsSnappingToRightAnglesAndToFifteenWithShift) {
    const auto view = OneToOne();
    const QRectF box{100, 100, 200, 100};
    const QPointF pivot = box.center();
    const CropDrag drag(CropHandle::Rotate, AtAngle(pivot, 0), {box, 0});
    struct Case {
        double Pointer;
        bool Shift;
        double Rotation;
    };
    // The press was at 0°, so the pointer's angle is the turn. With Shift 44 goes to 45 and 7 to
    // 0, the nearest multiples of 15. Without it 89.6 snaps to 90 but 89.5 is already too far, and
    // 12.34 is rounded to tenths.
    for (const Case& c : {Case{44, true, 45}, Case{89.6, false, 90}, Case{89.5, false, 89.5}, Case{12.34, false, 12.3},
                          Case{-179.8, false, 180}, Case{7, true, 0}}) {
        EXPECT_NEAR(drag.Turn(view, AtAngle(pivot, c.Pointer), c.Shift), c.Rotation, 1e-9) << c.Pointer;
    }
    // The turn adds to the box's rotation at the press.
    const CropDrag turned(CropHandle::Rotate, AtAngle(pivot, 0), {box, 170});
    // 170 + 20 = 190, which wraps to -170.
    EXPECT_NEAR(turned.Turn(view, AtAngle(pivot, 20), false), -170, 1e-9);
}

TEST(CropDrag, ResizesFromEdgesAndCornersKeepingTheAspect) {
    const auto view = OneToOne();
    const CropDrag::Options aspect{.ImageWidth = 1000, .ImageHeight = 500, .AspectRatio = 1.5};
    struct Case {
        const char* Name;
        CropHandle Handle;
        QRectF Start;
        QPointF Drag;
        CropDrag::Options Options;
        bool Alt;
        QRectF Expected;
    };
    // With ratio 1.5 a height of 100 gives a width of 150; from the top edge the box stays centred
    // on x = 200, so it starts at 125. TopLeft keeps the corner (300, 200), hence 300 - 32 = 268
    // and 200 - 32 = 168. With Alt the right edge goes to 650 and the left mirrors it to 350.
    const Case cases[] = {
        {"corner shrinks the longer side", CropHandle::BottomRight, {100, 100, 200, 100}, {100, 0}, aspect, false,
         {100, 100, 150, 100}},
        {"top edge sets the width, centred", CropHandle::Top, {100, 120, 200, 80}, {0, -20}, aspect, false,
         {125, 100, 150, 100}},
        {"free right edge", CropHandle::Right, {100, 100, 200, 100}, {50, 0}, Free, false, {100, 100, 250, 100}},
        {"no side below 32", CropHandle::Right, {100, 100, 200, 100}, {-500, 0}, Free, false, {100, 100, 32, 100}},
        {"no side below 32 from the left", CropHandle::TopLeft, {100, 100, 200, 100}, {400, 400}, Free, false,
         {268, 168, 32, 32}},
        {"free box held to the picture", CropHandle::Right, {100, 100, 200, 100}, {2000, 0}, Free, false,
         {0, 100, 1000, 100}},
        {"Alt resizes about the picture's centre", CropHandle::Right, {400, 200, 200, 100}, {50, 0}, Free, true,
         {350, 200, 300, 100}},
        {"centred setting, Alt undoes it", CropHandle::Right, {100, 100, 200, 100}, {50, 0},
         {.ImageWidth = 1000, .ImageHeight = 500, .Centred = true}, true, {100, 100, 250, 100}},
    };
    for (const Case& c : cases) {
        // The press point is arbitrary, as only the travel from it counts.
        const CropDrag drag(c.Handle, {500, 250}, {c.Start, 0});
        EXPECT_EQ(drag.Reshape(view, QPointF(500, 250) + c.Drag, c.Options, c.Alt), c.Expected) << c.Name;
    }
}

TEST(CropDrag, MovesATurnedBoxOnlyUntilItMeetsTheEdge) {
    const auto view = OneToOne();
    const CropDrag drag(CropHandle::Move, {500, 250}, {{400, 200, 200, 100}, 30});
    // Bounding half-width of a 200 × 100 box turned 30°: (200 cos 30° + 100 sin 30°) / 2 = 111.6.
    EXPECT_EQ(drag.Reshape(view, {-500, 250}, Free, false), QRectF(12, 200, 200, 100));
    EXPECT_EQ(drag.Reshape(view, {550, 260}, Free, false), QRectF(450, 210, 200, 100));
    // Zoomed in, the pointer's travel counts in picture pixels.
    auto zoomed = OneToOne();
    zoomed.ZoomTo(2, {0, 0});
    const CropDrag atTwo(CropHandle::Move, {500, 250}, {{400, 200, 200, 100}, 0});
    // At zoom 2 the 100 points of travel are 50 picture pixels: 400 + 50 = 450.
    EXPECT_EQ(atTwo.Reshape(zoomed, {600, 250}, Free, false), QRectF(450, 200, 200, 100));
}

} // namespace
} // namespace halvorn::app
