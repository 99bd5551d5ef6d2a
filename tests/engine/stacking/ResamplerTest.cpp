#include "stacking/Resampler.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace halvorn {
namespace {

std::vector<float> Ramp(int width, int height) {
    std::vector<float> plane(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            plane[static_cast<std::size_t>(y) * width + x] = static_cast<float>(100 + 3 * x + 7 * y + (x * y) % 5);
        }
    }
    return plane;
}

TEST(Resampler, WeightRowsSumToOneAndRow512IsTheHalfPixelKernel) {
    const auto weights = Resampler::Weights();
    for (const auto& row : weights) {
        double sum = 0;
        for (const float weight : row) {
            sum += weight;
        }
        EXPECT_NEAR(sum, 1, 1e-6);
    }
    const float expected[] = {0.0245f, -0.1359f, 0.6114f, 0.6114f, -0.1359f, 0.0245f};
    for (int j = 0; j < 6; ++j) {
        EXPECT_NEAR(weights[512][j], expected[j], 1e-4) << j;
    }
    EXPECT_NEAR(weights[0][2], 1, 1e-6);
    EXPECT_NEAR(weights[0][0], 0, 1e-6);
    // Row 1024 is row 0 one pixel on.
    for (int j = 0; j < 5; ++j) {
        EXPECT_NEAR(weights[1024][j + 1], weights[0][j], 1e-6);
    }
    EXPECT_EQ(Resampler::Kernel()[3072], 1.0f);
}

TEST(Resampler, IntegerShiftReproducesTheSourceAndEdgesAreNaN) {
    constexpr int width = 20, height = 12;
    const std::vector<float> source = Ramp(width, height);
    // Output (x, y) reads source (x + 3, y + 2).
    const SimilarityTransform shift{.Ar = 1, .Br = -3, .Bi = -2};
    const SimilarityTransform map = Resampler::SourceOf(shift, 0, 0);
    std::vector<float> out(width);
    for (int y = 0; y < height; ++y) {
        Resampler::Row({.Samples = source, .Width = width, .Height = height, .Map = map}, y, 0, width, out, 0);
        for (int x = 0; x < width; ++x) {
            const int sx = x + 3, sy = y + 2;
            const bool inside = sx >= 2 && sy >= 2 && sx + 3 < width && sy + 3 < height;
            if (inside) {
                EXPECT_NEAR(out[x], source[static_cast<std::size_t>(sy) * width + sx], 1e-3) << x << "," << y;
            } else {
                EXPECT_TRUE(std::isnan(out[x])) << x << "," << y;
            }
        }
    }
}

TEST(Resampler, NaNInTheSupportAndNaNMapsGiveNaN) {
    constexpr int width = 16, height = 16;
    std::vector<float> source = Ramp(width, height);
    source[8 * width + 8] = std::numeric_limits<float>::quiet_NaN();
    const SimilarityTransform half = Resampler::SourceOf(SimilarityTransform{.Ar = 1, .Br = -0.5, .Bi = 0}, 0, 0);
    std::vector<float> out(width);
    Resampler::Row({.Samples = source, .Width = width, .Height = height, .Map = half}, 8, 0, width, out, 0);
    EXPECT_TRUE(std::isnan(out[6]));
    EXPECT_FALSE(std::isnan(out[3]));
    const SimilarityTransform broken{.Ar = std::nan(""), .Br = 0};
    Resampler::Row({.Samples = source, .Width = width, .Height = height, .Map = broken}, 8, 0, width, out, 0);
    for (const float value : out) {
        EXPECT_TRUE(std::isnan(value));
    }
}

// The support is read eight samples a row: the two beyond it must not count, and a support at the very end of the
// samples must read nothing past them yet give what the same support gives anywhere else.
TEST(Resampler, OnlyTheSixBySixSupportCounts) {
    constexpr int width = 16, height = 16;
    const SimilarityTransform half = Resampler::SourceOf(SimilarityTransform{.Ar = 1, .Br = -0.5, .Bi = -0.5}, 0, 0);
    std::vector<float> plain = Ramp(width, height);
    // Output (6, 8) reads (6.5, 8.5): its support is columns 4 ... 9 of rows 6 ... 11.
    std::vector<float> beside = plain;
    for (int y = 6; y <= 11; ++y) {
        beside[static_cast<std::size_t>(y) * width + 10] = std::numeric_limits<float>::quiet_NaN();
        beside[static_cast<std::size_t>(y) * width + 11] = std::numeric_limits<float>::infinity();
    }
    std::vector<float> expected(width), out(width);
    Resampler::Row({.Samples = plain, .Width = width, .Height = height, .Map = half}, 8, 0, width, expected, 0);
    Resampler::Row({.Samples = beside, .Width = width, .Height = height, .Map = half}, 8, 0, width, out, 0);
    EXPECT_EQ(out[6], expected[6]);
    EXPECT_FALSE(std::isnan(out[6]));

    // The last row and column that have a whole support, with the samples ending at the plane's end, and again
    // with more (NaN) samples after it.
    std::vector<float> longer = plain;
    longer.resize(plain.size() + 16, std::numeric_limits<float>::quiet_NaN());
    std::vector<float> atEnd(width), inside(width);
    Resampler::Row({.Samples = plain, .Width = width, .Height = height, .Map = half}, height - 4, 0, width, atEnd, 0);
    Resampler::Row({.Samples = longer, .Width = width, .Height = height, .Map = half}, height - 4, 0, width, inside, 0);
    EXPECT_FALSE(std::isnan(atEnd[width - 4]));
    EXPECT_EQ(0, std::memcmp(atEnd.data(), inside.data(), atEnd.size() * sizeof(float)));
}

