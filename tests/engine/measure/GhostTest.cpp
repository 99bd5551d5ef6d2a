#include "measure/Ghost.h"

#include "measure/StarDetector.h"
#include "pictures/FitsImage.h"
#include "support/DiffuseLightPrinters.h"
#include "support/StarPrinters.h"
#include "support/SyntheticFrame.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <tbb/task_arena.h>
#include <vector>

namespace halvorn {
namespace {

using testing::MakeSyntheticFrame;
using testing::RandomStarField;
using testing::SyntheticFrame;
using testing::SyntheticFrameSettings;
using testing::SyntheticGhost;
using testing::SyntheticStar;
using testing::SyntheticTrail;

constexpr double Fwhm = 3.5; // the generated stars' size, which the frame analysis passes as StarFwhm
constexpr int FieldWidth = 1600;
constexpr int FieldHeight = 1200;
// What the frame verdict rejects: a ghost of 1 % of the peak, a tail of 0.15 FWHM, a streak of z 20 and 0.0005.
constexpr double GhostLimit = 0.01;
constexpr double TailLimit = 0.15;
constexpr double StreakZLimit = 20;
constexpr double StreakExcessLimit = 0.0005;

double Degrees(double radians) {
    return radians * 180 / std::numbers::pi;
}

// The smallest angle between two directions, degrees.
double AngleApart(double aDeg, double bDeg) {
    const double d = std::fmod(std::abs(aDeg - bDeg), 360.0);
    return std::min(d, 360 - d);
}

std::vector<Star> DetectStars(const FitsImage& image) {
    return StarDetector::DetectWithDefaults(image);
}

// A generated field measured as the frame analysis does: its detected stars.
struct MeasuredFrame {
    SyntheticFrame Generated;
    std::vector<Star> Stars;
};

// Fields of 400 stars of 3.5 pixels over a 16-bit sky with read and shot noise, some of their cores saturated,
// with one fault of the optics or the mount added by the caller. Each field is made once per test program.
const MeasuredFrame& Field(const std::string& name, std::uint64_t seed,
                           const std::function<void(SyntheticFrameSettings&)>& addFault) {
    static std::map<std::string, MeasuredFrame> made;
    const std::string key = name + "/" + std::to_string(seed);
    if (const auto found = made.find(key); found != made.end()) {
        return found->second;
    }
    SyntheticFrameSettings settings{.Width = FieldWidth,
                                    .Height = FieldHeight,
                                    .Seed = seed,
                                    .SkyGradientX = 0.05,
                                    .ReadNoise = 10,
                                    .ShotNoise = true,
                                    .ClipLevel = 65535};
    settings.Stars = RandomStarField({.Count = 400,
                                      .Width = FieldWidth,
                                      .Height = FieldHeight,
                                      .Margin = 10,
                                      .MinFlux = 2e4,
                                      .MaxFlux = 6e5,
                                      .Fwhm = Fwhm,
                                      .Seed = seed});
    addFault(settings);
    MeasuredFrame frame{.Generated = MakeSyntheticFrame(settings), .Stars = {}};
    frame.Stars = DetectStars(frame.Generated.Image);
    return made.emplace(key, std::move(frame)).first->second;
}

const MeasuredFrame& ControlField(std::uint64_t seed) {
    return Field("control", seed, [](SyntheticFrameSettings&) {});
}

StarStack ProfileStackOf(const MeasuredFrame& frame) {
    const auto stack = Ghost::Stack(frame.Generated.Image, frame.Stars, Ghost::ProfileHalfSize, Ghost::ProfileStars, 0);
    if (!stack) {
        throw std::logic_error("the field gives no profile stack");
    }
    return *stack;
}

StarStack StreakStackOf(const MeasuredFrame& frame) {
    const auto stack = Ghost::Stack(frame.Generated.Image, frame.Stars, Ghost::StreakHalfSize, Ghost::StreakStars, 0);
    if (!stack) {
        throw std::logic_error("the field gives no streak stack");
    }
    return *stack;
}

// A stack drawn from a function of the offset, without noise.
StarStack MakeStack(int halfSize, const std::function<double(double x, double y)>& value) {
    StarStack stack{.Values = {}, .HalfSize = halfSize};
    for (int y = -halfSize; y <= halfSize; ++y) {
        for (int x = -halfSize; x <= halfSize; ++x) {
            stack.Values.push_back(static_cast<float>(value(x, y)));
        }
    }
    return stack;
}

// An elliptical Gaussian of the given FWHM along its major axis, normalised to a peak of 1 at (cx, cy).
std::function<double(double, double)> GaussianStar(double fwhm, double elongation = 1, double angleDeg = 0,
                                                   double cx = 0, double cy = 0) {
    const double sigma = fwhm / 2.354820045;
    const double angle = angleDeg * std::numbers::pi / 180;
    return [=](double x, double y) {
        const double u = (x - cx) * std::cos(angle) + (y - cy) * std::sin(angle);
        const double v = -(x - cx) * std::sin(angle) + (y - cy) * std::cos(angle);
        const double minor = sigma / elongation;
        return std::exp(-0.5 * (u * u / (sigma * sigma) + v * v / (minor * minor)));
    };
}

// A small picture of stars drawn as given, on a sky of 100 counts without noise, with their Star records.
struct HandFrame {
    FitsImage Image;
    std::vector<Star> Stars;
};

HandFrame DrawStars(int width, int height, const std::vector<Star>& stars,
                    const std::function<double(double, double)>& shape, double peak) {
    HandFrame frame;
    frame.Image.Width = width;
    frame.Image.Height = height;
    frame.Image.Data.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 100.0f);
    for (const Star& star : stars) {
        for (int y = std::max(0, static_cast<int>(star.Y) - 20); y < std::min(height, static_cast<int>(star.Y) + 21);
             ++y) {
            for (int x = std::max(0, static_cast<int>(star.X) - 20); x < std::min(width, static_cast<int>(star.X) + 21);
                 ++x) {
                frame.Image.Data[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(x)] +=
                    static_cast<float>(peak * shape(x - star.X, y - star.Y));
            }
        }
    }
    frame.Stars = stars;
    return frame;
}

// Stars on a grid 60 pixels apart, well inside a profile stack's reach of each other's light (20 pixels).
std::vector<Star> GridStars(int columns, int rows, double flux) {
    std::vector<Star> stars;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            stars.push_back(
                {.X = 50.0 + 60 * c, .Y = 50.0 + 60 * r, .Flux = flux + r * columns + c, .Background = 100});
        }
    }
    return stars;
}

