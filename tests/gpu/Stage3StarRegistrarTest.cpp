/*
 * Checks the device's star registration against the engine's and against shifts and turns whose
 * answer is known. Seeded reference stars go through FrameStarsOf to give a frame's list, and
 * ToDevice converts the lists for the device registrar while the engine takes them as they are.
 * Register has to find the transform within a range of scales, whereas RegisterFrom starts from a
 * guess. The settings describe reference to frame but results map frame to reference, so the
 * expected values are inverses.
 */
#include "BothBackEnds.h"
#include "support/RegistrationStars.h"

#include "gpu/Stage3StarRegistrar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tarnwick {
namespace {

using halvorn::testing::FrameStarSettings;
using halvorn::testing::FrameStarsOf;
using halvorn::testing::RandomReferenceStars;
using halvorn::testing::Turn;

constexpr int Width = 1200;
constexpr int Height = 800;

std::vector<kernels::GpuStar> ToDevice(std::span<const halvorn::Star> stars) {
    std::vector<kernels::GpuStar> result(stars.size());
    for (std::size_t i = 0; i < stars.size(); ++i) {
        // Fields that are not assigned below keep their initial values.
        result[i] = kernels::GpuStar{};
        result[i].X = stars[i].X;
        result[i].Y = stars[i].Y;
        result[i].Flux = stars[i].Flux;
        result[i].Saturated = stars[i].Saturated ? 1 : 0;
    }
    return result;
}

// The largest distance between where two transforms send the frame's corners.
double CornerGap(const SimilarityTransform& a, const halvorn::SimilarityTransform& b) {
    double gap = 0;
    // The difference between two similarity transforms is affine in x and y, so its length peaks
    // at a corner, and a small gap here bounds the disagreement over the whole frame.
    for (const auto& [x, y] :
         {std::pair{0.0, 0.0}, {Width - 1.0, 0.0}, {0.0, Height - 1.0}, {Width - 1.0, Height - 1.0}}) {
        const auto p = a.Apply(x, y);
        const auto q = b.Apply(x, y);
        gap = std::max(gap, std::hypot(p.X - q.X, p.Y - q.Y));
    }
    return gap;
}

class Stage3Registration : public BothBackEnds {
protected:
    // Takes the OpenCL accelerator where there is one and the processor otherwise, so a test here
    // runs on one device, not on both in turn.
    Accelerator& Device() { return OpenCl() != nullptr ? *OpenCl() : Processor(); }
};

// Fed the same star lists, the device registrar lays every frame where the engine's registration does, including
// frames whose few, partly false stars leave the search to the device's batch.
TEST_F(Stage3Registration, AgreesWithTheEngineOnAHundredFrames) {
    const auto reference = RandomReferenceStars(300, Width, Height, 5);
    Stage3StarRegistrar device(Device(), ToDevice(reference), 60, 1000);
    halvorn::StarRegistration engine(reference, 60, 1000);
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> shift(-40, 40);
    std::uniform_real_distribution<double> turn(-2, 2);
    std::uniform_real_distribution<double> scale(0.98, 1.02);
    // Read after the registrar is built, so launches made while constructing it cannot satisfy the
    // check at the end.
    const std::uint64_t launchesBefore = Device().Counters().Launches;
    int registered = 0;
    int sparseRegistered = 0;
    for (int frame = 0; frame < 100; ++frame) {
        // Frames 3, 7, 11 and so on, 25 in all. A LostShare of 0.9 leaves them about 30 of the 300
        // reference stars.
        const bool sparse = frame % 4 == 3;
        const FrameStarSettings settings{.ReferenceToFrame =
                                             Turn(turn(random), scale(random), shift(random), shift(random)),
                                         .LostShare = sparse ? 0.9 : 0.1,
                                         .FalseShare = sparse ? 0.06 : 0.05,
                                         .FluxJitter = 0.05,
                                         .PositionJitter = 0.05,
                                         .Seed = static_cast<std::uint64_t>(100 + frame)};
        const auto stars = FrameStarsOf(reference, settings);
        const auto expected = engine.Register(stars, 0.95, 1.05, 12, 3.0);
        const auto found = device.Register(Device().DefaultStream(), ToDevice(stars), 0.95, 1.05, 12, 3.0);
        // Refusals have to match as well. Stopping here on a mismatch is also what allows expected
        // to be dereferenced whenever found holds a value.
        ASSERT_EQ(found.has_value(), expected.has_value()) << "frame " << frame;
        if (found) {
            ++registered;
            sparseRegistered += sparse ? 1 : 0;
            EXPECT_LT(CornerGap(found->Transform, expected->Transform), 0.01) << "frame " << frame;
            EXPECT_EQ(found->Inliers, expected->Inliers) << "frame " << frame;
        }
    }
    // Two registrars that refused every frame would agree too, so a minimum must succeed: 85 is
    // the 75 dense frames and 10 of the sparse ones.
    EXPECT_GE(registered, 85);
    EXPECT_GE(sparseRegistered, 10);
    EXPECT_GT(Device().Counters().Launches, launchesBefore) << "the sparse frames are scored on the device";
}

TEST_F(Stage3Registration, GivesTheShiftBackFrameToReference) {
    const auto reference = RandomReferenceStars(120, Width, Height, 3);
    Stage3StarRegistrar registrar(Device(), ToDevice(reference), 60, 1000);
    const auto stars = FrameStarsOf(reference, {.ReferenceToFrame = Turn(0, 1, 10.25, -3.5)});
    const auto found = registrar.Register(Device().DefaultStream(), ToDevice(stars), 0.95, 1.05, 12, 3.0);
    ASSERT_TRUE(found);
    EXPECT_NEAR(found->Transform.Ar, 1, 1e-9);
    EXPECT_NEAR(found->Transform.Ai, 0, 1e-9);
    // The frame lies at reference plus (10.25, -3.5), so the way back is (-10.25, 3.5). A result
    // given in the wrong direction would have both signs flipped.
    EXPECT_NEAR(found->Transform.Br, -10.25, 1e-6);
    EXPECT_NEAR(found->Transform.Bi, 3.5, 1e-6);
    EXPECT_NEAR(found->RmsPx, 0, 1e-6);
    EXPECT_NEAR(found->FluxRatio, 1, 1e-9);
}

TEST_F(Stage3Registration, RefusesWhatCannotBeRegistered) {
    const auto reference = RandomReferenceStars(120, Width, Height, 3);
    Stage3StarRegistrar registrar(Device(), ToDevice(reference), 60, 1000);
    struct Case {
        const char* Name;
        std::vector<halvorn::Star> Frame;
    };
    auto seven = std::vector<halvorn::Star>(reference.begin(), reference.begin() + 7);
    auto saturated = std::vector<halvorn::Star>(reference.begin(), reference.begin() + 20);
    // Flags stars 7 to 19, so at most 7 of the 20 stay usable although the list itself is long
    // enough.
    for (std::size_t i = 7; i < saturated.size(); ++i) {
        saturated[i].Saturated = true;
    }
    // The last case is refused in either direction: frame to reference it scales by 1.06, above
    // 1.05, and reference to frame by about 0.943, below 0.95.
    const std::vector<Case> cases = {
        {"7 stars", seven},
        {"7 unsaturated stars", saturated},
        {"scale 1.06", FrameStarsOf(reference, {.ReferenceToFrame = Turn(0, 1.0 / 1.06, 5, 5)})},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(registrar.Register(Device().DefaultStream(), ToDevice(c.Frame), 0.95, 1.05, 12, 3.0)) << c.Name;
    }
    const auto sevenReference = std::vector<halvorn::Star>(reference.begin(), reference.begin() + 7);
    Stage3StarRegistrar few(Device(), ToDevice(sevenReference), 60, 1000);
    EXPECT_EQ(few.ReferenceStarCount(), 7);
    // Taken after construction, so the equality below covers Register alone. The frame has all 120
    // stars, which leaves the short reference as the reason to refuse.
    const std::uint64_t launches = Device().Counters().Launches;
    EXPECT_FALSE(few.Register(Device().DefaultStream(), ToDevice(reference), 0.95, 1.05, 12, 3.0));
    EXPECT_EQ(Device().Counters().Launches, launches) << "a reference of 7 stars never reaches the device";
    Stage3StarRegistrar none(Device(), {}, 60, 1000);
    EXPECT_EQ(none.ReferenceStarCount(), 0);
}

TEST_F(Stage3Registration, RefinesAComposedGuess) {
    const auto reference = RandomReferenceStars(150, Width, Height, 4);
    Stage3StarRegistrar registrar(Device(), ToDevice(reference), 60, 1000);
    const auto truth = Turn(0.7, 1.0, 20, -12);
    const auto stars = FrameStarsOf(reference, {.ReferenceToFrame = truth, .PositionJitter = 0.02});
    const auto inverse = truth.Inverse();
    // Only the shift is off, by (1.2, -0.8), which is about 1.44 pixels at every corner. Handing
    // the guess back unrefined would therefore fail the 0.05 limit.
    const SimilarityTransform guess{inverse.Ar, inverse.Ai, inverse.Br + 1.2, inverse.Bi - 0.8, 0, 0};
    const auto found = registrar.RegisterFrom(ToDevice(stars), guess, 12, 3.0);
    ASSERT_TRUE(found);
    EXPECT_LT(CornerGap(found->Transform, inverse), 0.05);
}

} // namespace
} // namespace tarnwick
