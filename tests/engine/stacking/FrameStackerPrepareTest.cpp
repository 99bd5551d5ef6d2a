#include "stacking/FrameStacker.h"

#include "common/NanOrder.h"
#include "common/ReaderErrors.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "registration/ProcessingOrder.h"
#include "stacking/CalibrationMasters.h"
#include "stacking/processor/DefectSearch.h"
#include "stacking/processor/FrameOpening.h"
#include "stacking/processor/FrameStackerLoaded.h"
#include "stacking/processor/FrameStackerOpening.h"
#include "support/HotPixelMosaic.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <span>

namespace halvorn {
namespace {

using ::testing::ElementsAreArray;

struct OrderCase {
    int Count;
    int Reference;
    std::vector<int> Order;
};

class ProcessingOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ProcessingOrder, TakesTheReferenceFirstThenTheFramesAfterItThenThoseBeforeItNearestFirst) {
    EXPECT_THAT(halvorn::ProcessingOrder(GetParam().Count, GetParam().Reference), ElementsAreArray(GetParam().Order));
}

INSTANTIATE_TEST_SUITE_P(FrameStacker, ProcessingOrder,
                         ::testing::Values(OrderCase{5, 2, {2, 3, 4, 1, 0}}, OrderCase{5, 0, {0, 1, 2, 3, 4}},
                                           OrderCase{1, 0, {0}}, OrderCase{4, 3, {3, 2, 1, 0}}));

// A 9 x 9 patch of flat sky with the centre pixel and its eight neighbours set, in counts, scaled by `unit`.
struct DefectCase {
    std::string Name;
    float Sky;
    float Centre;
    float Sides;   // the four side neighbours
    float Corners; // the four corner neighbours
    float Unit;    // 1 for ADU, 1/65535 for a 0-1 frame
    float Expected;
};

class DefectSearch : public ::testing::TestWithParam<DefectCase> {};

TEST_P(DefectSearch, ReplacesOnlyIsolatedPixels) {
    const DefectCase& c = GetParam();
    constexpr int Side = 9, Mid = 4;
    FloatBuffer plane(Side * Side, c.Sky * c.Unit);
    const auto at = [&](int x, int y) -> float& { return plane[static_cast<std::size_t>(y * Side + x)]; };
    at(Mid, Mid) = c.Centre * c.Unit;
    for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        at(Mid + dx, Mid + dy) = c.Sides * c.Unit;
    }
    for (const auto& [dx, dy] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}) {
        at(Mid + dx, Mid + dy) = c.Corners * c.Unit;
    }
    processor::CleanIsolatedDefectsCpu(plane, Side, Side, 1, 6.0f, c.Unit);
    EXPECT_FLOAT_EQ(at(Mid, Mid), c.Expected * c.Unit);
}

INSTANTIATE_TEST_SUITE_P(
    FrameStacker, DefectSearch,
    ::testing::Values(DefectCase{"LoneHotPixel", 100, 1000, 101, 99, 1, 100},
                      DefectCase{"LoneHotPixelOfAUnitFrame", 100, 1000, 101, 99, 1.0f / 65535, 100},
                      DefectCase{"LoneColdPixel", 1000, 0, 1001, 999, 1, 1000},
                      DefectCase{"ThreeAboveFlatNeighbours", 100, 103, 100, 100, 1, 103},
                      DefectCase{"ThreeAboveFlatNeighboursOfAUnitFrame", 100, 103, 100, 100, 1.0f / 65535, 103},
                      DefectCase{"StarPeak", 100, 1000, 400, 200, 1, 1000}),
    [](const auto& info) { return info.param.Name; });

TEST(FrameStacker, DefectSearchLeavesAMosaicTooSmallForItsStepAlone) {
    FloatBuffer mosaic{100, 100, 100, 100, 5000, 100, 100, 100, 100};
    EXPECT_EQ(processor::CleanIsolatedDefectsCpu(mosaic, 3, 3, 2, 6.0f), 0);
    EXPECT_EQ(mosaic[4], 5000);
}

