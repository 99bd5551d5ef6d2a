/*
 * Exercises narrowband smoothing in its two steps: preparing a plan from three planes, then
 * applying options to that plan. Scene builds the planes and the plan, and the tests compare the
 * output with the scene's own planes or with values worked out through NarrowbandStatistics. The
 * cases switch parts on one at a time, starting from settings that change nothing, so that gain,
 * line smoothing and colour smoothing can be told apart. Apply returns new planes, and a plan must
 * give the same result when it is applied again.
 */
#include "colour/NarrowbandSmoothPlan.h"

#include "colour/NarrowbandBlend.h"
#include "colour/NarrowbandStatistics.h"
#include "common/OperationErrors.h"
#include "support/ColourField.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace halvorn {
namespace {

using testing::ColourField;
using Plane = NarrowbandSmoothPlan::Plane;

constexpr int Width = 120;
constexpr int Height = 100;

// A noisy narrowband picture: three channels on different skies with a bright nebula patch in the middle.
struct Scene {
    // Planes is filled from Field in the constructor, so the size set here must match the one
    // Index and Prepare use.
    ColourField Field{.Width = Width, .Height = Height, .StarCount = 12};
    std::vector<Plane> Planes;

    Scene() {
        // The arguments are sky, gain, noise, star colour and seed: skies of 40, 30 and 25, with a
        // different seed for each channel so that their noise is not the same.
        Planes = {Field.Plane(40, 1, 3, 1, 1), Field.Plane(30, 1, 3, 1, 2), Field.Plane(25, 1, 3, 1, 3)};
        for (int y = 40; y < 60; ++y) {
            for (int x = 50; x < 70; ++x) {
                // The patch covers columns 50 to 69 and rows 40 to 59 and adds nothing to the
                // third channel, so it has a strong colour of its own. It stays clear of rows 0 to
                // 24, which the noise measures read as sky.
                Planes[0][Index(x, y)] += 200;
                Planes[1][Index(x, y)] += 80;
            }
        }
    }

    static std::size_t Index(int x, int y) { return static_cast<std::size_t>(y) * Width + x; }

