/*
 * Checks the preview pipeline from the bottom up: first how many pixels go into one block, then
 * the averaging of stored samples into blocks, and last the rendered four-sample pixels. Binning
 * is compared with small hand-worked planes and with a plain double-precision loop, by exact
 * equality and not within a tolerance. Stored planes run bottom row first while binned output runs
 * top row first, so expectations flip the rows. The rendering tests share a synthetic star field
 * whose fixed seeds make each run repeatable.
 */
#include "display/StackPreview.h"

#include "support/SyntheticFrame.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace halvorn {
namespace {

// One row of the width table: Bin is the expected block size, the smallest whole number that
// brings Width / Bin down to Side or less, and at least 1.
struct BinCase {
    const char* Name;
    int Width;
    int Side;
    int Bin;
};

class StackPreviewBin : public ::testing::TestWithParam<BinCase> {};

TEST_P(StackPreviewBin, FitsTheWidthIntoTheSide) {
    EXPECT_EQ(StackPreview::BinFor(GetParam().Width, GetParam().Side), GetParam().Bin);
}

// The rows sit on the rounding edges: 2400 into 2400 stays at 1, while 2401 already needs 2. A
// width of 0 still gives 1, so the result can be used as a divisor. In the last row, width + side
// no longer fits in an int, so a round-up that starts with that sum would overflow.
INSTANTIATE_TEST_SUITE_P(Widths, StackPreviewBin,
                         ::testing::Values(BinCase{"Twice", 4000, 2400, 2}, BinCase{"Exact", 2400, 2400, 1},
                                           BinCase{"OneOver", 2401, 2400, 2}, BinCase{"Thirds", 4801, 2400, 3},
                                           BinCase{"Narrow", 10, 2400, 1}, BinCase{"Empty", 0, 2400, 1},
                                           BinCase{"Huge", 2147483647, 1, 2147483647}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(StackPreview, ASideBelowOneIsACallerError) {
    EXPECT_THROW(StackPreview::BinFor(100, 0), std::invalid_argument);
}

TEST(StackPreview, BinAveragesBlocksInDisplayOrderWithGapsAsSky) {
    // 5 x 3 stored bottom row first; bin 2 keeps the top two display rows (stored rows 2 and 1), columns 0..3.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> plane{
        90, 90, 90,  90, 90, // stored row 0: the bottom row, left out
        1,  2,  nan, 4,  90, // stored row 1
        5,  6,  0,   8,  90, // stored row 2: the top row
    };
    const std::array<std::span<const float>, 1> planes{plane};
    const std::array<double, 1> sky{10};
    const auto binned = StackPreview::Bin(planes, 5, 3, sky, 3);
    EXPECT_EQ(binned.Bin, 2);
    EXPECT_EQ(binned.Width, 2);
    EXPECT_EQ(binned.Height, 1);
    // Stops the test here if no plane came back, since the next line indexes the first one.
    ASSERT_EQ(binned.Planes.size(), 1u);
    // The first block is (5 + 6 + 1 + 2) / 4 = 3.5. In the second, the NaN becomes the sky of 10
    // but the zero counts as a real sample, giving 22 / 4 = 5.5.
    EXPECT_EQ(binned.Planes[0], (std::vector<float>{3.5f, (10 + 4 + 0 + 8) / 4.0f}));

    // With zeros also treated as gaps, the second block takes the sky twice: 32 / 4 = 8. The first
    // block has no gap and stays at 3.5.
    const auto saved = StackPreview::Bin(planes, 5, 3, sky, 3, StackPreview::Gaps::NaNOrZero);
    EXPECT_EQ(saved.Planes[0], (std::vector<float>{3.5f, (10 + 4 + 10 + 8) / 4.0f}));
}

// Blocks are summed four side by side, with single blocks left over at the right: every block must still be the
// plain mean of its samples added in display order, gaps as the sky, for both kinds of gap; a bin of every second
// or third block holds exactly those blocks of the whole one.
TEST(StackPreview, BinGivesThePlainMeansAtEveryWidth) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& [width, height, side] :
         {std::tuple{23, 7, 11}, std::tuple{40, 9, 13}, std::tuple{31, 8, 8}, std::tuple{120, 41, 12}}) {
        std::vector<float> plane(static_cast<std::size_t>(width) * height);
        for (std::size_t i = 0; i < plane.size(); ++i) {
            // A repeatable scatter over 0 to 1012: results below 40 become NaN, 40 to 79 become
            // zero and the rest ordinary values. Index 0 gives 0, so the first stored sample is a
            // NaN.
            const std::size_t mixed = (i * 2654435761u) % 1013;
            plane[i] = mixed < 40 ? nan : mixed < 80 ? 0.0f : static_cast<float>(mixed) * 0.731f;
        }
        const std::array<std::span<const float>, 1> planes{plane};
        const std::array<double, 1> sky{12.25};
        for (const auto gaps : {StackPreview::Gaps::NaN, StackPreview::Gaps::NaNOrZero}) {
            const auto binned = StackPreview::Bin(planes, width, height, sky, side, gaps);
            // Guarantees at least one full group of four blocks. The sizes give 7, 10, 7 and 12
            // blocks across, so 3, 2, 3 and 0 are left over.
            ASSERT_GE(binned.Width, 4);
            std::vector<float> expected;
            for (int r = 0; r < binned.Height; ++r) {
                for (int i = 0; i < binned.Width; ++i) {
                    double sum = 0;
                    for (int k = 0; k < binned.Bin; ++k) {
                        for (int column = 0; column < binned.Bin; ++column) {
                            // Display row 0 is the last stored row. For height 7 and bin 3, the
                            // two block rows read stored rows 6 down to 1, and row 0 is left out.
                            const float value =
                                plane[static_cast<std::size_t>(height - 1 - (r * binned.Bin + k)) * width +
                                      i * binned.Bin + column];
                            const bool gap = std::isnan(value) || (gaps == StackPreview::Gaps::NaNOrZero && value == 0);
                            sum += gap ? 12.25f : value;
                        }
                    }
                    expected.push_back(static_cast<float>(sum / (binned.Bin * binned.Bin)));
                }
            }
            EXPECT_EQ(binned.Planes[0], expected) << width << "x" << height << " bin " << binned.Bin;
            for (const int every : {2, 3}) {
                const auto sparse = StackPreview::Bin(planes, width, height, sky, side, gaps, every);
                std::vector<float> picked;
                for (int r = 0; r < binned.Height; r += every) {
                    for (int i = 0; i < binned.Width; i += every) {
                        picked.push_back(expected[static_cast<std::size_t>(r) * binned.Width + i]);
                    }
                }
                // Rounded up because block 0 is taken first: 7 blocks with every third kept leave
                // blocks 0, 3 and 6, so (7 + 2) / 3 = 3.
                EXPECT_EQ(sparse.Width, (binned.Width + every - 1) / every);
                EXPECT_EQ(sparse.Height, (binned.Height + every - 1) / every);
                EXPECT_EQ(sparse.Planes[0], picked) << width << "x" << height << " every " << every;
            }
        }
        EXPECT_THROW(StackPreview::Bin(planes, width, height, sky, side, StackPreview::Gaps::NaN, 0),
                     std::invalid_argument);
    }
}