// The search takes a row's pixels several at a time, the last few of a row alone: a lone hot pixel must be found in
// every column it can judge, whatever the width, on plain frames and mosaics.
TEST(FrameStacker, DefectSearchFindsALoneHotPixelInEveryColumnOfAnyWidth) {
    for (const int step : {1, 2}) {
        for (int width = 2 * step + 1; width <= 2 * step + 21; ++width) {
            const int height = 4 * step + 1, row = 2 * step;
            for (int x = step; x + step < width; ++x) {
                FloatBuffer plane(static_cast<std::size_t>(width) * height, 100.0f);
                const std::size_t at = static_cast<std::size_t>(row) * width + static_cast<std::size_t>(x);
                plane[at] = 1000;
                EXPECT_EQ(processor::CleanIsolatedDefectsCpu(plane, width, height, step, 6.0f), 1)
                    << "step " << step << " width " << width << " column " << x;
                EXPECT_EQ(plane[at], 100.0f) << "step " << step << " width " << width << " column " << x;
            }
        }
    }
}

// The search judges eight pixels at a time: a frame moved sideways by one to seven columns puts every pixel in
// another lane, beside other candidates and in other short vectors at the rows' ends, which must change no verdict.
// The frame holds noise (whose candidates are many), hot and cold pixels, the bright cores of small stars that share
// their light, and NaN and infinite samples in the rings and beside them.
TEST(FrameStacker, DefectSearchGivesTheSameVerdictInEveryLane) {
    constexpr int Width = 203, Height = 61;
    std::mt19937 random(11);
    std::normal_distribution<float> sky(1000, 30);
    std::uniform_real_distribution<float> uniform(0, 1);
    FloatBuffer frame(static_cast<std::size_t>(Width) * Height);
    for (float& value : frame) {
        const float kind = uniform(random);
        value = kind < 0.005f   ? 60000
                : kind < 0.008f ? 5
                : kind < 0.012f ? std::numeric_limits<float>::quiet_NaN()
                : kind < 0.013f ? std::numeric_limits<float>::infinity()
                                : sky(random);
    }
    for (int star = 0; star < 40; ++star) {
        const int cx = 3 + static_cast<int>(random() % (Width - 6)), cy = 3 + static_cast<int>(random() % (Height - 6));
        const float peak = 2000 + 20000 * uniform(random);
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                frame[static_cast<std::size_t>((cy + dy) * Width + cx + dx)] +=
                    peak * std::exp(-static_cast<float>(dx * dx + dy * dy));
            }
        }
    }
    for (const int step : {1, 2}) {
        FloatBuffer alone = frame;
        ASSERT_GT(processor::CleanIsolatedDefectsCpu(alone, Width, Height, step, 6.0f), 20) << "step " << step;
        for (int shift = 1; shift < 8; ++shift) {
            const int width = Width + shift;
            FloatBuffer moved(static_cast<std::size_t>(width) * Height, 1000.0f);
            for (int y = 0; y < Height; ++y) {
                std::copy_n(frame.begin() + y * Width, Width, moved.begin() + y * width + shift);
            }
            processor::CleanIsolatedDefectsCpu(moved, width, Height, step, 6.0f);
            // Columns from `step` on have the same neighbours in both frames (the first ones are judged only there).
            for (int y = 0; y < Height; ++y) {
                for (int x = step; x < Width; ++x) {
                    const float was = alone[static_cast<std::size_t>(y * Width + x)];
                    const float now = moved[static_cast<std::size_t>(y * width + x + shift)];
                    ASSERT_EQ(std::memcmp(&was, &now, sizeof(float)), 0)
                        << "step " << step << " shift " << shift << " at " << x << ", " << y << ": " << was << " vs "
                        << now;
                }
            }
        }
    }
}

