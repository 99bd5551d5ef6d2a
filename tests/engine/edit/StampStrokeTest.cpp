/*
 * Paints clone and heal strokes on a smooth test layer and checks the resulting samples, the
 * coverage and the undo patch. A stroke takes a layer, a brush and an offset from target to
 * source; MoveTo lays dabs along the path and changes the layer as it goes, and Finish returns the
 * patch of the painted box, or nothing if no pixel was painted. Points are given from the top of
 * the picture while planes, coverage rows and patches count from the bottom, so the tests convert
 * between the two.
 */
#include "edit/StampStroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace halvorn {
namespace {

using PlaneList = EditLayer::PlaneList;

constexpr int Width = 120;
constexpr int Height = 80;

// A colour layer whose value at stored (x, y) is a distinct, smooth function of the pixel, so clones show where
// they came from.
EditLayer Gradient() {
    PlaneList planes(3, std::vector<float>(Width * Height));
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            for (int p = 0; p < 3; ++p) {
                // The value is linear in x and y, so two areas a fixed offset apart differ by the
                // same amount at each pixel. The heal test relies on this.
                planes[p][y * Width + x] = 0.1f + 0.002f * x + 0.001f * y + 0.05f * p;
            }
        }
    }
    return EditLayer(std::move(planes), Width, Height, 60, false);
}

// Turns a row counted from the top into a stored row: 10 becomes 69. The same formula converts
// back.
int Stored(int topDownY) {
    return Height - 1 - topDownY;
}

// A point whose step would be longer than a double holds is passed over like one that is no number: the stroke
// goes on from the point before it, and still paints.
TEST(StampStroke, APointTooFarForAStepIsPassedOver) {
    EditLayer layer = Gradient();
    const float before = layer.Planes()[1][Stored(40) * Width + 50];
    StampStroke stroke(layer, {.Radius = 4, .Hardness = 1, .Opacity = 1}, 20, 0);
    stroke.MoveTo(20, 40);
    // Each coordinate is finite, but the distance is about 2.4e308, beyond the largest double of
    // about 1.8e308.
    stroke.MoveTo(1.7e308, 1.7e308);
    stroke.MoveTo(40, 40);
    // With radius 4, only this last segment reaches the checked pixel at x = 50, so the change
    // proves that the stroke carried on.
    stroke.MoveTo(60, 40);
    ASSERT_TRUE(stroke.Finish());
    EXPECT_NE(layer.Planes()[1][Stored(40) * Width + 50], before);
}

TEST(StampStroke, FalloffHasAHardCoreAndASmoothRim) {
    // The first argument is the distance as a fraction of the radius, the second the hardness.
    // Inside the hardness the cover is full, at the radius it is 0, and with hardness 0 the
    // halfway point gives 0.5.
    EXPECT_EQ(StampStroke::Falloff(0.99, 1), 1);
    EXPECT_EQ(StampStroke::Falloff(1, 1), 0);
    EXPECT_DOUBLE_EQ(StampStroke::Falloff(0.5, 0), 0.5);
    EXPECT_EQ(StampStroke::Falloff(0.3, 0.4), 1);
}

TEST(StampStroke, AClickLaysOneDabAndFinishesWithItsBox) {
    EditLayer layer = Gradient();
    StampStroke stroke(layer, {.Radius = 1, .Hardness = 1, .Opacity = 1}, 20, 0);
    // Finishing before the first dab returns nothing and leaves the stroke usable.
    EXPECT_FALSE(stroke.Finish());
    stroke.MoveTo(10, 10);
    EXPECT_EQ(stroke.Cover(10, Stored(10)), 1);
    EXPECT_EQ(stroke.Cover(12, Stored(10)), 0);
    const auto patch = stroke.Finish();
    ASSERT_TRUE(patch);
    // A radius of 1 around column 10 gives columns 9 to 11. The box includes the pixels at exactly
    // the radius, although their cover is 0.
    EXPECT_EQ(patch->X, 9);
    EXPECT_EQ(patch->Width, 3);
    EXPECT_EQ(patch->Y, Stored(10) - 1);
    EXPECT_EQ(patch->Height, 3);
    // The offset of 20 makes column 30 the source of column 10: 0.1 + 0.06 + 0.069 = 0.229.
    EXPECT_FLOAT_EQ(layer.Planes()[0][Stored(10) * Width + 10], 0.1f + 0.002f * 30 + 0.001f * Stored(10));
}

