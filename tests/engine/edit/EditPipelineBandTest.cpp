/*
 * Checks the pixel work of EditPipeline on inputs small enough to follow by hand. SmallLayer
 * supplies four known pixels, PlainPlan a look that changes nothing, and RenderTop renders just
 * that row, so a test alters one setting and compares with the plain result. Further tests blend a
 * star over the sky, hold the side-by-side code against single-pixel steps, and check the two
 * plane filters. Planes are stored bottom-up, while rendered bands are top-down with three
 * interleaved channels per pixel.
 */
#include "edit/EditPipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace halvorn {
namespace {

using PlaneList = EditLayer::PlaneList;

// A small colour layer of two rows: row 0 (top) is pixels (0, 0, 0), (0.3, 0, 0), (0.2, 0.2, 0.2) and (0.5, 0.5,
// 0.5) of a 0.05 sky.
std::shared_ptr<EditLayer> SmallLayer() {
    PlaneList planes(3, std::vector<float>(8, 0.05f));
    const float top[4][3] = {{0, 0, 0}, {0.3f, 0, 0}, {0.2f, 0.2f, 0.2f}, {0.5f, 0.5f, 0.5f}};
    for (int x = 0; x < 4; ++x) {
        for (int p = 0; p < 3; ++p) {
            planes[p][4 + x] = top[x][p]; // the top row is stored last
        }
    }
    return std::make_shared<EditLayer>(std::move(planes), 4, 2, 4, false);
}

struct Band {
    // Four pixels of three channels: pixel k sits at 3k to 3k + 2, so the 0.5 grey starts at index
    // 9.
    std::vector<float> Pixels = std::vector<float>(12);
};

// With no ratio given, the empty span leaves the brightness factor out.
Band RenderTop(const EditPipeline& pipeline, const RenderPlan& plan, std::span<const float> ratio = {}) {
    Band band;
    EditPipeline::RenderBand(pipeline.SkyView(false), plan, 0, 0, 4, 1, band.Pixels, ratio, 0);
    return band;
}

RenderPlan PlainPlan() {
    // A midtone of one half between black 0 and white 1 makes the curve a straight line, so a 0.5
    // in the layer renders as 0.5 and expected values can be read off the input.
    const Stretch::Curve linear{.Maximum = 1, .Black = 0, .Midtone = 0.5, .White = 1};
    LayerLook look = LayerLook::IdentityMerged();
    return RenderPlan::Of(linear, look, 3, LayerKind::Sky);
}

TEST(EditPipelineBand, EmptyPixelsStayBlackWhateverTheLook) {
    EditPipeline pipeline(SmallLayer());
    RenderPlan plan = PlainPlan();
    // Saturation, green removal and gains are all set, so that an offset added by one of them
    // would lift the empty pixel off zero.
    plan.Saturation = 2;
    plan.ScnrAmount = 1;
    plan.Gains = RenderPlan::BalanceGains(1, 1);
    const Band band = RenderTop(pipeline, plan);
    EXPECT_EQ(band.Pixels[0], 0);
    EXPECT_EQ(band.Pixels[1], 0);
    EXPECT_EQ(band.Pixels[2], 0);
    EXPECT_GT(band.Pixels[3], 0); // one non-zero channel renders normally
}

TEST(EditPipelineBand, RatioOfOneLeavesPixelsAndTwoClipsBrightOnes) {
    EditPipeline pipeline(SmallLayer());
    const RenderPlan plan = PlainPlan();
    const Band plain = RenderTop(pipeline, plan);
    const std::vector<float> ones(4, 1.0f);
    // Exact equality: a ratio of 1 must give the same floats as having no ratio.
    EXPECT_EQ(RenderTop(pipeline, plan, ones).Pixels, plain.Pixels);
    const std::vector<float> twos(4, 2.0f);
    const Band doubled = RenderTop(pipeline, plan, twos);
    EXPECT_FLOAT_EQ(doubled.Pixels[9], 1.0f); // 0.5 grey doubled
    // The 0.2 grey has room to double to about 0.4, whereas the 0.5 one lands on 1, the top of the
    // range.
    EXPECT_NEAR(doubled.Pixels[6], 2 * plain.Pixels[6], 1e-3);
}

TEST(EditPipelineBand, HalfSaturationHalvesChroma) {
    EditPipeline pipeline(SmallLayer());
    RenderPlan plan = PlainPlan();
    const Band plain = RenderTop(pipeline, plan);
    plan.Saturation = 0.5;
    const Band half = RenderTop(pipeline, plan);
    // Looks at the second pixel, pure red at 0.3. Red is the largest channel there, so its
    // distance to the smallest is the full spread: about 0.3 plain and 0.15 at half saturation.
    const auto chroma = [](const Band& b) { return b.Pixels[3] - std::min(b.Pixels[4], b.Pixels[5]); };
    EXPECT_NEAR(chroma(half), chroma(plain) / 2, 1e-4);
}

TEST(EditPipelineBand, ScreenBlendKeepsThePictureUnderBlackStarsAndSaturatesUnderWhite) {
    EditPipeline pipeline(SmallLayer());
    PlaneList starPlanes(3, std::vector<float>(8, 0.0f));
    // Index 5 is 4 + 1, since the top row is the second one stored.
    starPlanes[0][5] = starPlanes[1][5] = starPlanes[2][5] = 1.0f; // one white star at the top row's second pixel
    pipeline.SetStars(std::make_shared<EditLayer>(std::move(starPlanes), 4, 2, 4, true));
    const RenderPlan skyPlan = PlainPlan();
    const Stretch::Curve linear{.Maximum = 1, .Black = 0, .Midtone = 0.5, .White = 1};
    const RenderPlan starsPlan = RenderPlan::Of(linear, LayerLook::IdentityMerged(), 3, LayerKind::Stars);
    // Dereferenced without a check, so SetStars has to come first.
    const EditPipeline::View stars = *pipeline.StarsView(false);
    std::vector<float> sky(12), starBuffer(12), output(12);
    pipeline.ComposeBand(pipeline.SkyView(false), skyPlan, &stars, &starsPlan, 0, 0, 4, 1, sky, starBuffer, output, {},
                         0, {});
    // Screen blending gives 1 - (1 - sky) * (1 - star): a star of 1 yields 1 over any sky, and a
    // star of 0 returns the sky. The loop leaves out indices 3 to 5, the star's own pixel.
    EXPECT_FLOAT_EQ(output[3], 1.0f);
    for (int i : {0, 1, 2, 6, 7, 8, 9, 10, 11}) {
        EXPECT_FLOAT_EQ(output[i], sky[i]) << i;
    }
}

// A plain picture row runs its tail four pixels side by side; the same row through the single-pixel steps (a master
// table that is not taken for the identity) must agree to float rounding, tail pixels and empty pixels included.
TEST(EditPipelineBand, PlainRowsAgreeWithTheSinglePixelSteps) {
    // 37 is 9 groups of four plus one, so each row ends in a single leftover pixel.
    constexpr int Width = 37;
    constexpr int Height = 3;
    PlaneList planes(3, std::vector<float>(Width * Height));
    for (int i = 0; i < Width * Height; ++i) {
        for (int p = 0; p < 3; ++p) {
            // Nine and four share no factor, so the empty pixels fall on each of the four
            // positions within a group.
            planes[p][i] = i % 9 == 4 ? 0.0f : 0.04f + 0.002f * p + 0.3f * static_cast<float>((i * (p + 3)) % 17) / 17;
        }
    }
    EditPipeline pipeline(std::make_shared<EditLayer>(std::move(planes), Width, Height, Width, false));
    for (const double saturation : {1.0, 0.6, 1.7}) {
        LayerLook look = pipeline.Look();
        look.Saturation = saturation;
        look.Temperature = 0.2;
        // The look must be set before PlanOf is called, since the plan is made from it.
        pipeline.SetLook(look);
        const RenderPlan lanes = pipeline.PlanOf(LayerKind::Sky);
        RenderPlan single = lanes;
        // Only the route changes: the curve itself is still the identity, so both plans describe
        // the same picture.
        single.CurveIsIdentity = false;
        std::vector<float> ratio(Width * Height);
        for (std::size_t i = 0; i < ratio.size(); ++i) {
            // Runs from 0.5 to 2.0, so pixels are darkened, left alone (i % 7 == 2) and
            // brightened.
            ratio[i] = 0.5f + static_cast<float>(i % 7) * 0.25f;
        }
        std::vector<float> fast(Width * Height * 3);
        std::vector<float> slow(fast.size());
        EditPipeline::RenderBand(pipeline.SkyView(false), lanes, 0, 0, Width, Height, fast, ratio, 0);
        EditPipeline::RenderBand(pipeline.SkyView(false), single, 0, 0, Width, Height, slow, ratio, 0);
        for (std::size_t i = 0; i < fast.size(); ++i) {
            ASSERT_NEAR(fast[i], slow[i], 1e-6) << "saturation " << saturation << " sample " << i;
        }
        // Every ninth stored pixel is empty (rows are stored bottom-up) and stays black.
        for (int row = 0; row < Height; ++row) {
            for (int x = 0; x < Width; ++x) {
                // Output row 2 is stored row 0, for example, where the pixel at x = 4 is empty.
                if (((Height - 1 - row) * Width + x) % 9 == 4) {
                    const std::size_t at = static_cast<std::size_t>(row * Width + x) * 3;
                    EXPECT_EQ(fast[at] + fast[at + 1] + fast[at + 2], 0.0f) << x << "," << row;
                }
            }
        }
    }
}

TEST(EditPipelineBand, MinFilterOfOnePixelIsThatPixel) {
    const std::vector<float> one{0.4f};
    EXPECT_EQ(EditPipeline::MinFilter(one, 1, 1, true), one);
    const std::vector<float> cross{1, 1, 1, 1, 0, 1, 1, 1, 1};
    // The last argument picks the neighbourhood: false takes the four direct neighbours, so the
    // zero spreads to a plus, and true takes the diagonals too, so it fills the 3 x 3 plane.
    EXPECT_EQ(EditPipeline::MinFilter(cross, 3, 3, false), (std::vector<float>{1, 0, 1, 0, 0, 0, 1, 0, 1}));
    EXPECT_EQ(EditPipeline::MinFilter(cross, 3, 3, true), std::vector<float>(9, 0.0f));
}

TEST(EditPipelineBand, AtrousSmoothKeepsAFlatPlaneAndSpreadsAPeak) {
    const std::vector<float> flat(25, 0.3f);
    // The weights sum to one, 2 * (0.0625 + 0.25) + 0.375, so a flat plane keeps its value even
    // where the taps run past the edge.
    for (float v : EditPipeline::AtrousSmooth(flat, 5, 5, 2)) {
        EXPECT_FLOAT_EQ(v, 0.3f);
    }
    std::vector<float> peak(25, 0.0f);
    peak[12] = 1;
    const std::vector<float> smoothed = EditPipeline::AtrousSmooth(peak, 5, 5, 1);
    // Index 12 is the centre of the 5 x 5 plane. The passes multiply: 0.375 down times 0.375 along
    // at the peak, and 0.375 times 0.25 one column beside it.
    EXPECT_FLOAT_EQ(smoothed[12], 0.375f * 0.375f);
    EXPECT_FLOAT_EQ(smoothed[13], 0.375f * 0.25f);
}

// The smoothing runs eight columns at a time with the edges and the last columns done one by one: every pixel
// must equal the pass written out plainly (down the column, then along the row, edges repeated).
TEST(EditPipelineBand, AtrousSmoothEqualsThePlainPassAtEveryWidthAndStep) {
    struct Case {
        int Width;
        int Height;
        int Step;
    };
    // The widths fall below, on and just past multiples of eight. In the 33 x 20 case a step of 16
    // reaches 32 rows away, beyond the whole height, so much of the column sum comes from repeated
    // edges.
    for (const Case c : {Case{1, 1, 1}, Case{7, 5, 1}, Case{8, 3, 2}, Case{17, 9, 3}, Case{40, 12, 4}, Case{33, 20, 16},
                         Case{64, 4, 1}}) {
        std::vector<float> in(static_cast<std::size_t>(c.Width) * c.Height);
        for (std::size_t i = 0; i < in.size(); ++i) {
            in[i] = std::sin(0.37f * static_cast<float>(i)) + 0.001f * static_cast<float>(i % 11);
        }
        const auto at = [&](int x, int y) {
            return in[static_cast<std::size_t>(std::clamp(y, 0, c.Height - 1)) * c.Width +
                      std::clamp(x, 0, c.Width - 1)];
        };
        const int s = c.Step;
        const auto down = [&](int x, int y) {
            // Keep the grouping of these sums. Float addition depends on its order and the test
            // below asks for exact equality, so adding the same taps in another order could fail
            // it.
            return 0.0625f * (at(x, y - 2 * s) + at(x, y + 2 * s)) + 0.25f * (at(x, y - s) + at(x, y + s)) +
                   0.375f * at(x, y);
        };
        const std::vector<float> smoothed = EditPipeline::AtrousSmooth(in, c.Width, c.Height, s);
        for (int y = 0; y < c.Height; ++y) {
            for (int x = 0; x < c.Width; ++x) {
                // Columns outside the picture are allowed here, because at() clamps them and
                // down() then returns the edge column's sum.
                const float plain = 0.0625f * (down(x - 2 * s, y) + down(x + 2 * s, y)) +
                                    0.25f * (down(x - s, y) + down(x + s, y)) + 0.375f * down(x, y);
                ASSERT_EQ(smoothed[static_cast<std::size_t>(y) * c.Width + x], plain)
                    << c.Width << "x" << c.Height << " step " << s << " at " << x << "," << y;
            }
        }
    }
}

} // namespace
} // namespace halvorn