// The search's rule read plainly, one pixel at a time, with every sort in the NaN-first order: the replacement of the
// pixel at (x, y), or none. On a mosaic (step 2) a pixel whose four side neighbours share its excess over its ring,
// against their own sky (the median of its eight knights' moves), is a star's core and is kept.
std::optional<float> PlainVerdict(std::span<const float> data, int width, int step, int x, int y, float threshold,
                                  float unit) {
    const auto at = [&](int dx, int dy) { return data[static_cast<std::size_t>((y + dy) * width + x + dx)]; };
    const float v = at(0, 0);
    if (std::isnan(v)) {
        return std::nullopt;
    }
    const int s = step;
    std::array<float, 8> n{at(-s, -s), at(0, -s), at(s, -s), at(-s, 0), at(s, 0), at(-s, s), at(0, s), at(s, s)};
    std::sort(n.begin(), n.end(), NanOrder{});
    const float m = (n[3] + n[4]) * 0.5f;
    const float d = v - m;
    if (std::fabs(d) <= 4 * unit || std::isnan(d)) {
        return std::nullopt;
    }
    std::array<float, 8> deviations{};
    for (std::size_t j = 0; j < n.size(); ++j) {
        deviations[j] = std::fabs(n[j] - m);
    }
    std::sort(deviations.begin(), deviations.end(), NanOrder{});
    const float sigma = std::max(unit, (deviations[3] + deviations[4]) * 0.7413f);
    const bool hot = d > sigma * threshold && n[6] - m < std::max(0.12f * d, 3.5f * sigma);
    const bool cold = -d > sigma * threshold && m - n[1] < std::max(-0.12f * d, 3.5f * sigma);
    if (!hot && !cold) {
        return std::nullopt;
    }
    if (step == 2) {
        const float sides = at(-1, 0) + at(1, 0) + at(0, -1) + at(0, 1);
        std::array<float, 8> knights{at(-1, -2), at(1, -2), at(-2, -1), at(2, -1),
                                     at(-2, 1),  at(2, 1),  at(-1, 2),  at(1, 2)};
        std::sort(knights.begin(), knights.end(), NanOrder{});
        const float shared = sides - 4 * ((knights[3] + knights[4]) * 0.5f);
        if (d > 0 ? shared > 0.25f * d : shared < 0.25f * d) {
            return std::nullopt;
        }
    }
    return m;
}

// Frames that probe the search's arithmetic, each judged against the plain rule to the bit: noise with hot and cold
// pixels and small stars; small counts, whose ties put many pixels exactly at a limit; signed zeros; a 0 ... 1 frame;
// samples just below the magnitude where a median of two could overflow; a few rows holding NaN, infinities,
// numbers beyond that magnitude and subnormals, beside rows of plain noise; and a few rows of a sky at zero, whose
// negative samples are sorted otherwise than the positive ones of the rows around them.
enum class ProbeKind { Noise, SmallCounts, SignedZeros, UnitRange, NearOverflow, WildRows, SignedRows };

struct ProbeCase {
    std::string Name;
    ProbeKind Kind;
};

void PrintTo(const ProbeCase& c, std::ostream* out) {
    *out << c.Name;
}