TEST(Ghost, StackScalesEachStarToItsPeakAndSky) {
    const HandFrame frame = DrawStars(1000, 400, GridStars(16, 6, 1000), GaussianStar(4), 2000);
    const auto stack = Ghost::Stack(frame.Image, frame.Stars, 10, 60, 0);
    ASSERT_TRUE(stack.has_value());
    EXPECT_EQ(stack->HalfSize, 10);
    ASSERT_EQ(stack->Values.size(), 21u * 21u);
    EXPECT_FLOAT_EQ(stack->At(0, 0), 1.0f);
    for (const auto& [x, y] : {std::pair{3, 0}, {-2, 5}, {7, -7}, {10, 10}}) {
        EXPECT_NEAR(stack->At(x, y), GaussianStar(4)(x, y), 1e-6) << x << ", " << y;
    }
}

struct StackCase {
    std::string Name;
    std::function<void(std::vector<Star>&)> Change;
    int Skip;
    bool Made;
};

void PrintTo(const StackCase& value, std::ostream* out) {
    *out << value.Name;
}

class GhostStackCases : public ::testing::TestWithParam<StackCase> {};

TEST_P(GhostStackCases, NeedsFifteenUsableStars) {
    std::vector<Star> stars = GridStars(8, 2, 1000); // 16 stars
    GetParam().Change(stars);
    const HandFrame frame = DrawStars(600, 200, stars, GaussianStar(4), 2000);
    // A star whose peak is not above its sky is drawn like the others but measured against a higher sky.
    std::vector<Star> listed = frame.Stars;
    for (Star& star : listed) {
        if (star.Flux < 0) {
            star.Background = 5000;
        }
    }
    const auto stack = Ghost::Stack(frame.Image, listed, 20, 60, GetParam().Skip);
    EXPECT_EQ(stack.has_value(), GetParam().Made);
}

