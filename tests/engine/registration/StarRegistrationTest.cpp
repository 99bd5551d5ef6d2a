/*
 * Runs star registration on synthetic fields: a random reference list is mapped through a known
 * transform into a frame, optionally with lost, false or jittered stars, and registration has to
 * recover the inverse of that transform. Register searches without a starting guess, within a
 * scale range, while RegisterFrom refines a transform the caller already has. Both return an empty
 * optional when too little matches, so tests check the optional before reading it. Accuracy is
 * judged in pixels across the field rather than by comparing matrix terms.
 */
#include "registration/StarRegistration.h"

#include "support/RegistrationStars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>

namespace halvorn {
namespace {

using testing::FrameStarSettings;
using testing::FrameStarsOf;
using testing::RandomReferenceStars;
using testing::Turn;

constexpr int FieldWidth = 2000;
constexpr int FieldHeight = 1500;
// The scale limits apply to the frame-to-reference transform, the direction Register returns.
constexpr double StackerMinScale = 0.95;
constexpr double StackerMaxScale = 1.05;
constexpr int StackerMinMatches = 12;
constexpr double StackerTolerancePx = 3;
constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// The constructor takes a span, and each test keeps the reference list in a local declared before
// the registration, so the list outlives it.
StarRegistration StackerRegistration(std::span<const Star> reference) {
    return StarRegistration(reference, StarRegistration::StandardQuadStars, StarRegistration::StandardMaxStars);
}

std::optional<RegistrationResult> RegisterLikeTheStacker(StarRegistration& registration, std::span<const Star> frame) {
    return registration.Register(frame, StackerMinScale, StackerMaxScale, StackerMinMatches, StackerTolerancePx);
}

// The largest distance between where two transforms take the corners and the centre of the field.
double LargestDisagreementPx(const SimilarityTransform& a, const SimilarityTransform& b) {
    // The difference of two affine maps is itself affine, so its length over a rectangle peaks at
    // a corner. The corners therefore bound the error for every star in the field.
    double largest = 0;
    for (const PixelPoint point : {PixelPoint{0, 0}, PixelPoint{FieldWidth, 0}, PixelPoint{0, FieldHeight},
                                   PixelPoint{FieldWidth, FieldHeight}, PixelPoint{FieldWidth / 2, FieldHeight / 2}}) {
        const PixelPoint p = a.Apply(point);
        const PixelPoint q = b.Apply(point);
        largest = std::max(largest, std::hypot(p.X - q.X, p.Y - q.Y));
    }
    return largest;
}

// The list comes back sorted from brightest to faintest even when count is 0, so a caller that
// then truncates it keeps the brightest of what is left. A count beyond the list size empties it.
std::vector<Star> WithoutBrightest(std::vector<Star> stars, int count) {
    std::stable_sort(stars.begin(), stars.end(), [](const Star& a, const Star& b) { return a.Flux > b.Flux; });
    stars.erase(stars.begin(), stars.begin() + std::min<std::ptrdiff_t>(count, std::ssize(stars)));
    return stars;
}

// The members after Frame have defaults, so a table row spells out only what it changes, but in
// order: setting Registers means writing both counts first.
struct RegistrationCase {
    const char* Name;
    int ReferenceCount;
    FrameStarSettings Frame;
    int DropBrightest = 0; // of the frame's stars
    int KeepFrame = 0;     // the frame's first stars only; 0: all
    bool Registers = true;
};

class StarRegistrationCases : public ::testing::TestWithParam<RegistrationCase> {};

TEST_P(StarRegistrationCases, FindsTheTransformOrNone) {
    const RegistrationCase& c = GetParam();
    const auto reference = RandomReferenceStars(c.ReferenceCount, FieldWidth, FieldHeight, 11);
    // Dropping comes before truncating, so KeepFrame counts the stars that remain after the
    // brightest are gone.
    auto frame = WithoutBrightest(FrameStarsOf(reference, c.Frame), c.DropBrightest);
    if (c.KeepFrame > 0) {
        // KeepFrame must not exceed the number of stars left, because resize would otherwise pad
        // the list with default stars.
        frame.resize(static_cast<std::size_t>(c.KeepFrame));
    }
    StarRegistration registration = StackerRegistration(reference);
    EXPECT_EQ(registration.ReferenceStars(), c.ReferenceCount);

    const auto result = RegisterLikeTheStacker(registration, frame);
    // An unexpected result or a missing one stops the case here; an expected refusal has no
    // transform to check and returns below.
    ASSERT_EQ(result.has_value(), c.Registers);
    if (!result) {
        return;
    }
    // The settings describe reference to frame while registration returns frame to reference,
    // hence the inverse.
    const SimilarityTransform truth = c.Frame.ReferenceToFrame.Inverse();
    EXPECT_LT(LargestDisagreementPx(result->Transform, truth), 0.1) << result->Transform.ToString();
    EXPECT_NEAR(result->Transform.Scale(), truth.Scale(), 1e-4);
    EXPECT_GE(result->Inliers, StackerMinMatches);
    EXPECT_EQ(result->Matches->size(), static_cast<std::size_t>(result->Inliers));
    // Without jitter the bound is 1e-6, practically an exact fit; with a jitter of 0.1 it is about
    // 0.2 pixels.
    EXPECT_LT(result->RmsPx, c.Frame.PositionJitter * 2 + 1e-6);
}

// The scale rows sit on either side of the limits. A frame shrunk by 1.04 needs 1.04 to go back,
// inside 1.05; one shrunk by 1.06 needs 1.06, and one enlarged by 1.06 needs 0.943, below 0.95.
// Eight frame stars can give at most eight matches, short of the required 12. The last argument
// turns Name into the test's name, so names must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, StarRegistrationCases,
    ::testing::Values(
        RegistrationCase{"shifted", 300, {.ReferenceToFrame = Turn(0, 1, 12.3, -7.8)}},
        RegistrationCase{"turned180", 300, {.ReferenceToFrame = Turn(180, 1, FieldWidth, FieldHeight)}},
        RegistrationCase{"turned73AndShifted", 300, {.ReferenceToFrame = Turn(73, 1, 300, -250)}},
        RegistrationCase{"scale104Accepted", 300, {.ReferenceToFrame = Turn(0, 1 / 1.04, 20, 10)}},
        RegistrationCase{"scale106Refused", 300, {.ReferenceToFrame = Turn(0, 1 / 1.06, 20, 10)}, 0, 0, false},
        RegistrationCase{"shrunk106Refused", 300, {.ReferenceToFrame = Turn(0, 1.06, 20, 10)}, 0, 0, false},
        RegistrationCase{"dropoutsAndFalseStars",
                         1000,
                         {.ReferenceToFrame = Turn(-141, 1.01, 250, -180),
                          .LostShare = 0.1,
                          .FalseShare = 0.05,
                          .FluxJitter = 0.1,
                          .PositionJitter = 0.1}},
        RegistrationCase{"sevenFrameStarsRefused", 300, {.ReferenceToFrame = Turn(0, 1, 5, 5)}, 0, 7, false},
        RegistrationCase{"eightFrameStarsTooFewMatches", 300, {.ReferenceToFrame = Turn(0, 1, 5, 5)}, 0, 8, false},
        RegistrationCase{"sevenReferenceStarsRefused", 7, {.ReferenceToFrame = Turn(0, 1, 5, 5)}, 0, 0, false},
        RegistrationCase{"sixtyReferenceStars", 60, {.ReferenceToFrame = Turn(30, 1, -40, 60)}},
        // None of the frame's quads can be among the brightest 60 reference stars' quads: the wider indexes find it.
        RegistrationCase{"brightestSixtyLost", 400, {.ReferenceToFrame = Turn(12, 1, 90, 40)}, 60}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(StarRegistration, ShiftedFrameGivesTheShiftBackWithNoResidual) {
    const auto reference = RandomReferenceStars(200, FieldWidth, FieldHeight, 3);
    const auto frame = FrameStarsOf(reference, {.ReferenceToFrame = Turn(0, 1, 12.3, -7.8)});
    StarRegistration registration = StackerRegistration(reference);
    const auto result = RegisterLikeTheStacker(registration, frame);
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->Transform.Scale(), 1, 1e-9);
    EXPECT_NEAR(result->Transform.RotationDegrees(), 0, 1e-7);
    // The signs are opposite to the shift put into the frame, since the result leads back to the
    // reference.
    EXPECT_NEAR(result->Transform.Br, -12.3, 1e-6);
    EXPECT_NEAR(result->Transform.Bi, 7.8, 1e-6);
    EXPECT_LT(result->RmsPx, 1e-6);
    EXPECT_DOUBLE_EQ(result->FluxRatio, 1);
    EXPECT_EQ(result->Inliers, 200);
}

TEST(StarRegistration, TwiceTheSignalGivesHalfTheFluxRatio) {
    const auto reference = RandomReferenceStars(200, FieldWidth, FieldHeight, 4);
    const auto frame =
        FrameStarsOf(reference, {.ReferenceToFrame = Turn(5, 1, 30, 3), .FluxScale = 2, .FluxJitter = 0.05});
    StarRegistration registration = StackerRegistration(reference);
    const auto result = RegisterLikeTheStacker(registration, frame);
    ASSERT_TRUE(result);
    // The ratio is reference flux over frame flux, so a frame with doubled signal gives 1 / 2. The
    // margin of 0.02 leaves room for the flux jitter.
    EXPECT_NEAR(result->FluxRatio, 0.5, 0.02);
}

// Both twins land on one reference star while proposals are scored, but matching pairs each reference star once.
TEST(StarRegistration, TwoFrameStarsNearOneReferenceStarAreMatchedOnce) {
    const auto reference = RandomReferenceStars(150, FieldWidth, FieldHeight, 5);
    auto frame = FrameStarsOf(reference, {.ReferenceToFrame = Turn(0, 1, 8, 8)});
    // Each of the 40 twins lies 1 pixel from its original, inside the 3 pixel tolerance, and is
    // slightly fainter, so both compete for the same reference star.
    for (std::size_t i = 0; i < 40; ++i) {
        frame.push_back(Star{.X = frame[i].X + 1, .Y = frame[i].Y, .Flux = frame[i].Flux * 0.9});
    }
    StarRegistration registration = StackerRegistration(reference);
    const auto result = RegisterLikeTheStacker(registration, frame);
    ASSERT_TRUE(result);
    // The frame has 190 stars, but there are only 150 reference stars to pair with.
    EXPECT_EQ(result->Inliers, 150);
    std::set<std::pair<double, double>> referenceStars;
    for (const auto& [from, to] : *result->Matches) {
        // emplace reports false when the position is already in the set, which exposes a reference
        // star used twice. Positions compare exactly because repeats would carry identical
        // coordinates.
        EXPECT_TRUE(referenceStars.emplace(to.X, to.Y).second) << "matched twice: " << to.ToString();
    }
}

// Stars that cannot be placed or ranked are left out on both sides, so they change nothing.
TEST(StarRegistration, LeavesOutSaturatedAndNonFiniteStars) {
    const auto reference = RandomReferenceStars(200, FieldWidth, FieldHeight, 6);
    const auto frame = FrameStarsOf(reference, {.ReferenceToFrame = Turn(-60, 1, 100, 700)});
    // Five of the six have a non-finite coordinate or flux or are saturated. The one at 1e300 is
    // finite and unsaturated, so it counts as a star: 200 + 1 = 201.
    const std::vector<Star> bad = {
        Star{.X = Nan, .Y = 10, .Flux = 1e9},       Star{.X = 10, .Y = Infinity, .Flux = 1e9},
        Star{.X = 10, .Y = 10, .Flux = Nan},        Star{.X = 20, .Y = 20, .Flux = Infinity},
        Star{.X = 1e300, .Y = -1e300, .Flux = 1e9}, Star{.X = 30, .Y = 30, .Flux = 1e12, .Saturated = true}};
    std::vector<Star> dirtyReference = bad;
    dirtyReference.insert(dirtyReference.end(), reference.begin(), reference.end());
    std::vector<Star> dirtyFrame = frame;
    // The bad stars go into the middle of the frame and at the front of the reference, so leaving
    // them out must not disturb the stars that follow.
    dirtyFrame.insert(dirtyFrame.begin() + 50, bad.begin(), bad.end());

    StarRegistration clean = StackerRegistration(reference);
    StarRegistration dirty = StackerRegistration(dirtyReference);
    EXPECT_EQ(dirty.ReferenceStars(), 201); // the far but finite star stays
    const auto expected = RegisterLikeTheStacker(clean, frame);
    const auto result = RegisterLikeTheStacker(dirty, dirtyFrame);
    ASSERT_TRUE(expected);
    ASSERT_TRUE(result);
    EXPECT_LT(LargestDisagreementPx(result->Transform, expected->Transform), 1e-6);
    EXPECT_EQ(result->Inliers, expected->Inliers);

    // Twenty entries exceed the 12 required matches, so the refusal comes from the stars being
    // unusable and not from a short list.
    const std::vector<Star> onlyBad(20, Star{.X = Nan, .Y = Nan, .Flux = Nan});
    EXPECT_FALSE(RegisterLikeTheStacker(dirty, onlyBad));
    EXPECT_FALSE(dirty.RegisterFrom(onlyBad, SimilarityTransform::Identity(), StackerMinMatches, 3));
}

TEST(StarRegistration, ToleranceThatIsNoDistanceFindsNothing) {
    const auto reference = RandomReferenceStars(100, FieldWidth, FieldHeight, 7);
    const auto frame = FrameStarsOf(reference, {.ReferenceToFrame = Turn(0, 1, 3, 3)});
    StarRegistration registration = StackerRegistration(reference);
    for (const double tolerance : {Nan, -1.0}) {
        EXPECT_FALSE(registration.Register(frame, StackerMinScale, StackerMaxScale, StackerMinMatches, tolerance));
    }
    // A radius wider than the field looks through the occupied cells instead of scanning billions of empty ones;
    // the first match is then loose, and the later tolerances may still pull it onto the frame.
    for (const double tolerance : {1e12, Infinity}) {
        const auto loose =
            registration.RegisterFrom(frame, SimilarityTransform::Identity(), StackerMinMatches, tolerance);
        // Finding nothing is acceptable with such a radius; what is not acceptable is returning a
        // wrong transform.
        if (loose) {
            EXPECT_LT(LargestDisagreementPx(loose->Transform, Turn(0, 1, -3, -3)), 0.1);
        }
    }
    // The frame is shifted by (3, 3), which is 4.24 pixels, so starting from the identity works
    // with a tolerance of 5.
    EXPECT_TRUE(registration.RegisterFrom(frame, SimilarityTransform::Identity(), StackerMinMatches, 5));
}

// A frame registered through another frame: the chained transform is refined against the reference itself.
TEST(StarRegistration, RegisterFromRefinesAChainedTransform) {
    const auto reference = RandomReferenceStars(500, FieldWidth, FieldHeight, 8);
    const SimilarityTransform referenceToA = Turn(20, 1, -150, 120);
    const SimilarityTransform referenceToB = Turn(47, 1.01, -300, 200);
    const auto a = FrameStarsOf(reference, {.ReferenceToFrame = referenceToA, .LostShare = 0.1, .Seed = 1});
    const auto b = FrameStarsOf(
        reference, {.ReferenceToFrame = referenceToB, .LostShare = 0.1, .PositionJitter = 0.05, .Seed = 2});

    StarRegistration onReference = StackerRegistration(reference);
    // Frame A's own stars serve as the reference here, so B is registered in A's coordinates.
    StarRegistration onA = StackerRegistration(a);
    const auto aToReference = RegisterLikeTheStacker(onReference, a);
    const auto bToA = RegisterLikeTheStacker(onA, b);
    ASSERT_TRUE(aToReference);
    ASSERT_TRUE(bToA);
    // The order matters: B to A comes first, then A to the reference.
    const SimilarityTransform chained = bToA->Transform.Then(aToReference->Transform);

    const auto refined = onReference.RegisterFrom(b, chained, StackerMinMatches, StackerTolerancePx);
    ASSERT_TRUE(refined);
    EXPECT_LT(LargestDisagreementPx(refined->Transform, referenceToB.Inverse()), 0.05);
    // Losing a tenth of 500 stars leaves about 450 in B. More than 400 matches shows that the
    // refinement pairs B with the full reference, not just with the stars A kept.
    EXPECT_GT(refined->Inliers, 400);
    EXPECT_LT(refined->RmsPx, 0.15);

    // A start tens of pixels off leaves too few pairs to refine.
    const SimilarityTransform far = chained.Then(Turn(0, 1, 40, -35));
    EXPECT_FALSE(onReference.RegisterFrom(b, far, StackerMinMatches, StackerTolerancePx));
}

} // namespace
} // namespace halvorn