class DefectSearchRule : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(DefectSearchRule, MatchesThePlainRuleToTheBit) {
    constexpr int Width = 157, Height = 43;
    constexpr float Wild[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              0x1p126f,
                              -0x1p126f,
                              3e38f,
                              1e-41f};
    // Rows whose wild samples all carry the sign bit, which must not pass for tame ones.
    constexpr float NegativeWild[] = {-std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
                                      -0x1p126f, -3e38f};
    const ProbeKind kind = GetParam().Kind;
    const float unit = kind == ProbeKind::UnitRange ? 1.0f / 65535 : 1.0f;
    std::mt19937 random(static_cast<std::uint32_t>(kind) + 5);
    std::normal_distribution<float> sky(1000, 30);
    std::poisson_distribution<int> counts(2);
    std::uniform_real_distribution<float> uniform(0, 1);
    FloatBuffer frame(static_cast<std::size_t>(Width) * Height);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const float chance = uniform(random);
        const float noise = sky(random);
        const bool wildRow = kind == ProbeKind::WildRows && (i / Width) % 9 == 4;
        const bool negativeWildRow = kind == ProbeKind::WildRows && (i / Width) % 9 == 7;
        const float count = static_cast<float>(counts(random));
        switch (kind) {
        case ProbeKind::SmallCounts:
            frame[i] = chance < 0.02f ? 30 : count;
            break;
        case ProbeKind::SignedZeros:
            frame[i] = chance < 0.3f ? -0.0f : chance < 0.5f ? 0.0f : chance < 0.52f ? 30 : count - 2;
            break;
        case ProbeKind::NearOverflow:
            frame[i] = (chance < 0.01f ? 60 : noise / 1000) * 0x1.fffffep125f / 60;
            break;
        case ProbeKind::SignedRows:
            frame[i] = (chance < 0.005f ? 60000 : chance < 0.008f ? 5 : noise) - ((i / Width) % 7 == 3 ? 1000 : 0);
            break;
        default:
            frame[i] = (chance < 0.005f ? 60000 : chance < 0.008f ? 5 : noise) * unit;
            if (wildRow && chance > 0.9f) {
                frame[i] = Wild[random() % std::size(Wild)];
            }
            if (negativeWildRow && chance > 0.95f) {
                frame[i] = NegativeWild[random() % std::size(NegativeWild)];
            }
        }
    }
    for (int star = 0; star < 30; ++star) {
        const int cx = 3 + static_cast<int>(random() % (Width - 6)), cy = 3 + static_cast<int>(random() % (Height - 6));
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                frame[static_cast<std::size_t>((cy + dy) * Width + cx + dx)] *= dx == 0 && dy == 0 ? 8.0f : 3.0f;
            }
        }
    }
    for (const int step : {1, 2}) {
        FloatBuffer expected = frame;
        std::int64_t replaced = 0;
        for (int y = step; y < Height - step; ++y) {
            for (int x = step; x < Width - step; ++x) {
                if (const auto value = PlainVerdict(frame, Width, step, x, y, 6.0f, unit)) {
                    expected[static_cast<std::size_t>(y * Width + x)] = *value;
                    ++replaced;
                }
            }
        }
        FloatBuffer cleaned = frame;
        EXPECT_EQ(processor::CleanIsolatedDefectsCpu(cleaned, Width, Height, step, 6.0f, unit), replaced)
            << "step " << step;
        EXPECT_GT(replaced, 20) << "step " << step;
        // A sort may put 0 and -0 either way round, so a median of zeros may come out with either sign.
        for (std::size_t i = 0; i < frame.size(); ++i) {
            ASSERT_TRUE(std::memcmp(&cleaned[i], &expected[i], sizeof(float)) == 0 ||
                        (cleaned[i] == 0 && expected[i] == 0))
                << "step " << step << " at " << i % Width << ", " << i / Width << ": " << cleaned[i] << " vs "
                << expected[i] << " (was " << frame[i] << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    FrameStacker, DefectSearchRule,
    ::testing::Values(ProbeCase{"Noise", ProbeKind::Noise}, ProbeCase{"SmallCounts", ProbeKind::SmallCounts},
                      ProbeCase{"SignedZeros", ProbeKind::SignedZeros}, ProbeCase{"UnitRange", ProbeKind::UnitRange},
                      ProbeCase{"NearOverflow", ProbeKind::NearOverflow}, ProbeCase{"WildRows", ProbeKind::WildRows},
                      ProbeCase{"SignedRows", ProbeKind::SignedRows}),
    [](const auto& info) { return info.param.Name; });

// On a mosaic a bright pixel whose side neighbours share its light is kept, its side neighbours' sky being the median
// of its eight knights, sorted with NaN below every number: up to three NaN knights leave a sky of numbers and the
// pixel is kept, four leave a NaN sky, so nothing is shared and the pixel is replaced.
struct NanKnightsCase {
    int NanKnights;
    bool Kept;
};

void PrintTo(const NanKnightsCase& c, std::ostream* out) {
    *out << c.NanKnights << " NaN knights";
}

class DefectSearchNanKnights : public ::testing::TestWithParam<NanKnightsCase> {};

TEST_P(DefectSearchNanKnights, SortsTheRingWithNanFirst) {
    constexpr int Side = 13, Mid = 6;
    FloatBuffer mosaic(Side * Side, 1000.0f);
    const auto at = [&](int x, int y) -> float& { return mosaic[static_cast<std::size_t>(y * Side + x)]; };
    at(Mid, Mid) = 5000;
    for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        at(Mid + dx, Mid + dy) = 3000;
    }
    const std::pair<int, int> knights[] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
    for (const auto& [dx, dy] : std::span(knights).first(static_cast<std::size_t>(GetParam().NanKnights))) {
        at(Mid + dx, Mid + dy) = std::numeric_limits<float>::quiet_NaN();
    }
    processor::CleanIsolatedDefectsCpu(mosaic, Side, Side, 2, 6.0f);
    EXPECT_EQ(at(Mid, Mid), GetParam().Kept ? 5000.0f : 1000.0f);
}

INSTANTIATE_TEST_SUITE_P(FrameStacker, DefectSearchNanKnights,
                         ::testing::Values(NanKnightsCase{0, true}, NanKnightsCase{1, true}, NanKnightsCase{3, true},
                                           NanKnightsCase{4, false}, NanKnightsCase{8, false}),
                         [](const auto& info) { return std::to_string(info.param.NanKnights) + "NanKnights"; });