INSTANTIATE_TEST_SUITE_P(
    Ghost, GhostStackCases,
    ::testing::Values(
        StackCase{"SixteenStars", [](std::vector<Star>&) {}, 0, true},
        StackCase{"FifteenAfterSkippingOne", [](std::vector<Star>&) {}, 1, true},
        StackCase{"FourteenAfterSkippingTwo", [](std::vector<Star>&) {}, 2, false},
        StackCase{"TwoSaturated", [](std::vector<Star>& s) { s[0].Saturated = s[5].Saturated = true; }, 0, false},
        StackCase{"OneSaturated", [](std::vector<Star>& s) { s[3].Saturated = true; }, 0, true},
        StackCase{"TwoTooNearTheEdge",
                  [](std::vector<Star>& s) {
                      s[0].X = 20; // X must exceed the half size
                      s[9].Y = 200 - 20 - 1;
                  },
                  0, false},
        StackCase{"TwoWithThePeakBelowTheSky", [](std::vector<Star>& s) { s[1].Flux = s[2].Flux = -1; }, 0, false}),
    [](const ::testing::TestParamInfo<StackCase>& info) { return info.param.Name; });

TEST(Ghost, StackRejectsNegativeSizes) {
    const HandFrame frame = DrawStars(100, 100, {}, GaussianStar(4), 1);
    EXPECT_THROW(Ghost::Stack(frame.Image, frame.Stars, -1, 60, 0), std::invalid_argument);
    EXPECT_THROW(Ghost::Stack(frame.Image, frame.Stars, 45, -1, 0), std::invalid_argument);
    EXPECT_THROW(Ghost::Stack(frame.Image, frame.Stars, 45, 60, -1), std::invalid_argument);
}

TEST(Ghost, StackIsTheSameOnEveryThreadCount) {
    const MeasuredFrame& frame = ControlField(1);
    std::optional<StarStack> single;
    tbb::task_arena(1).execute([&] {
        single = Ghost::Stack(frame.Generated.Image, frame.Stars, Ghost::StreakHalfSize, Ghost::StreakStars, 0);
    });
    const auto many = Ghost::Stack(frame.Generated.Image, frame.Stars, Ghost::StreakHalfSize, Ghost::StreakStars, 0);
    ASSERT_TRUE(single.has_value());
    EXPECT_EQ(*single, many);
}

TEST(Ghost, FindsAFaintCopyOfEveryStarAtItsOffset) {
    const MeasuredFrame& frame = Field("ghost", 1, [](SyntheticFrameSettings& settings) {
        settings.Ghost = SyntheticGhost{.Dx = 14, .Dy = -9, .RelativeFlux = 0.02};
    });
    const StarStack stack = ProfileStackOf(frame);
    const auto ghost = Ghost::Measure(stack, Fwhm);
    ASSERT_TRUE(ghost.has_value());
    EXPECT_NEAR(ghost->Dx, 14, 1);
    EXPECT_NEAR(ghost->Dy, -9, 1);
    // A copy of 2 % of the flux has 2 % of the peak; the stack's own light there is not part of the strength.
    EXPECT_NEAR(ghost->Strength, 0.02, 0.005);
    EXPECT_GE(ghost->Strength, GhostLimit);
    EXPECT_TRUE(Ghost::Confirmed(frame.Generated.Image, frame.Stars, stack, *ghost));
}