TEST(StampStroke, DabsFollowThePathEveryQuarterRadiusAndCarryTheRest) {
    EditLayer layer = Gradient();
    // With hardness 0 the cover is full only at the centre of a dab, so a cover of 1 shows where
    // each dab was laid. The spacing is 8 / 4 = 2.
    StampStroke stroke(layer, {.Radius = 8, .Hardness = 0, .Opacity = 1}, 0, 30);
    stroke.MoveTo(20, 20);
    stroke.MoveTo(30, 20); // a drag of 10 with radius 8: dabs at 22, 24, 26, 28 and 30
    const int row = Stored(20);
    for (int x : {20, 22, 24, 26, 28, 30}) {
        EXPECT_FLOAT_EQ(stroke.Cover(x, row), 1.0f) << x;
    }
    for (int x : {21, 23, 29}) {
        EXPECT_LT(stroke.Cover(x, row), 1.0f) << x;
    }
    stroke.MoveTo(31, 20); // 1 pixel: no dab, 1 carried
    EXPECT_LT(stroke.Cover(31, row), 1.0f);
    stroke.MoveTo(32, 20); // the carried pixel makes this a full spacing
    EXPECT_FLOAT_EQ(stroke.Cover(32, row), 1.0f);
}

TEST(StampStroke, CoverageNeverAddsUp) {
    EditLayer layer = Gradient();
    const float before = layer.Planes()[1][Stored(40) * Width + 50];
    // Both values are read before the stroke, since painting changes the layer in place.
    const float source = layer.Planes()[1][Stored(40) * Width + 70];
    StampStroke stroke(layer, {.Radius = 5, .Hardness = 1, .Opacity = 0.5}, 20, 0);
    stroke.MoveTo(50, 40);
    stroke.MoveTo(50.5, 40);
    stroke.MoveTo(50, 40);
    EXPECT_FLOAT_EQ(stroke.Cover(50, Stored(40)), 0.5f);
    // Half opacity mixes the two equally: 0.289 and 0.329 give 0.309.
    EXPECT_NEAR(layer.Planes()[1][Stored(40) * Width + 50], (before + source) / 2, 1e-6);
}

TEST(StampStroke, SourcesOutsideThePictureAndPointsThatAreNoNumbersPaintNothing) {
    EditLayer layer = Gradient();
    const PlaneList before = layer.Planes();
    // An offset of 500 puts each source pixel beyond the 120 columns of the picture.
    StampStroke stroke(layer, {.Radius = 4, .Hardness = 1, .Opacity = 1}, 500, 0);
    stroke.MoveTo(30, 30);
    EXPECT_FALSE(stroke.Finish());
    StampStroke lost(layer, {.Radius = 4, .Hardness = 1, .Opacity = 1}, 5, 0);
    lost.MoveTo(NAN, 30);
    lost.MoveTo(30, INFINITY);
    EXPECT_FALSE(lost.Finish());
    EXPECT_EQ(layer.Planes(), before);
}

// Only the dabs within a radius of the picture are laid: a stroke out to 1e17 px ends at once and paints what a
// stroke just past the edge paints, and one coming back from there still reaches the picture.
TEST(StampStroke, PointsFarOutsideThePictureCostNoMoreThanPointsAtItsEdge) {
    EditLayer far = Gradient();
    StampStroke farStroke(far, {.Radius = 8, .Hardness = 0, .Opacity = 1}, 0, 30);
    // At a spacing of 2, walking out to 1e17 would take 5e16 dabs, so the part of the path outside
    // the picture has to be skipped by calculation.
    farStroke.MoveTo(20, 20);
    farStroke.MoveTo(1e17, 20);
    farStroke.MoveTo(1e17, 1e17);
    ASSERT_TRUE(farStroke.Finish());
    EditLayer near = Gradient();
    StampStroke nearStroke(near, {.Radius = 8, .Hardness = 0, .Opacity = 1}, 0, 30);
    nearStroke.MoveTo(20, 20);
    // Dabs past column 128 no longer touch the picture with radius 8, so ending at 200 must paint
    // the same pixels as ending at 1e17.
    nearStroke.MoveTo(200, 20);
    ASSERT_TRUE(nearStroke.Finish());
    EXPECT_EQ(far.Planes(), near.Planes());

    EditLayer back = Gradient();
    StampStroke backStroke(back, {.Radius = 8, .Hardness = 0, .Opacity = 1}, 0, 30);
    // Doubles near 1e17 are 16 apart, so adding a spacing of 2 there would not move the position
    // at all.
    backStroke.MoveTo(-1e17, 40);
    backStroke.MoveTo(60, 40);
    const auto patch = backStroke.Finish();
    ASSERT_TRUE(patch);
    EXPECT_EQ(patch->X, 0);
}