// 1,000 hot pixels among 1,000 stars: nearly all go, and no star's peak is touched.
void ExpectHotPixelsRemovedAndStarsKept(float unit) {
    constexpr int Side = 1400;
    const auto stars = testing::RandomStarField(testing::StarFieldSettings{.Count = 1000,
                                                                           .Width = Side,
                                                                           .Height = Side,
                                                                           .Margin = 12,
                                                                           .MinSeparation = 14,
                                                                           .MinFlux = 3000,
                                                                           .MaxFlux = 60000,
                                                                           .Fwhm = 2.2,
                                                                           .Seed = 7});
    ASSERT_GE(stars.size(), 1000u);
    testing::SyntheticFrame frame = testing::MakeSyntheticFrame(
        {.Width = Side, .Height = Side, .Seed = 7, .SkyLevel = 1000, .ReadNoise = 8, .Stars = stars});
    FloatBuffer& plane = frame.Image.Data;
    std::mt19937 random(3);
    std::vector<std::size_t> hot;
    while (hot.size() < 1000) {
        const int x = 2 + static_cast<int>(random() % (Side - 4)), y = 2 + static_cast<int>(random() % (Side - 4));
        const bool nearStar = std::ranges::any_of(
            stars, [&](const testing::SyntheticStar& s) { return std::hypot(s.X - x, s.Y - y) < 6; });
        const bool nearHot = std::ranges::any_of(hot, [&](std::size_t i) {
            return std::abs(static_cast<int>(i % Side) - x) < 3 && std::abs(static_cast<int>(i / Side) - y) < 3;
        });
        if (!nearStar && !nearHot) {
            hot.push_back(static_cast<std::size_t>(y) * Side + static_cast<std::size_t>(x));
        }
    }
    for (const std::size_t i : hot) {
        plane[i] += 3000 + static_cast<float>(random() % 20000);
    }
    for (float& value : plane) {
        value *= unit;
    }
    std::vector<float> peaks;
    const auto peakIndex = [&](const testing::SyntheticStar& s) {
        return static_cast<std::size_t>(std::lround(s.Y)) * Side + static_cast<std::size_t>(std::lround(s.X));
    };
    for (const auto& star : stars) {
        peaks.push_back(plane[peakIndex(star)]);
    }
    processor::CleanIsolatedDefectsCpu(plane, Side, Side, 1, 6.0f, unit);

    const auto removed = std::ranges::count_if(hot, [&](std::size_t i) { return plane[i] < 1100 * unit; });
    EXPECT_GE(removed, 990);
    for (std::size_t k = 0; k < stars.size(); ++k) {
        ASSERT_EQ(plane[peakIndex(stars[k])], peaks[k]) << "star " << k;
    }
}

TEST(FrameStacker, DefectSearchRemovesHotPixelsAmongStarsAndKeepsTheStars) {
    ExpectHotPixelsRemovedAndStarsKept(1);
}

TEST(FrameStacker, DefectSearchRemovesHotPixelsOfAUnitFrame) {
    ExpectHotPixelsRemovedAndStarsKept(1.0f / 65535);
}

// On a colour mosaic the search compares a pixel with its same-colour ring two pixels out, where the stars of a
// sharp, undersampled night have faded as far as around a hot pixel: the cores of 400 such stars keep their light,
// 400 hot pixels on a sky whose colours differ are replaced.
TEST(FrameStacker, DefectSearchOnAMosaicRemovesHotPixelsAndKeepsSharpStars) {
    const testing::HotPixelMosaic made = testing::MakeHotPixelMosaic({});
    FloatBuffer mosaic(made.Mosaic.begin(), made.Mosaic.end());
    processor::CleanIsolatedDefectsCpu(mosaic, made.Side, made.Side, 2, 6.0f);

    const auto removed =
        std::ranges::count_if(made.Hot, [&](std::size_t i) { return mosaic[i] < made.Mosaic[i] - 1500; });
    EXPECT_GE(removed, 396);
    for (const testing::SyntheticStar& star : made.Stars) {
        ASSERT_EQ(mosaic[made.Core(star)], made.Mosaic[made.Core(star)]) << star.ToString();
    }
}