    NarrowbandSmoothPlan Prepare(ColourPalette palette = ColourPalette::Hoo, int bin = 1) const {
        // The spans only view Planes. The tests declare the scene before the plan, so the viewed
        // data outlives it.
        const std::vector<std::span<const float>> spans(Planes.begin(), Planes.end());
        return NarrowbandBlend::PrepareNarrowbandSmooth(spans, palette, Width, Height, bin);
    }
};

// Settings that change nothing, for cases that switch on one part.
constexpr NarrowbandCombineOptions Neutral{.ChromaSmooth = 0};

// The standard deviation of a channel minus the brightness over the sky (the lower quarter of the picture).
double SkyColourNoise(const std::vector<Plane>& planes, int channel) {
    double sum = 0;
    double squares = 0;
    int count = 0;
    // Rows 0 to 24, which makes 3000 pixels.
    for (int y = 0; y < Height / 4; ++y) {
        for (int x = 0; x < Width; ++x) {
            const std::size_t i = Scene::Index(x, y);
            const double v = (planes[0][i] + planes[1][i] + planes[2][i]) / 3;
            const double d = planes[static_cast<std::size_t>(channel)][i] - v;
            sum += d;
            squares += d * d;
            ++count;
        }
    }
    const double mean = sum / count;
    // Mean of the squares less the square of the mean, so a constant colour offset between the
    // channels does not count as noise.
    return std::sqrt(squares / count - mean * mean);
}

struct RefusalCase {
    const char* Name;
    int PlaneCount;
    int Width;
    int Height;
    const char* Message;
};

class NarrowbandSmoothRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(NarrowbandSmoothRefusal, SaysWhatIsWrong) {
    const RefusalCase& c = GetParam();
    const Scene scene;
    // PlaneCount may be at most 3, the number of planes a scene has.
    const std::vector<std::span<const float>> spans(scene.Planes.begin(), scene.Planes.begin() + c.PlaneCount);
    EXPECT_THAT([&] { NarrowbandBlend::PrepareNarrowbandSmooth(spans, ColourPalette::Hoo, c.Width, c.Height, 1); },
                ::testing::ThrowsMessage<std::invalid_argument>(::testing::StrEq(c.Message)));
}

// The last row breaks two rules at once: 0 x 100 pixels is empty and also differs from the 12000
// values in each plane. Its message therefore requires the check for emptiness to come before the
// one for size.
INSTANTIATE_TEST_SUITE_P(
    Cases, NarrowbandSmoothRefusal,
    ::testing::Values(RefusalCase{"TwoPlanes", 2, Width, Height, "The picture to tune needs red, green and blue."},
                      RefusalCase{"WrongSize", 3, Width, Height - 1, "The picture to tune is not of the given size."},
                      RefusalCase{"Empty", 3, 0, Height, "The picture to tune is empty."}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(NarrowbandSmoothPlan, PrepareStopsWhenAsked) {
    const Scene scene;
    const std::vector<std::span<const float>> spans(scene.Planes.begin(), scene.Planes.end());
    std::stop_source stop;
    // The stop is requested before the call, so the outcome does not depend on timing.
    stop.request_stop();
    EXPECT_THROW(NarrowbandBlend::PrepareNarrowbandSmooth(spans, ColourPalette::Hoo, Width, Height, 1, stop.get_token()),
                 Cancelled);
}

struct RadiiCase {
    int Bin;
    int R1, R2, R3;
};

class NarrowbandSmoothRadii : public ::testing::TestWithParam<RadiiCase> {};

TEST_P(NarrowbandSmoothRadii, SmoothsAtTheRadiiOfTheBin) {
    const RadiiCase& c = GetParam();
    const Scene scene;
    const NarrowbandSmoothPlan plan = scene.Prepare(ColourPalette::Hoo, c.Bin);
    for (int channel = 0; channel < 3; ++channel) {
        const NarrowbandSmoothPlan::Channel& prepared = plan.ChannelAt(channel);
        // Each level smooths the level before it, not the raw plane, so the radii add up in
        // effect. The comparisons are exact, which means the plan has to run the same chain in the
        // same order.
        const Plane s1 = NarrowbandStatistics::SmoothBox(scene.Planes[channel], Width, Height, c.R1);
        const Plane s2 = NarrowbandStatistics::SmoothBox(s1, Width, Height, c.R2);
        const Plane s3 = NarrowbandStatistics::SmoothBox(s2, Width, Height, c.R3);
        EXPECT_EQ(prepared.Smooth1, s1);
        EXPECT_EQ(prepared.Smooth2, s2);
        EXPECT_EQ(prepared.Smooth3, s3);
        // Sky and noise are measured on the raw channel; smoothing first would lower the noise
        // figure.
        EXPECT_EQ(prepared.Sky, NarrowbandStatistics::SkyOf(scene.Planes[channel], Width, Height));
        EXPECT_EQ(prepared.Noise, NarrowbandStatistics::Spread(scene.Planes[channel], Width, Height));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NarrowbandSmoothRadii,
                         ::testing::Values(RadiiCase{1, 3, 10, 24}, RadiiCase{0, 3, 10, 24}, RadiiCase{4, 1, 3, 6},
                                           RadiiCase{2, 1, 5, 12}));

TEST(NarrowbandSmoothPlan, NeutralSettingsGiveTheInputBack) {
    const Scene scene;
    const NarrowbandSmoothPlan plan = scene.Prepare();
    // Exact equality, so neutral settings may not even add the rounding error of taking the sky
    // off and putting it back.
    EXPECT_EQ(plan.Apply(Neutral), scene.Planes);
}

TEST(NarrowbandSmoothPlan, DefaultSettingsSmoothColourNoiseAndKeepBrightness) {
    const Scene scene;
    const NarrowbandSmoothPlan plan = scene.Prepare();
    const std::vector<Plane> out = plan.Apply(NarrowbandCombineOptions{});
    for (std::size_t i = 0; i < out[0].size(); ++i) {
        // A value held at the floor of 0.001 no longer balances the other two channels, so
        // brightness cannot be expected to hold there.
        if (out[0][i] <= 0.001F || out[1][i] <= 0.001F || out[2][i] <= 0.001F) {
            continue;
        }
        const double before = (scene.Planes[0][i] + scene.Planes[1][i] + scene.Planes[2][i]) / 3.0;
        // The tolerance is relative: about 0.03 at a sky brightness near 32.
        ASSERT_NEAR((out[0][i] + out[1][i] + out[2][i]) / 3.0, before, 1e-3 * before) << "pixel " << i;
    }
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_LT(SkyColourNoise(out, channel), 0.7 * SkyColourNoise(scene.Planes, channel)) << channel;
    }
    // The bright patch is signal: its colour is kept.
    const std::size_t centre = Scene::Index(60, 50);
    EXPECT_NEAR(out[0][centre] - out[2][centre], scene.Planes[0][centre] - scene.Planes[2][centre], 1e-3);
    EXPECT_EQ(plan.Apply(NarrowbandCombineOptions{}), out) << "Apply changed the plan";
}

TEST(NarrowbandSmoothPlan, PixelsWithoutDataPassThroughEveryStage) {
    Scene scene;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::size_t zero = Scene::Index(5, 5);
    const std::size_t notANumber = Scene::Index(80, 70);
    // Both gaps are set before Prepare, so the plan is built from planes that already contain
    // them. The other two channels still have data at each of these pixels.
    scene.Planes[1][zero] = 0;
    scene.Planes[2][notANumber] = nan;
    const NarrowbandSmoothPlan plan = scene.Prepare();
    const NarrowbandCombineOptions strong{.SmoothOiii = 1, .SmoothHa = 1, .GainOiii = 3, .GainHa = 2,
                                          .ChromaSmooth = 1};
    const std::vector<Plane> chroma = plan.ChromaSmoothed(1);
    const std::vector<Plane> out = plan.Apply(strong);
    for (std::size_t c = 0; c < 3; ++c) {
        // Colour needs all three channels, so one missing value leaves the whole pixel as it was.
        // The NaN pixel is not compared this way, because NaN never equals itself.
        EXPECT_EQ(chroma[c][zero], scene.Planes[c][zero]) << c;
    }
    EXPECT_EQ(out[1][zero], 0);
    EXPECT_TRUE(std::isnan(out[2][notANumber]));
    // Gain and line smoothing work on one channel at a time, so Ha changes here although OIII has
    // no value.
    EXPECT_NE(out[0][zero], scene.Planes[0][zero]) << "the line pass still acts on the data it has";
}

struct GainCase {
    const char* Name;
    ColourPalette Palette;
    NarrowbandCombineOptions Options;
    // The gain each channel must show about its sky; NaN: every value at max(0.001, sky).
    std::array<double, 3> Gains;
};

class NarrowbandSmoothGain : public ::testing::TestWithParam<GainCase> {};

TEST_P(NarrowbandSmoothGain, ScalesTheChannelsOfTheLine) {
    const GainCase& c = GetParam();
    const Scene scene;
    const NarrowbandSmoothPlan plan = scene.Prepare(c.Palette);
    const std::vector<Plane> out = plan.Apply(c.Options);
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const double sky = plan.ChannelAt(static_cast<int>(channel)).Sky;
        // 37 shares no factor with the width of 120, so the 325 samples wander over the columns
        // instead of staying in a few.
        for (std::size_t i = 0; i < out[channel].size(); i += 37) {
            // Gain stretches the distance from the sky, not the value itself. With a sky of 40, a
            // pixel at 50 and a gain of 12 the result is 10 * 12 + 40 = 160; a result below 0.001
            // is raised to it.
            const double expected = std::isnan(c.Gains[channel])
                                        ? std::max(0.001, sky)
                                        : std::max(0.001, (scene.Planes[channel][i] - sky) * c.Gains[channel] + sky);
            ASSERT_NEAR(out[channel][i], expected, 1e-3 * std::abs(expected)) << "channel " << channel << " pixel " << i;
        }
    }
}

// NaN serves as a marker for the isnan branch above and is never used as a gain.
constexpr double ToSky = std::numeric_limits<double>::quiet_NaN();

// Channel order follows the palette: Ha, OIII, OIII for Hoo and SII, Ha, OIII for Sho. Colour
// smoothing is 0 in each row, because it would move the values the formula predicts.
INSTANTIATE_TEST_SUITE_P(
    Cases, NarrowbandSmoothGain,
    ::testing::Values(
        GainCase{"BarelyAboveOne", ColourPalette::Hoo, {.GainHa = 1.00005, .ChromaSmooth = 0}, {1, 1, 1}},
        GainCase{"TwentyActsAsTwelve", ColourPalette::Hoo, {.GainHa = 20, .ChromaSmooth = 0}, {12, 1, 1}},
        GainCase{"ZeroGoesToTheSky", ColourPalette::Hoo, {.GainHa = 0, .ChromaSmooth = 0}, {ToSky, 1, 1}},
        GainCase{"OiiiFeedsGreenAndBlue", ColourPalette::Hoo, {.GainOiii = 2, .ChromaSmooth = 0}, {1, 2, 2}},
        GainCase{"HooIgnoresSii",
                 ColourPalette::Hoo,
                 {.SmoothSii = 1, .GainSii = 5, .ChromaSmooth = 0},
                 {1, 1, 1}},
        GainCase{"ShoOrder", ColourPalette::Sho, {.GainOiii = 1.5, .GainHa = 2, .GainSii = 3, .ChromaSmooth = 0},
                 {3, 2, 1.5}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(NarrowbandSmoothPlan, LineSmoothingCalmsTheFaintPartsOfItsChannelOnly) {
    const Scene scene;
    // Sho gives each line its own channel, so Ha reaches channel 1 alone and the other two can be
    // compared exactly.
    const NarrowbandSmoothPlan plan = scene.Prepare(ColourPalette::Sho);
    NarrowbandCombineOptions options = Neutral;
    options.SmoothHa = 1;
    const std::vector<Plane> out = plan.Apply(options);
    EXPECT_EQ(out[0], scene.Planes[0]);
    EXPECT_EQ(out[2], scene.Planes[2]);
    // The pixel-to-pixel scatter of the lower quarter, which is sky.
    const auto skyNoise = [](const Plane& plane) {
        double squares = 0;
        int count = 0;
        for (int y = 0; y < Height / 4; ++y) {
            // Starts at 1 because each pixel is compared with its left neighbour. Differences drop
            // the sky level, so no mean has to be taken off.
            for (int x = 1; x < Width; ++x) {
                const double d = plane[Scene::Index(x, y)] - plane[Scene::Index(x - 1, y)];
                squares += d * d;
                ++count;
            }
        }
        return std::sqrt(squares / count);
    };
    EXPECT_LT(skyNoise(out[1]), 0.3 * skyNoise(scene.Planes[1]));
    const std::size_t centre = Scene::Index(60, 50);
    // The patch was raised by 80 over the sky, so at full smoothing it may lose some height but
    // must not sink into its surroundings.
    EXPECT_GT(out[1][centre], plan.ChannelAt(1).Sky + 50) << "the bright patch stays bright";
}

TEST(NarrowbandSmoothPlan, ApplyGainLeavesMissingValuesAndFloorsTheRest) {
    Plane plane{0, std::numeric_limits<float>::infinity(), 10, 2, 30};
    // Works in place. The finite values follow (v - 5) * 2 + 5: 10 gives 15, 30 gives 55, and 2
    // gives -1, which is raised to 0.001. Zero and infinity count as missing and stay.
    NarrowbandSmoothPlan::ApplyGain(plane, 5, 2, 1, 5);
    EXPECT_EQ(plane[0], 0);
    EXPECT_TRUE(std::isinf(plane[1]));
    EXPECT_FLOAT_EQ(plane[2], 15);
    EXPECT_FLOAT_EQ(plane[3], 0.001F);
    EXPECT_FLOAT_EQ(plane[4], 55);
}

} // namespace
} // namespace halvorn
