/*
 * Checks how finished pictures are brought onto one another: judging whether a transform is worth
 * applying, resampling planes through it, and finding it from two star lists. The warp is tested
 * on a rendered star field that is moved and then moved back, with star positions and fluxes
 * measured at each stage. Pixels without a whole 6 x 6 support must be NaN, so the measurements
 * keep clear of the borders. Registration is tested against a known transform, whose inverse is
 * the expected answer.
 */
#include "stacking/StackAlign.h"

#include "stacking/Resampler.h"
#include "support/RegistrationStars.h"
#include "support/SyntheticFrame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace halvorn {
namespace {

using testing::MakeSyntheticFrame;
using testing::RandomStarField;
using testing::StarFieldSettings;
using testing::SyntheticFrameSettings;
using testing::Turn;

struct IdentityCase {
    const char* Name;
    SimilarityTransform Transform;
    bool Identity;
};

class StackAlignIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(StackAlignIdentity, JudgesScaleRotationAndShift) {
    EXPECT_EQ(StackAlign::IsIdentity(GetParam().Transform), GetParam().Identity);
}

// The first three cases each break one limit alone. Together with smallAll they bracket the
// limits: a shift between 0.2 and 0.3, a turn between 0.01 and 0.03, a scale off by between
// 0.00005 and 0.0002.
INSTANTIATE_TEST_SUITE_P(Cases, StackAlignIdentity,
                         ::testing::Values(IdentityCase{"shift03", Turn(0, 1, 0.3, 0), false},
                                           IdentityCase{"rotation003", Turn(0.03, 1, 0, 0), false},
                                           IdentityCase{"scale10002", Turn(0, 1.0002, 0, 0), false},
                                           IdentityCase{"smallAll", Turn(0.01, 1.00005, 0.2, 0), true},
                                           IdentityCase{"exact", SimilarityTransform::Identity(), true}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct Measured {
    double X = 0;
    double Y = 0;
    double Flux = 0;
};

// Centroid and flux above a known flat sky in a box around a position.
Measured MeasureAt(const FloatBuffer& plane, int width, double x, double y, double sky) {
    // A box of 15 x 15 pixels. The caller must keep it inside the plane and away from NaN, since
    // the indices are not checked and one NaN would spoil all three sums.
    constexpr int radius = 7;
    Measured star;
    const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
    for (int row = cy - radius; row <= cy + radius; ++row) {
        for (int column = cx - radius; column <= cx + radius; ++column) {
            // Sky left in would add to the flux and pull the centroid towards the middle of the
            // box.
            const double value = plane[static_cast<std::size_t>(row) * width + column] - sky;
            star.X += value * column;
            star.Y += value * row;
            star.Flux += value;
        }
    }
    // The sums become a flux-weighted mean in plane coordinates, which needs a flux other than
    // zero.
    star.X /= star.Flux;
    star.Y /= star.Flux;
    return star;
}

TEST(StackAlign, WarpAndItsInverseGiveTheStarsBack) {
    constexpr int size = 240;
    constexpr double sky = 100;
    const auto stars = RandomStarField(StarFieldSettings{.Count = 25,
                                                         .Width = size,
                                                         .Height = size,
                                                         .Margin = 40,
                                                         .MinSeparation = 20,
                                                         .MinFlux = 5000,
                                                         .MaxFlux = 50000,
                                                         .Fwhm = 3.5,
                                                         .Seed = 7});
    auto frame = MakeSyntheticFrame(SyntheticFrameSettings{
        .Width = size, .Height = size, .Seed = 3, .SkyLevel = sky, .ReadNoise = 0, .Stars = stars});
    const SimilarityTransform forward = Turn(7, 1, 10.3, -5.6);
    std::vector<FloatBuffer> planes;
    planes.push_back(frame.Image.Data);
    const auto warped = StackAlign::Resample(planes, size, size, forward);
    // Starts from the warped planes, borders of NaN included, so errors of both passes add up in
    // the result.
    const auto back = StackAlign::Resample(warped, size, size, forward.Inverse());

    // NaN exactly where the 6 x 6 support leaves the source.
    const SimilarityTransform map = Resampler::SourceOf(forward, 0, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const PixelPoint source = map.Apply(x, y);
            const double ix = std::floor(source.X), iy = std::floor(source.Y);
            // The support runs from 2 before the floored position to 3 after it. At 2.4 it covers
            // columns 0 to 5; the last usable floor is 236, which reaches column 239.
            const bool inside = ix >= 2 && iy >= 2 && ix + 3 < size && iy + 3 < size;
            ASSERT_EQ(std::isnan(warped[0][static_cast<std::size_t>(y) * size + x]), !inside) << x << "," << y;
        }
    }

    double squares = 0;
    int counted = 0;
    for (const auto& star : stars) {
        // Measured on the rendered frame instead of taken from the star list, so that a bias of
        // the measurement itself largely drops out of the comparison.
        const Measured original = MeasureAt(frame.Image.Data, size, star.X, star.Y, sky);
        const PixelPoint moved = forward.Apply(original.X, original.Y);
        // A star moved close to the border, or out of the picture, could have missing pixels in
        // its box.
        if (moved.X < 20 || moved.Y < 20 || moved.X > size - 20 || moved.Y > size - 20) {
            continue;
        }
        const Measured there = MeasureAt(warped[0], size, moved.X, moved.Y, sky);
        const Measured returned = MeasureAt(back[0], size, original.X, original.Y, sky);
        EXPECT_NEAR(there.Flux / original.Flux, 1, 0.005);
        EXPECT_NEAR(returned.Flux / original.Flux, 1, 0.005);
        squares += std::pow(there.X - moved.X, 2) + std::pow(there.Y - moved.Y, 2);
        squares += std::pow(returned.X - original.X, 2) + std::pow(returned.Y - original.Y, 2);
        // Each star gives two position errors, one after the warp and one after the return.
        counted += 2;
    }
    // Asks for at least 11 stars, so the mean rests on enough of them and the division below is
    // not by zero.
    ASSERT_GT(counted, 20);
    // The root mean square position error must stay below a fiftieth of a pixel.
    EXPECT_LT(std::sqrt(squares / counted), 0.02);
}

TEST(StackAlign, ZerosReadAsNoDataWithoutTouchingTheInput) {
    constexpr int size = 32;
    FloatBuffer plane(size * size, 50.0f);
    for (int x = 0; x < size; ++x) {
        plane[x] = 0; // a zero-filled bottom row
    }
    // The vector holds its own copy, so the untouched plane can show whether Resample wrote to its
    // input.
    const std::vector<FloatBuffer> planes{plane};
    const auto out = StackAlign::Resample(planes, size, size, SimilarityTransform::Identity());
    EXPECT_EQ(planes[0], plane);
    // Only columns with a whole support are checked, 2 to 28. On a whole-pixel position the outer
    // weights are practically zero, yet a missing sample in the support still makes the output
    // NaN.
    for (int x = 2; x + 3 < size; ++x) {
        // Row 2 reaches row 0 with its support; row 3 no longer does.
        EXPECT_TRUE(std::isnan(out[0][2 * size + x]));
        EXPECT_NEAR(out[0][3 * size + x], 50.0f, 1e-3);
    }
}

struct RegisterCase {
    const char* Name;
    SimilarityTransform ReferenceToPicture;
    bool Registers;
};

class StackAlignRegister : public ::testing::TestWithParam<RegisterCase> {};

// Finished pictures of one target differ by a turn and a shift; a scale beyond 2 % is another setup, not a match.
TEST_P(StackAlignRegister, AcceptsOnlyNearlyEqualScales) {
    const auto reference = testing::RandomReferenceStars(200, 1600, 1200, 21);
    const auto picture = testing::FrameStarsOf(reference, {.ReferenceToFrame = GetParam().ReferenceToPicture});
    const auto result = StackAlign::Register(reference, picture, 12);
    // Stops the test on a mismatch; a case that is meant to be refused ends here, with no
    // transform to compare.
    ASSERT_EQ(result.has_value(), GetParam().Registers);
    if (result) {
        // Register returns the way from the picture to the reference, while the case gives the
        // opposite direction.
        const SimilarityTransform truth = GetParam().ReferenceToPicture.Inverse();
        EXPECT_NEAR(result->Transform.Br, truth.Br, 1e-6);
        EXPECT_NEAR(result->Transform.Bi, truth.Bi, 1e-6);
        EXPECT_NEAR(result->Transform.Scale(), truth.Scale(), 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StackAlignRegister,
                         ::testing::Values(RegisterCase{"shifted", Turn(0, 1, 40.5, -3.25), true},
                                           RegisterCase{"turned", Turn(-95, 1, 1500, 300), true},
                                           RegisterCase{"scale101", Turn(0, 1 / 1.01, 0, 0), true},
                                           RegisterCase{"scale103", Turn(0, 1 / 1.03, 0, 0), false},
                                           RegisterCase{"scale106", Turn(0, 1 / 1.06, 0, 0), false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(StackAlign, RefusesPlanesOfTheWrongLength) {
    // 10 samples, where a 4 x 4 plane needs 16.
    const std::vector<FloatBuffer> planes{FloatBuffer(10, 1.0f)};
    EXPECT_THROW(StackAlign::Resample(planes, 4, 4, SimilarityTransform::Identity()), std::invalid_argument);
}

} // namespace
} // namespace halvorn