testing::SyntheticFrame SmallMosaic(std::optional<std::string> pattern) {
    testing::SyntheticFrame frame = testing::MakeSyntheticFrame(
        {.Width = 64, .Height = 48, .Seed = 2, .RoundToIntegers = true, .Bayer = testing::SyntheticBayer{}});
    if (!pattern) {
        frame.Image.Header.erase("BAYERPAT");
    }
    return frame;
}

TEST(FrameStacker, AMosaicIsOpenedAtHalfSizeAndDebayeredIntoThreePlanes) {
    testing::TempDir folder;
    const auto path = folder / "mosaic.fits";
    testing::WriteSyntheticFits(path, SmallMosaic("RGGB").Image, testing::FitsSamples::UnsignedShort);

    const processor::Opening opening = processor::Open(path.string(), true);
    EXPECT_TRUE(opening.Mosaic);
    EXPECT_EQ(opening.Width, 32);
    EXPECT_EQ(opening.Height, 24);

    std::optional<BayerLayout> layout;
    std::vector<std::string> notes;
    processor::Loaded loaded = processor::Prepare(opening.Image, true, nullptr, layout, &notes, false);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(loaded.Planes->size(), 3u);
    EXPECT_EQ(loaded.Width, 32);
    EXPECT_EQ(loaded.Luminance->size(), 32u * 24u);

    std::optional<BayerLayout> full;
    const processor::Opening again = processor::Open(path.string(), false);
    loaded = processor::Prepare(again.Image, true, nullptr, full, nullptr, true);
    EXPECT_EQ(loaded.Width, 64);
    EXPECT_EQ(loaded.Height, 48);
}

// A mosaic prepared in one pass over bands of rows gives, to the bit, what calibrating, cleaning and splitting it
// one step after another gives: frames of several bands and of less than one, odd sizes, a frame too small for the
// defect search, each kind of master with the dark's hot pixels, NaN and infinite samples, a frame in 0 ... 1, and
// a first frame whose pixels turn out to hold the pattern the other way up (split again); each as the stack's first
// frame and as a later one, which is split by the stack's layout without keeping a cleaned mosaic, or debayered
// bilinearly from it.
struct MosaicPassCase {
    std::string Name;
    int Width = 0;
    int Height = 0;
    bool Dark = false;
    bool Flat = false;
    bool HotPixels = false;  // the dark's, filled while calibrating
    float HotShare = 0.004f; // of the light's pixels, hot ones
    bool UnitRange = false;
    bool Flipped = false; // the greens sit where the header puts red and blue
};

void PrintTo(const MosaicPassCase& c, std::ostream* out) {
    *out << c.Name;
}

class MosaicPass : public ::testing::TestWithParam<MosaicPassCase> {};