TEST(StampStroke, AStrokeOverItsOwnSourceClonesThePicturesBeforeTheStroke) {
    EditLayer layer = Gradient();
    const PlaneList before = layer.Planes();
    // The source is 3 pixels away and the radius is 6, so dabs read from pixels that earlier dabs
    // have already painted. Reading the live layer would drag the same values along the path; the
    // stroke has to read the state from before it began.
    StampStroke stroke(layer, {.Radius = 6, .Hardness = 1, .Opacity = 1}, 3, 0);
    for (int x = 20; x <= 60; ++x) {
        stroke.MoveTo(x, 40);
    }
    stroke.Finish();
    const int row = Stored(40);
    for (int x = 20; x <= 60; ++x) {
        EXPECT_FLOAT_EQ(layer.Planes()[0][row * Width + x], before[0][row * Width + x + 3]) << x;
    }
}

TEST(StampStroke, UndoAndRedoRestoreTheExactValues) {
    EditLayer layer = Gradient();
    const PlaneList before = layer.Planes();
    StampStroke stroke(layer, {.Radius = 30, .Hardness = 0.3, .Opacity = 0.8}, -25, 12); // rows in parallel
    stroke.MoveTo(60, 30);
    stroke.MoveTo(75, 45);
    const auto patch = stroke.Finish();
    ASSERT_TRUE(patch);
    const PlaneList after = layer.Planes();
    // Without a real change, the undo and redo comparisons below would pass trivially.
    ASSERT_NE(after, before);
    PlaneList undone = after;
    // Apply writes the saved box into whichever planes it is given, here a copy. Exact equality
    // also shows that nothing outside the box was changed by the stroke.
    patch->Apply(undone, Width, *patch->Before);
    EXPECT_EQ(undone, before);
    PlaneList redone = before;
    patch->Apply(redone, Width, *patch->After);
    EXPECT_EQ(redone, after);
}

TEST(StampStroke, HealOnAGradientReproducesTheGradient) {
    EditLayer layer = Gradient();
    const PlaneList before = layer.Planes();
    // The source differs from the target by a constant of at least 0.045 per plane, so a plain
    // clone would fail the 1e-5 tolerance below. Healing has to remove that difference.
    StampStroke stroke(layer, {.Radius = 6, .Hardness = 0.5, .Opacity = 1, .Heal = true}, 30, -15);
    stroke.MoveTo(40, 40);
    stroke.MoveTo(55, 40);
    ASSERT_TRUE(stroke.Finish());
    for (std::size_t p = 0; p < 3; ++p) {
        for (int y = Stored(40) - 6; y <= Stored(40) + 6; ++y) {
            // Columns 34 to 61 are the two end points 40 and 55 widened by the radius of 6.
            for (int x = 34; x <= 61; ++x) {
                EXPECT_NEAR(layer.Planes()[p][y * Width + x], before[p][y * Width + x], 1e-5) << x << ", " << y;
            }
        }
    }
}

TEST(StampStroke, RefreshRebinsThePreviewOfThePaintedArea) {
    EditLayer layer = Gradient();
    const PlaneList previewBefore = layer.PreviewPlanes();
    StampStroke stroke(layer, {.Radius = 5, .Hardness = 1, .Opacity = 1}, 40, 0);
    // Refresh reports whether there was new paint to bring into the preview, so it is false before
    // the first dab and again on a second call with nothing painted in between.
    EXPECT_FALSE(stroke.Refresh());
    stroke.MoveTo(20, 20);
    EXPECT_TRUE(stroke.Refresh());
    EXPECT_FALSE(stroke.Refresh());
    EXPECT_NE(layer.PreviewPlanes(), previewBefore);
}

} // namespace
} // namespace halvorn