TEST(Ghost, ControlFramesShowNoFault) {
    for (const std::uint64_t seed : {1, 2}) {
        SCOPED_TRACE(seed);
        const MeasuredFrame& frame = ControlField(seed);
        const StarStack stack = ProfileStackOf(frame);
        const auto ghost = Ghost::Measure(stack, Fwhm);
        EXPECT_FALSE(ghost && Ghost::Confirmed(frame.Generated.Image, frame.Stars, stack, *ghost) &&
                     ghost->Strength >= GhostLimit)
            << ghost->ToString();
        const auto smear = Ghost::Smear(stack, Fwhm);
        ASSERT_TRUE(smear.has_value());
        EXPECT_LT(smear->Ellip, 0.03);
        const auto tail = Ghost::Tail(stack, Fwhm);
        ASSERT_TRUE(tail.has_value());
        EXPECT_LT(tail->Shift, TailLimit / 3);
        const auto streak = Ghost::Streak(StreakStackOf(frame), Fwhm);
        ASSERT_TRUE(streak.has_value());
        EXPECT_FALSE(streak->Z >= StreakZLimit && streak->Excess >= StreakExcessLimit) << streak->ToString();
    }
}

TEST(Ghost, SmearFollowsTheStarsElongation) {
    const MeasuredFrame& frame = Field("smear", 1, [](SyntheticFrameSettings& settings) {
        for (SyntheticStar& star : settings.Stars) {
            star.Elongation = 1.4;
            star.AngleDeg = 60;
        }
    });
    const auto smear = Ghost::Smear(ProfileStackOf(frame), Fwhm);
    ASSERT_TRUE(smear.has_value());
    // An axis ratio of 1.4 is an ellipticity of (1.4^2 - 1) / (1.4^2 + 1) = 0.32 in second moments.
    EXPECT_NEAR(smear->Ellip, 0.32, 0.04);
    EXPECT_NEAR(smear->AngleDeg, 60, 3);
    EXPECT_GT(smear->Noise, 0);
    EXPECT_LT(smear->Noise, 0.01);
}

TEST(Ghost, SmearOfADrawnStack) {
    const auto round = Ghost::Smear(MakeStack(45, GaussianStar(5)), 5);
    ASSERT_TRUE(round.has_value());
    EXPECT_NEAR(round->Ellip, 0, 1e-3);
    EXPECT_EQ(round->Noise, 0); // a perfectly round stack has no leftover
    const auto alongColumns = Ghost::Smear(MakeStack(45, GaussianStar(5, 1.5, 90)), 5);
    ASSERT_TRUE(alongColumns.has_value());
    EXPECT_NEAR(alongColumns->AngleDeg, 90, 0.1);
    EXPECT_GT(alongColumns->Ellip, 0.3);
    // Just below 180 degrees the angle stays in [0, 180) after rounding.
    const auto nearlyFlat = Ghost::Smear(MakeStack(45, GaussianStar(5, 1.5, 179.97)), 5);
    ASSERT_TRUE(nearlyFlat.has_value());
    EXPECT_GE(nearlyFlat->AngleDeg, 0);
    EXPECT_LT(nearlyFlat->AngleDeg, 180);
    EXPECT_FALSE(Ghost::Smear(MakeStack(45, [](double, double) { return -0.1; }), 5).has_value());
}

class GhostTailCases : public ::testing::TestWithParam<double> {};

TEST_P(GhostTailCases, TailPointsAlongAOneSidedTail) {
    const double angle = GetParam();
    const MeasuredFrame& frame = Field("tail" + std::to_string(angle), 3, [&](SyntheticFrameSettings& settings) {
        settings.Trails.push_back({.AngleDeg = angle, .Length = 8, .RelativeFlux = 0.3});
    });
    const auto tail = Ghost::Tail(ProfileStackOf(frame), Fwhm);
    ASSERT_TRUE(tail.has_value());
    EXPECT_GE(tail->Shift, TailLimit);
    // The peak leans towards the tail too and is found on the pixel grid, which pulls the direction by up to 20°.
    EXPECT_LE(AngleApart(Degrees(std::atan2(tail->Dy, tail->Dx)), angle), 20) << tail->ToString();
}