bool SameBits(std::span<const float> a, std::span<const float> b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST_P(MosaicPass, GivesWhatTheStepsGiveOneAfterAnother) {
    const MosaicPassCase& c = GetParam();
    const std::size_t count = static_cast<std::size_t>(c.Width) * static_cast<std::size_t>(c.Height);
    const float scale = c.UnitRange ? 1.0f / 65535 : 1.0f;
    std::mt19937 random(static_cast<std::uint32_t>(c.Width * 7 + c.Height));
    std::normal_distribution<float> sky(1000, 30);
    std::uniform_real_distribution<float> uniform(0, 1);
    FloatBuffer raw(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t x = i % static_cast<std::size_t>(c.Width), y = i / static_cast<std::size_t>(c.Width);
        // Flipped: positions (0, 0) and (1, 1) agree, (0, 1) and (1, 0) differ, where RGGB says the opposite.
        const float level = !c.Flipped ? 0 : (x % 2 == y % 2) ? 0 : (y % 2 == 0 ? 800 : -600);
        const float kind = uniform(random);
        float value = sky(random) + level;
        if (kind < c.HotShare) {
            value = 60000;
        } else if (kind < c.HotShare + 0.002f) {
            value = 5;
        } else if (kind < c.HotShare + 0.005f) {
            value = std::numeric_limits<float>::quiet_NaN();
        } else if (kind < c.HotShare + 0.0055f) {
            value = std::numeric_limits<float>::infinity();
        } else if (kind < c.HotShare + 0.016f) {
            value += 3000 * uniform(random); // a little light shared with the neighbours below
        }
        raw[i] = value * scale;
    }
    const auto picture = [&] {
        auto image = std::make_shared<FitsImage>();
        image->Header = MakeCaseInsensitiveHeader();
        image->Header["BAYERPAT"] = "RGGB";
        image->Header["BITPIX"] = c.UnitRange ? "-32" : "16";
        image->RawWidth = c.Width;
        image->Width = c.Width / 2;
        image->Height = c.Height / 2;
        image->Raw = raw;
        return image;
    };

    CalibrationMasters masters;
    masters.Width = c.Width;
    masters.Height = c.Height;
    masters.Mosaic = true;
    if (c.Dark) {
        FloatBuffer dark(count);
        std::vector<std::uint8_t> hot(count, 0);
        for (std::size_t i = 0; i < count; ++i) {
            // The dark's hot pixels would leave deep holes in the light where they were not filled; half of them
            // hold an ordinary value, which only the fill changes (the defect search leaves it).
            hot[i] = c.HotPixels && uniform(random) < 0.01f ? 1 : 0;
            dark[i] = (hot[i] != 0 && uniform(random) < 0.5f ? 3000 : 90 + 20 * uniform(random)) * scale;
        }
        masters.Dark = std::make_shared<const FloatBuffer>(std::move(dark));
        masters.HasDark = true;
        if (c.HotPixels) {
            masters.Defects = std::make_shared<const std::vector<std::uint8_t>>(std::move(hot));
        }
    }
    if (c.Flat) {
        FloatBuffer flat(count);
        for (float& gain : flat) {
            gain = 0.7f + 0.6f * uniform(random);
        }
        masters.Flat = std::make_shared<const FloatBuffer>(std::move(flat));
    }

    // The steps one after another, on a copy.
    FloatBuffer steps = raw;
    masters.Apply(steps, c.Width, c.Height);
    const float unit = static_cast<float>(processor::DataUnitOf(*picture()));
    const std::int64_t replaced = processor::CleanIsolatedDefectsCpu(steps, c.Width, c.Height, 2, 6.0f, unit);

    for (const int threads : {1, 8, 15}) {
        const auto prepare = [&](const std::shared_ptr<FitsImage>& image, std::optional<BayerLayout>& layout,
                                 bool bilinear = false) {
            processor::Loaded loaded;
            tbb::task_arena(threads).execute(
                [&] { loaded = processor::Prepare(image, true, &masters, layout, nullptr, bilinear); });
            return loaded;
        };
        const auto expectSplitOfSteps = [&](const processor::Loaded& loaded, const BayerLayout& layout,
                                            const std::string& frame) {
            FloatBuffer luminance;
            const std::vector<FloatBuffer> planes =
                Debayer::SuperPixelAndLuminance(steps, c.Width, c.Height, layout, luminance);
            EXPECT_EQ(loaded.Replaced, replaced) << frame << threads;
            ASSERT_EQ(loaded.Planes->size(), 3u);
            for (std::size_t p = 0; p < 3; ++p) {
                EXPECT_TRUE(SameBits((*loaded.Planes)[p], planes[p])) << frame << threads << " plane " << p;
            }
            EXPECT_TRUE(SameBits(*loaded.Luminance, luminance)) << frame << threads;
        };

        // The stack's first frame: its pattern is judged on the cleaned mosaic, which its picture keeps.
        const std::shared_ptr<FitsImage> image = picture();
        std::optional<BayerLayout> layout;
        const processor::Loaded loaded = prepare(image, layout);
        ASSERT_TRUE(layout.has_value());
        EXPECT_EQ(*layout == *BayerLayout::From(image->Header), !c.Flipped);
        EXPECT_TRUE(SameBits(image->Raw, steps)) << threads;
        expectSplitOfSteps(loaded, *layout, "first frame, threads ");

        // A later frame, split by the stack's layout (also when it is not the header's): the same planes, and no
        // cleaned mosaic is written, as nothing reads it; the picture's own is given back.
        const std::shared_ptr<FitsImage> later = picture();
        std::optional<BayerLayout> stackLayout = layout;
        const processor::Loaded following = prepare(later, stackLayout);
        EXPECT_EQ(stackLayout, layout);
        EXPECT_TRUE(later->Raw.empty()) << threads;
        expectSplitOfSteps(following, *layout, "later frame, threads ");

        // A later frame debayered bilinearly still reads its whole cleaned mosaic.
        std::optional<BayerLayout> bilinearLayout = layout;
        const processor::Loaded full = prepare(picture(), bilinearLayout, true);
        const std::vector<FloatBuffer> fullPlanes = Debayer::Bilinear(steps, c.Width, c.Height, *layout);
        EXPECT_EQ(full.Replaced, replaced) << threads;
        ASSERT_EQ(full.Planes->size(), 3u);
        for (std::size_t p = 0; p < 3; ++p) {
            EXPECT_TRUE(SameBits((*full.Planes)[p], fullPlanes[p]))
                << "bilinear, threads " << threads << " plane " << p;
        }
        EXPECT_TRUE(SameBits(*full.Luminance, Debayer::Luminance(fullPlanes))) << "bilinear, threads " << threads;
    }
}

INSTANTIATE_TEST_SUITE_P(
    FrameStacker, MosaicPass,
    ::testing::Values(
        MosaicPassCase{.Name = "NoMasters", .Width = 203, .Height = 97},
        MosaicPassCase{
            .Name = "DarkFlatAndHotPixels", .Width = 200, .Height = 150, .Dark = true, .Flat = true, .HotPixels = true},
        MosaicPassCase{.Name = "DarkWithHotPixels", .Width = 131, .Height = 70, .Dark = true, .HotPixels = true},
        MosaicPassCase{.Name = "FlatOnly", .Width = 64, .Height = 65, .Flat = true},
        // Defects so many that some lie in the rows two bands share, next to others.
        MosaicPassCase{.Name = "CrowdedDefects",
                       .Width = 120,
                       .Height = 110,
                       .Dark = true,
                       .Flat = true,
                       .HotPixels = true,
                       .HotShare = 0.05f},
        MosaicPassCase{
            .Name = "LessThanOneBand", .Width = 41, .Height = 13, .Dark = true, .Flat = true, .HotPixels = true},
        MosaicPassCase{.Name = "TooSmallToSearch", .Width = 5, .Height = 4, .Dark = true, .HotPixels = true},
        MosaicPassCase{.Name = "UnitRange",
                       .Width = 90,
                       .Height = 77,
                       .Dark = true,
                       .Flat = true,
                       .HotPixels = true,
                       .UnitRange = true},
        MosaicPassCase{.Name = "FlippedPattern", .Width = 160, .Height = 140, .Dark = true, .Flipped = true}),
    [](const auto& info) { return info.param.Name; });

TEST(FrameStacker, AMosaicWithoutAPatternIsRefused) {
    testing::SyntheticFrame frame = SmallMosaic(std::nullopt);
    auto image = std::make_shared<FitsImage>(std::move(frame.Image));
    std::optional<BayerLayout> layout;
    EXPECT_THAT([&] { processor::Prepare(image, true, nullptr, layout, nullptr, false); },
                ::testing::ThrowsMessage<NotSupportedException>(
                    ::testing::StrEq("a raw color mosaic with no Bayer pattern in its header")));
}

TEST(FrameStacker, AMonoFrameKeepsItsSamplesAsItsOnlyPlane) {
    testing::SyntheticFrame frame = testing::MakeSyntheticFrame({.Width = 40, .Height = 30, .Seed = 4});
    const float* samples = frame.Image.Data.data();
    auto image = std::make_shared<FitsImage>(std::move(frame.Image));
    std::optional<BayerLayout> layout;
    const processor::Loaded loaded = processor::Prepare(image, false, nullptr, layout, nullptr, false);
    EXPECT_FALSE(layout.has_value());
    ASSERT_EQ(loaded.Planes->size(), 1u);
    EXPECT_EQ(loaded.Luminance.get(), &loaded.Planes->front());
    EXPECT_EQ(loaded.Planes->front().data(), samples); // moved, not copied
}

TEST(FrameStacker, AReadAheadThatFailsCarriesTheFailure) {
    testing::TempDir folder;
    processor::Opening opening = processor::StartOpen((folder / "missing.fits").string(), nullptr, nullptr, 0).get();
    EXPECT_FALSE(opening.Image);
    EXPECT_EQ(opening.Width, 0);
    ASSERT_TRUE(opening.Error);
    EXPECT_THROW(std::rethrow_exception(opening.Error), std::filesystem::filesystem_error);
}

} // namespace
} // namespace halvorn
