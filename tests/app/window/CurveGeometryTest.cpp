/*
 * Checks how a control's pixels and a tone curve's unit square map onto each other, and what
 * presses, drags and outlines make of that mapping. The tests share the constant Square, so
 * expected numbers can be worked out by hand: screen x is 6 + 100 × X and screen y is 106 − 100 ×
 * Y. Presses and drags hand back changed curves as results and leave the curve passed in as it
 * was.
 */
#include "window/CurveGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace halvorn::app {
namespace {

// A 112 × 112 control: its plot is the square (6, 6, 100, 100), so a curve unit is 100 pixels.
const CurveGeometry Square({112, 112});

ToneCurve Curve(std::vector<CurvePoint> points) {
    return ToneCurve(points);
}

void ExpectPoint(const CurvePoint& actual, double x, double y) {
    EXPECT_NEAR(actual.X, x, 1e-9);
    EXPECT_NEAR(actual.Y, y, 1e-9);
}

TEST(CurveGeometry, MapsThePlotWithHeightsGrowingUpwardsAndClampsOutside) {
    EXPECT_EQ(Square.Plot(), QRectF(6, 6, 100, 100));
    EXPECT_EQ(Square.ToScreen({0.25, 0.75}), QPointF(31, 31));
    // Here x = (31 − 6) / 100 = 0.25 and y = (106 − 36) / 100 = 0.7. The two points below lie off
    // the plot and land on its nearest corners.
    ExpectPoint(Square.ToCurve({31, 36}), 0.25, 0.7);
    ExpectPoint(Square.ToCurve({-20, 200}), 0, 0);
    ExpectPoint(Square.ToCurve({500, -5}), 1, 1);
    // Less 6 pixels a side, a 20 × 15 control would leave 8 × 3; the plot is held at 10 × 10
    // instead.
    EXPECT_EQ(CurveGeometry({20, 15}).Plot(), QRectF(6, 6, 10, 10));
}

TEST(CurveGeometry, APressAwayFromThePointsAddsOneAndMovesItToThePointer) {
    const auto press = Square.Pressed(ToneCurve::Identity(), {31, 36}, CurveGeometry::Button::Left);
    ASSERT_TRUE(press.Inserted.has_value());
    ASSERT_TRUE(press.Edited.has_value());
    ASSERT_EQ(press.Inserted->Points().size(), 3u);
    // The new point first sits on the curve under the pointer, so Inserted keeps the curve's
    // shape; Edited then holds the same point moved up to 0.7.
    ExpectPoint(press.Inserted->Points()[1], 0.25, 0.25);
    EXPECT_EQ(press.DragIndex, 1);
    ExpectPoint(press.Edited->Points()[1], 0.25, 0.7);
}

TEST(CurveGeometry, APressNearAPointTakesItTheLaterOfTwoEquallyNear) {
    const auto three = Curve({{0, 0}, {0.5, 0.5}, {1, 1}});
    const auto near = Square.Pressed(three, {61, 56}, CurveGeometry::Button::Left);
    EXPECT_FALSE(near.Inserted.has_value());
    EXPECT_EQ(near.DragIndex, 1);
    ExpectPoint(near.Edited->Points()[1], 0.55, 0.5);

    const auto four = Curve({{0, 0}, {0.5, 0.5}, {0.6, 0.5}, {1, 1}});
    // The inner points are drawn at (56, 56) and (66, 56), so the pointer is 5 pixels from both. A
    // point is in reach up to and including 9 pixels: 65 − 56 = 9 still takes it, 9.1 does not.
    EXPECT_EQ(Square.PointAt(four, {61, 56}), 2);
    EXPECT_EQ(Square.PointAt(four, {56, 65}), 1);
    EXPECT_EQ(Square.PointAt(four, {56, 65.1}), -1) << "just beyond reach";
    EXPECT_EQ(CurveGeometry::IndexNear(three, 0.25), 0) << "the earlier of a tie";
}

TEST(CurveGeometry, RightOrDoublePressesRemoveInnerPointsOnly) {
    const auto three = Curve({{0, 0}, {0.5, 0.5}, {1, 1}});
    for (const auto button : {CurveGeometry::Button::Right, CurveGeometry::Button::LeftDouble}) {
        const auto inner = Square.Pressed(three, {56, 56}, button);
        EXPECT_TRUE(inner.Handled);
        ASSERT_TRUE(inner.Edited.has_value());
        EXPECT_EQ(inner.Edited->Points().size(), 2u);
        const auto end = Square.Pressed(three, {6, 106}, button);
        EXPECT_TRUE(end.Handled);
        EXPECT_FALSE(end.Edited.has_value());
        EXPECT_EQ(end.DragIndex, -1);
    }
    EXPECT_FALSE(Square.Pressed(three, {56, 56}, CurveGeometry::Button::Other).Handled);
}

TEST(CurveGeometry, DraggingAnEndPointChangesOnlyItsHeight) {
    // The pointer's height gives (106 − 30) / 100 = 0.76, while its x of 0.44 is ignored for an
    // end point. Index 2 is past the identity's two points and gives no curve.
    const auto dragged = Square.Dragged(ToneCurve::Identity(), 0, {50, 30});
    ASSERT_TRUE(dragged.has_value());
    ExpectPoint(dragged->Points()[0], 0, 0.76);
    EXPECT_FALSE(Square.Dragged(ToneCurve::Identity(), 2, {50, 30}).has_value());
}

TEST(CurveGeometry, HistogramOutlineOnALogarithmicScale) {
    EXPECT_TRUE(Square.HistogramOutline(std::vector<int>{0, 0, 0}).empty());
    EXPECT_TRUE(Square.HistogramOutline(std::vector<int>{7}).empty());
    // Two bins give six points: a base corner at either end and two for each bin. On a linear
    // scale the bin of 1 would rise 0.0001 pixels beside the bin of a million.
    const auto outline = Square.HistogramOutline(std::vector<int>{1, 1000000});
    ASSERT_EQ(outline.size(), 6u);
    EXPECT_EQ(outline.front(), QPointF(6, 106));
    EXPECT_EQ(outline.back(), QPointF(106, 106));
    EXPECT_LT(outline[1].y(), 106 - 4) << "a small bin stays visible beside a huge one";
    EXPECT_NEAR(outline[3].y(), 6, 1e-9);
    EXPECT_EQ(Square.CurveLine(ToneCurve::Identity()).size(), 97u);
}

} // namespace
} // namespace halvorn::app