INSTANTIATE_TEST_SUITE_P(Ghost, GhostTailCases, ::testing::Values(30.0, 120.0, 250.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return "Angle" + std::to_string(static_cast<int>(info.param));
                         });

TEST(Ghost, StreakFollowsALineThroughEveryBrightStar) {
    struct Case {
        SyntheticTrail Trail;
        bool EitherWay;
    };
    for (const Case& c : {Case{{.AngleDeg = 35, .Length = 90, .RelativeFlux = 0.3, .TwoSided = true}, true},
                          Case{{.AngleDeg = 200, .Length = 70, .RelativeFlux = 0.12}, false}}) {
        SCOPED_TRACE(c.Trail.AngleDeg);
        const MeasuredFrame& frame =
            Field("streak" + std::to_string(c.Trail.AngleDeg), 4,
                  [&](SyntheticFrameSettings& settings) { settings.Trails.push_back(c.Trail); });
        const auto streak = Ghost::Streak(StreakStackOf(frame), Fwhm);
        ASSERT_TRUE(streak.has_value());
        EXPECT_GE(streak->Z, StreakZLimit);
        EXPECT_GE(streak->Excess, StreakExcessLimit);
        const double found = Degrees(std::atan2(streak->Dy, streak->Dx));
        const double apart =
            c.EitherWay ? std::min(AngleApart(found, c.Trail.AngleDeg), AngleApart(found, c.Trail.AngleDeg + 180))
                        : AngleApart(found, c.Trail.AngleDeg);
        EXPECT_LE(apart, 3) << streak->ToString(); // directions are tried every 2°
        // The length is where the last 5-pixel stretch stands out: at least the line's end, or a little beyond it
        // where the noise of a few stretches lifts them too.
        EXPECT_GE(streak->Length, c.Trail.Length - 5);
    }
}

TEST(Ghost, SizeLimitsOfTheShapeMeasures) {
    const StarStack stack = MakeStack(
        45, [](double x, double y) { return GaussianStar(3)(x, y) + 0.01 * GaussianStar(3, 1, 0, 20, 5)(x, y); });
    // Below 2.5 pixels nothing but the ghost is measured.
    EXPECT_TRUE(Ghost::Measure(stack, 2.4).has_value());
    EXPECT_FALSE(Ghost::Smear(stack, 2.4).has_value());
    EXPECT_FALSE(Ghost::Tail(stack, 2.4).has_value());
    EXPECT_FALSE(Ghost::WingShare(stack, 2.4).has_value());
    EXPECT_FALSE(Ghost::Signature(stack, 2.4).has_value());
    EXPECT_FALSE(Ghost::SignatureNoise(stack, 2.4).has_value());
    EXPECT_TRUE(Ghost::Smear(stack, 2.5).has_value());
    EXPECT_TRUE(Ghost::Tail(stack, 2.5).has_value());
    // The signature's outer ring must stay inside the stack: 3 x FWHM at most 43.
    EXPECT_TRUE(Ghost::Signature(stack, 14.33).has_value());
    EXPECT_FALSE(Ghost::Signature(stack, 14.34).has_value());
    EXPECT_FALSE(Ghost::SignatureNoise(stack, 14.34).has_value());
    // The streak's rays need 20 pixels between 3 FWHM and 126.5.
    const StarStack wide = MakeStack(128, GaussianStar(3));
    EXPECT_TRUE(Ghost::Streak(wide, 35.5).has_value());
    EXPECT_FALSE(Ghost::Streak(wide, 35.6).has_value());
}