struct Stack {
    std::vector<std::vector<float>> Planes;
    int Width = 0;
    int Height = 0;

    // The spans only view Planes, so they are valid while this stack lives and its planes are not
    // resized.
    std::vector<std::span<const float>> Spans() const { return {Planes.begin(), Planes.end()}; }
};

// Every channel gets the same stars and sky level but its own noise seed, so the planes differ
// only in noise.
Stack MakeStack(int channels) {
    const int width = 640;
    const int height = 400;
    Stack stack{.Planes = {}, .Width = width, .Height = height};
    const auto stars = testing::RandomStarField(
        {.Count = 40, .Width = width, .Height = height, .Margin = 10, .MinFlux = 4000, .MaxFlux = 400000, .Seed = 3});
    for (int c = 0; c < channels; ++c) {
        testing::SyntheticFrameSettings settings{.Width = width,
                                                 .Height = height,
                                                 .Seed = 30 + static_cast<std::uint64_t>(c),
                                                 .SkyLevel = 300,
                                                 .ReadNoise = 6,
                                                 .Stars = stars};
        const auto frame = testing::MakeSyntheticFrame(settings);
        stack.Planes.emplace_back(frame.Image.Data.begin(), frame.Image.Data.end());
    }
    return stack;
}

TEST(StackPreview, RenderIsTheSameAtAnyThreadCount) {
    const Stack stack = MakeStack(3);
    const std::array<double, 3> gains{1.3, 1, 0.9};
    const std::array<double, 3> skies{300, 300, 300};
    PreviewImage one;
    PreviewImage many;
    tbb::task_arena(1).execute(
        [&] { one = StackPreview::Render(stack.Spans(), stack.Width, stack.Height, gains, skies, 300, 1); });
    tbb::task_arena(15).execute(
        [&] { many = StackPreview::Render(stack.Spans(), stack.Width, stack.Height, gains, skies, 300, 1); });
    // 640 into 300 needs a bin of 3, which leaves 640 / 3 = 213 by 400 / 3 = 133 whole blocks.
    EXPECT_EQ(one.Width, 213);
    EXPECT_EQ(one.Height, 133);
    EXPECT_EQ(one.Pixels.size(), 213u * 133u * 4u);
    EXPECT_EQ(one, many);
}

TEST(StackPreview, AMonoStackRendersGrey) {
    const Stack stack = MakeStack(1);
    const std::array<double, 1> gain{1};
    const std::array<double, 1> sky{300};
    // The side exceeds the width, so the bin is 1 and the picture keeps the stack's full size.
    const auto image = StackPreview::Render(stack.Spans(), stack.Width, stack.Height, gain, sky, 2400, 0);
    EXPECT_EQ(image.Width, stack.Width);
    EXPECT_EQ(image.Height, stack.Height);
    // Without this check an entirely black picture would pass, since its three colour samples are
    // equal too.
    bool anyLight = false;
    for (std::size_t i = 0; i < image.Pixels.size(); i += 4) {
        ASSERT_EQ(image.Pixels[i], image.Pixels[i + 1]);
        ASSERT_EQ(image.Pixels[i], image.Pixels[i + 2]);
        ASSERT_EQ(image.Pixels[i + 3], 255);
        anyLight = anyLight || image.Pixels[i] > 0;
    }
    EXPECT_TRUE(anyLight);
}

} // namespace
} // namespace halvorn