TEST(Resampler, UndershootGuardReplacesTheDarkRingOnlyWhenAsked) {
    constexpr int width = 16, height = 16;
    // A bright plateau with a sharp edge: the kernel rings below the plateau just inside it.
    std::vector<float> source(width * height, 1000);
    for (int y = 0; y < height; ++y) {
        for (int x = 9; x < width; ++x) {
            source[static_cast<std::size_t>(y) * width + x] = 0;
        }
    }
    const SimilarityTransform map = Resampler::SourceOf(SimilarityTransform{.Ar = 1, .Br = -0.5, .Bi = 0}, 0, 0);
    std::vector<float> free(width), guarded(width);
    Resampler::Row({.Samples = source, .Width = width, .Height = height, .Map = map}, 8, 0, width, free, 0);
    Resampler::Row({.Samples = source, .Width = width, .Height = height, .Map = map, .Undershoot = 0.0f}, 8, 0, width,
                   guarded, 0);
    // Output 6 reads 6.5: its neighbours 6 and 7 are 1000, while the support reaches the dark side.
    EXPECT_LT(free[6], 1000);
    EXPECT_EQ(guarded[6], 1000);
    // Across the edge itself the neighbours differ, so the guard leaves the kernel's value.
    EXPECT_EQ(guarded[8], free[8]);
}

// A row is drawn eight pixels at a time where their supports lie side by side and pixel by pixel elsewhere: each
// pixel must have the same bits either way, for turns either way round, half turns, rows that step within a group,
// scales that break the groups, NaN samples and the guard.
TEST(Resampler, APixelDrawnAloneMatchesTheSamePixelDrawnInARow) {
    constexpr int width = 96, height = 64;
    std::vector<float> source(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<float>((i * 7919) % 1009) + (i % 13 == 0 ? 3000.0f : 0.0f);
    }
    source[30 * width + 40] = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* Name;
        double Degrees;
        double Scale;
    };
    const Case cases[] = {{"shift", 0, 1},         {"small turn", 0.4, 1},    {"small turn back", -0.4, 1},
                          {"steep turn", 6, 1},    {"half turn", 180, 1},     {"half turn and a bit", 179.3, 1},
                          {"quarter turn", 90, 1}, {"larger scale", 2, 1.04}, {"smaller scale", -3, 0.97}};
    for (const Case& c : cases) {
        const double radians = c.Degrees * std::numbers::pi / 180;
        const SimilarityTransform turn{.Ar = c.Scale * std::cos(radians),
                                       .Ai = c.Scale * std::sin(radians),
                                       .Br = c.Degrees > 90 ? width - 0.3 : 1.37,
                                       .Bi = c.Degrees > 90 ? height + 0.6 : -2.21};
        const SimilarityTransform map = Resampler::SourceOf(turn, 0, 0);
        for (const float undershoot : {Resampler::NoUndershootGuard, 10.0f}) {
            std::vector<float> row(width), alone(1);
            for (int y = 0; y < height; ++y) {
                Resampler::Row(
                    {.Samples = source, .Width = width, .Height = height, .Map = map, .Undershoot = undershoot}, y, 0,
                    width, row, 0);
                for (int x = 0; x < width; ++x) {
                    Resampler::Row(
                        {.Samples = source, .Width = width, .Height = height, .Map = map, .Undershoot = undershoot}, y,
                        x, 1, alone, 0);
                    ASSERT_EQ(0, std::memcmp(&row[x], alone.data(), sizeof(float)))
                        << c.Name << " guard " << undershoot << " at " << x << "," << y << ": " << row[x]
                        << " != " << alone[0];
                }
            }
        }
    }
}

TEST(Resampler, ResampleRowsGivesTheSameBytesAtAnyThreadCount) {
    constexpr int width = 300, height = 200;
    const std::vector<float> source = Ramp(width, height);
    const SimilarityTransform map = Resampler::SourceOf(
        SimilarityTransform{.Ar = 0.999, .Ai = 0.02, .Br = 3.3, .Bi = -2.7, .Sx = 0.001, .Sy = 0}, 0.25, -0.25);
    const auto run = [&](int threads) {
        std::vector<float> out(static_cast<std::size_t>(width) * height);
        tbb::task_arena(threads).execute([&] {
            Resampler::ResampleRows(
                {.Samples = source, .Width = width, .Height = height, .Map = map, .Undershoot = 5.0f}, 0, height, 0,
                width, out);
        });
        return out;
    };
    const auto one = run(1);
    const auto many = run(15);
    ASSERT_EQ(one.size(), many.size());
    EXPECT_EQ(0, std::memcmp(one.data(), many.data(), one.size() * sizeof(float)));
}

} // namespace
} // namespace halvorn