TEST(Ghost, MeasuresNeedWholeStacksOfTheirSize) {
    const StarStack wide = MakeStack(128, GaussianStar(3));
    EXPECT_THROW(Ghost::Measure(wide, 3), std::invalid_argument);
    EXPECT_THROW(Ghost::Smear(wide, 3), std::invalid_argument);
    EXPECT_THROW(Ghost::Peak(wide), std::invalid_argument);
    StarStack cut = MakeStack(45, GaussianStar(3));
    cut.Values.pop_back();
    EXPECT_THROW(Ghost::Tail(cut, 3), std::invalid_argument);
    EXPECT_THROW(Ghost::Streak(cut, 3), std::invalid_argument);
    EXPECT_THROW(Ghost::Radial(cut), std::invalid_argument);
}

// A star with wide wings (falling as 1 / r^2) and a bump of light at (x, 0): far out the bump stands apart from
// the star, close in it merges with the wing.
TEST(Ghost, GhostMustStandApartFromTheWing) {
    const auto wing = [](double x, double y) { return 1 / (1 + (x * x + y * y) / 4); };
    const auto withBump = [&](double bumpX) {
        return MakeStack(
            45, [=](double x, double y) { return wing(x, y) + 0.02 * GaussianStar(2.5, 1, 0, bumpX, 0)(x, y); });
    };
    const auto apart = Ghost::Measure(withBump(30), 3);
    ASSERT_TRUE(apart.has_value());
    EXPECT_EQ(apart->Dx, 30);
    EXPECT_EQ(apart->Dy, 0);
    EXPECT_NEAR(apart->Strength, 0.02, 0.001);
    EXPECT_FALSE(Ghost::Measure(withBump(12), 3).has_value());
    EXPECT_FALSE(Ghost::Measure(MakeStack(45, wing), 3).has_value());
}

TEST(Ghost, RadialProfileAndLeftover) {
    const StarStack stack = MakeStack(45, [](double x, double y) { return x == 10 && y == 0 ? 2.0 : 1.0; });
    const std::vector<double> radial = Ghost::Radial(stack);
    ASSERT_EQ(radial.size(), 46u);
    EXPECT_EQ(radial[0], 1);
    EXPECT_EQ(radial[10], 1); // one odd value does not move the ring's median
    EXPECT_NEAR(Ghost::LeftoverAt(stack, 10, 0, radial), 1.0 / 9, 1e-12);
    EXPECT_EQ(Ghost::LeftoverAt(stack, 30, 0, radial), 0);
    // At the corner only the offsets within 45 pixels of the centre count: none does.
    EXPECT_EQ(Ghost::LeftoverAt(stack, 45, 45, radial), 0);
    EXPECT_THROW(Ghost::LeftoverAt(stack, 0, 0, std::vector<double>(45, 0.0)), std::invalid_argument);
}

// Stars whose ghost copy is drawn only around the 60 brightest or around all of them: the fainter stars must show
// the ghost too, unless there are too few of them to tell.
TEST(Ghost, ConfirmedWhenTheFainterStarsShowTheGhost) {
    const auto ghostly = [](double x, double y) {
        return GaussianStar(4)(x, y) + 0.05 * GaussianStar(4, 1, 0, 15, 6)(x, y);
    };
    const auto plain = [](double x, double y) { return GaussianStar(4)(x, y); };
    std::vector<Star> bright = GridStars(16, 4, 1e6);
    std::vector<Star> faint = GridStars(16, 6, 1e5);
    for (Star& star : faint) {
        star.Y += 240;
    }
    const auto picture = [&](bool faintGhosts) {
        HandFrame frame = DrawStars(1000, 640, bright, ghostly, 2000);
        const HandFrame faintFrame = DrawStars(1000, 640, faint, faintGhosts ? ghostly : plain, 1000);
        for (std::size_t i = 0; i < frame.Image.Data.size(); ++i) {
            frame.Image.Data[i] += faintFrame.Image.Data[i] - 100;
        }
        frame.Stars.insert(frame.Stars.end(), faint.begin(), faint.end());
        return frame;
    };
    for (const bool faintGhosts : {true, false}) {
        SCOPED_TRACE(faintGhosts);
        const HandFrame frame = picture(faintGhosts);
        const auto stack = Ghost::Stack(frame.Image, frame.Stars, 45, 60, 0);
        ASSERT_TRUE(stack.has_value());
        const auto ghost = Ghost::Measure(*stack, 4);
        ASSERT_TRUE(ghost.has_value());
        EXPECT_EQ(ghost->Dx, 15);
        EXPECT_EQ(ghost->Dy, 6);
        EXPECT_EQ(Ghost::Confirmed(frame.Image, frame.Stars, *stack, *ghost), faintGhosts);
        // With only the bright stars listed there is no fainter stack to refute the ghost.
        const std::vector<Star> brightOnly(frame.Stars.begin(), frame.Stars.begin() + 64);
        EXPECT_TRUE(Ghost::Confirmed(frame.Image, brightOnly, *stack, *ghost));
        // An offset where the stack holds nothing is never confirmed.
        EXPECT_FALSE(Ghost::Confirmed(frame.Image, frame.Stars, *stack, {.Strength = 0.05, .Dx = -20, .Dy = 20}));
    }
}

TEST(Ghost, PeakIsRefinedBetweenPixels) {
    const StackPoint peak = Ghost::Peak(MakeStack(45, GaussianStar(4, 1, 0, 1.3, -0.4)));
    EXPECT_NEAR(peak.X, 1.3, 0.1);
    EXPECT_NEAR(peak.Y, -0.4, 0.1);
}

TEST(Ghost, WingShareGrowsWithWideWings) {
    const auto narrow = Ghost::WingShare(MakeStack(45, GaussianStar(4)), 4);
    const auto wide =
        Ghost::WingShare(MakeStack(45, [](double x, double y) { return 1 / (1 + (x * x + y * y) / 4); }), 4);
    ASSERT_TRUE(narrow.has_value());
    ASSERT_TRUE(wide.has_value());
    EXPECT_LT(*narrow, 0.01);
    EXPECT_GT(*wide, 0.3);
    // A stack without light above its sky has no share.
    EXPECT_FALSE(Ghost::WingShare(MakeStack(45, [](double, double) { return -1.0; }), 4));
}

TEST(Ghost, SignatureOfTheRingsAroundThePeak) {
    const auto round = Ghost::Signature(MakeStack(45, GaussianStar(4)), 4);
    ASSERT_TRUE(round.has_value());
    ASSERT_EQ(round->size(), 12u);
    for (const double value : *round) {
        EXPECT_NEAR(value, 0, 1e-3);
    }
    // Light leaning to +x in the inner ring (1 ... 1.75 FWHM) gives a positive cos 1 theta there.
    const auto leaning = Ghost::Signature(
        MakeStack(
            45, [](double x, double y) { return GaussianStar(4)(x, y) + 0.05 * GaussianStar(3, 1, 0, 5.5, 0)(x, y); }),
        4);
    ASSERT_TRUE(leaning.has_value());
    EXPECT_GT((*leaning)[0], 0.1);
    EXPECT_NEAR((*leaning)[1], 0, 1e-3);
    const auto noise = Ghost::SignatureNoise(MakeStack(45, GaussianStar(4)), 4);
    ASSERT_TRUE(noise.has_value());
    EXPECT_EQ(*noise, 0); // a perfectly round stack has no leftover to make noise
    // All the rings' light below the sky: no signature.
    const StarStack overSubtracted = MakeStack(45, [](double x, double y) { return GaussianStar(4)(x, y) - 0.5; });
    EXPECT_FALSE(Ghost::Signature(overSubtracted, 4).has_value());
    EXPECT_FALSE(Ghost::SignatureNoise(overSubtracted, 4).has_value());
}

} // namespace
} // namespace halvorn
