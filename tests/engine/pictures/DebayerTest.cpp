#include "pictures/Debayer.h"

#include "support/DisplayPrinters.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace halvorn {
namespace {

TEST(DebayerTest, SuperPixelTakesEachCellsColoursAndDropsAnOddEdge) {
    // 5 x 3: two whole cells in the first two rows; the fifth column and the third row are dropped.
    const std::vector<float> mosaic = {1,  2,  3,  4,  99, //
                                       5,  6,  7,  8,  99, //
                                       99, 99, 99, 99, 99};
    struct Case {
        BayerLayout Layout;
        std::vector<float> Red;
        std::vector<float> Green;
        std::vector<float> Blue;
    };
    const std::vector<Case> cases = {
        {{.RedRow = 0, .RedCol = 0, .BlueRow = 1, .BlueCol = 1}, {1, 3}, {3.5f, 5.5f}, {6, 8}}, // RGGB
        {{.RedRow = 0, .RedCol = 1, .BlueRow = 1, .BlueCol = 0}, {2, 4}, {3.5f, 5.5f}, {5, 7}}, // GRBG
        {{.RedRow = 1, .RedCol = 0, .BlueRow = 0, .BlueCol = 1}, {5, 7}, {3.5f, 5.5f}, {2, 4}}, // GBRG
        {{.RedRow = 1, .RedCol = 1, .BlueRow = 0, .BlueCol = 0}, {6, 8}, {3.5f, 5.5f}, {1, 3}}, // BGGR
        // Red and blue on one position leave no two greens: the main diagonal is used.
        {{.RedRow = 0, .RedCol = 0, .BlueRow = 0, .BlueCol = 0}, {1, 3}, {3.5f, 5.5f}, {1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Layout.ToString());
        const auto planes = Debayer::SuperPixel(mosaic, 5, 3, c.Layout);
        ASSERT_EQ(planes.size(), 3u);
        EXPECT_EQ(std::vector<float>(planes[0].begin(), planes[0].end()), c.Red);
        EXPECT_EQ(std::vector<float>(planes[1].begin(), planes[1].end()), c.Green);
        EXPECT_EQ(std::vector<float>(planes[2].begin(), planes[2].end()), c.Blue);
    }
}

TEST(DebayerTest, SuperPixelOfATinyMosaicIsEmptyAndResultsDoNotDependOnTheThreadCount) {
    const BayerLayout rggb;
    EXPECT_TRUE(Debayer::SuperPixel(std::vector<float>{1}, 1, 1, rggb)[0].empty());

    std::vector<float> mosaic(1202 * 800);
    for (std::size_t i = 0; i < mosaic.size(); ++i) {
        mosaic[i] = static_cast<float>((i * 2654435761u) % 4096) * 0.37f;
    }
    std::vector<FloatBuffer> one;
    std::vector<FloatBuffer> many;
    tbb::task_arena(1).execute([&] { one = Debayer::SuperPixel(mosaic, 1202, 800, rggb); });
    tbb::task_arena(8).execute([&] { many = Debayer::SuperPixel(mosaic, 1202, 800, rggb); });
    EXPECT_EQ(one, many);
    EXPECT_EQ(one[0].size(), 601u * 400u);
}

// A picture whose three colours are planes in x and y, sampled onto a mosaic of the given true layout: bilinear
// interpolation reproduces a plane exactly wherever no mirrored neighbour is needed.
struct LinearColours {
    static float Red(double x, double y) { return static_cast<float>(100 + 3 * x + 2 * y); }
    static float Green(double x, double y) { return static_cast<float>(400 - 1 * x + 5 * y); }
    static float Blue(double x, double y) { return static_cast<float>(900 + 0.5 * x - 4 * y); }

    static std::vector<float> Mosaic(int width, int height, const BayerLayout& truth) {
        std::vector<float> mosaic(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool red = y % 2 == truth.RedRow && x % 2 == truth.RedCol;
                const bool blue = y % 2 == truth.BlueRow && x % 2 == truth.BlueCol;
                mosaic[static_cast<std::size_t>(y) * width + x] = red ? Red(x, y) : blue ? Blue(x, y) : Green(x, y);
            }
        }
        return mosaic;
    }
};

struct HeaderCase {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Cards;
    BayerLayout Truth; // the layout the pixels are really stored in
};

class DebayerFromHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(DebayerFromHeader, BilinearAndSuperPixelGiveTheColoursBack) {
    constexpr int width = 16, height = 12;
    FitsHeader header = MakeCaseInsensitiveHeader();
    for (const auto& [keyword, value] : GetParam().Cards) {
        header[keyword] = value;
    }
    const auto layout = BayerLayout::From(header);
    ASSERT_TRUE(layout);
    ASSERT_EQ(*layout, GetParam().Truth);
    const auto mosaic = LinearColours::Mosaic(width, height, GetParam().Truth);

    const auto full = Debayer::Bilinear(mosaic, width, height, *layout);
    for (int y = 1; y + 1 < height; ++y) {
        for (int x = 1; x + 1 < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            EXPECT_NEAR(full[0][at], LinearColours::Red(x, y), 1e-3) << x << "," << y;
            EXPECT_NEAR(full[1][at], LinearColours::Green(x, y), 1e-3) << x << "," << y;
            EXPECT_NEAR(full[2][at], LinearColours::Blue(x, y), 1e-3) << x << "," << y;
        }
    }

    // Each super-pixel colour is the photosite where its plane offset puts it: a super-pixel (i, a) stands at
    // mosaic (2i + 0.5, 2a + 0.5), and an offset of d output pixels is 2d mosaic pixels.
    const auto half = Debayer::SuperPixel(mosaic, width, height, *layout);
    const auto offsets = Debayer::PlaneOffsets(layout, false);
    ASSERT_EQ(offsets.size(), 3u);
    for (int a = 0; a < height / 2; ++a) {
        for (int i = 0; i < width / 2; ++i) {
            const std::size_t at = static_cast<std::size_t>(a) * (width / 2) + i;
            const auto where = [&](const Debayer::Offset& offset) {
                return std::pair{2 * i + 0.5 + 2 * offset.Dx, 2 * a + 0.5 + 2 * offset.Dy};
            };
            const auto [rx, ry] = where(offsets[0]);
            const auto [gx, gy] = where(offsets[1]);
            const auto [bx, by] = where(offsets[2]);
            EXPECT_NEAR(half[0][at], LinearColours::Red(rx, ry), 1e-3);
            EXPECT_NEAR(half[1][at], LinearColours::Green(gx, gy), 1e-3);
            EXPECT_NEAR(half[2][at], LinearColours::Blue(bx, by), 1e-3);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, DebayerFromHeader,
    ::testing::Values(
        HeaderCase{"RGGB", {{"BAYERPAT", "RGGB"}}, BayerLayout{.RedRow = 0, .RedCol = 0, .BlueRow = 1, .BlueCol = 1}},
        HeaderCase{"BGGR", {{"BAYERPAT", "BGGR"}}, BayerLayout{.RedRow = 1, .RedCol = 1, .BlueRow = 0, .BlueCol = 0}},
        HeaderCase{"GRBG", {{"BAYERPAT", "GRBG"}}, BayerLayout{.RedRow = 0, .RedCol = 1, .BlueRow = 1, .BlueCol = 0}},
        HeaderCase{"GBRG", {{"COLORTYP", "GBRG"}}, BayerLayout{.RedRow = 1, .RedCol = 0, .BlueRow = 0, .BlueCol = 1}},
        HeaderCase{"RGGBBottomUp",
                   {{"BAYERPAT", "RGGB"}, {"ROWORDER", "BOTTOM-UP"}},
                   BayerLayout{.RedRow = 1, .RedCol = 0, .BlueRow = 0, .BlueCol = 1}},
        HeaderCase{"RGGBOffsetX",
                   {{"BAYERPAT", "RGGB"}, {"XBAYROFF", "1"}},
                   BayerLayout{.RedRow = 0, .RedCol = 1, .BlueRow = 1, .BlueCol = 0}},
        HeaderCase{"GRBGOffsetY",
                   {{"BAYERPAT", "GRBG"}, {"YBAYROFF", "1"}},
                   BayerLayout{.RedRow = 1, .RedCol = 1, .BlueRow = 0, .BlueCol = 0}}),
    [](const auto& info) { return info.param.Name; });

TEST(DebayerTest, BilinearCoversTheEvenPartAndMirrorsInsideIt) {
    // 5 x 3: the output is 4 x 2, and the fifth column and third row (NaN here) are never read.
    const float nan = std::nanf("");
    const std::vector<float> mosaic{1, 2, 3, 4, nan, 5, 6, 7, 8, nan, nan, nan, nan, nan, nan};
    const auto planes = Debayer::Bilinear(mosaic, 5, 3, BayerLayout{});
    ASSERT_EQ(planes[0].size(), 8u);
    for (const auto& plane : planes) {
        for (const float value : plane) {
            EXPECT_FALSE(std::isnan(value));
        }
    }
    // Red pixel (0, 0): green from right (2), left mirrored (2), down (5) and up mirrored (5).
    EXPECT_FLOAT_EQ(planes[1][0], 3.5f);
    EXPECT_FLOAT_EQ(planes[2][0], 6.0f);
}

TEST(DebayerTest, PlaneOffsetsAndLuminance) {
    using Offset = Debayer::Offset;
    EXPECT_EQ(Debayer::PlaneOffsets(std::nullopt, false), std::vector<Offset>{Offset{}});
    EXPECT_EQ(Debayer::PlaneOffsets(BayerLayout{}, false), (std::vector<Offset>{{-0.25, -0.25}, {0, 0}, {0.25, 0.25}}));
    EXPECT_EQ(Debayer::PlaneOffsets(BayerLayout{}, true), (std::vector<Offset>{{}, {}, {}}));

    const std::vector<FloatBuffer> planes{FloatBuffer{4, 8}, FloatBuffer{2, 0}, FloatBuffer{0, 4}};
    EXPECT_EQ(Debayer::Luminance(planes), (FloatBuffer{2, 3}));
    const std::vector<FloatBuffer> two{FloatBuffer{1}, FloatBuffer{1}};
    EXPECT_THROW(Debayer::Luminance(two), std::invalid_argument);
}

// The planes of a bilinear debayer, worked out pixel by pixel from the rule: a photosite keeps its colour, takes
// green from the four beside it, the colour on the diagonals from the four corners, and a green site takes each
// other colour from its two neighbours of that colour; columns and rows beyond the even part mirror inside it.
std::vector<std::vector<float>> PlainBilinear(const std::vector<float>& mosaic, int width, int height,
                                              const BayerLayout& layout) {
    const int w = width / 2 * 2;
    const int h = height / 2 * 2;
    const auto mirror = [](int i, int n) { return i < 0 ? -i : i < n ? i : 2 * n - i - 2; };
    const auto at = [&](int x, int y) { return mosaic[static_cast<std::size_t>(mirror(y, h)) * width + mirror(x, w)]; };
    std::vector<std::vector<float>> planes(3, std::vector<float>(static_cast<std::size_t>(w) * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float centre = at(x, y);
            const float across = (at(x, y - 1) + at(x, y + 1) + at(x - 1, y) + at(x + 1, y)) * 0.25f;
            const float corners = (at(x - 1, y - 1) + at(x + 1, y - 1) + at(x - 1, y + 1) + at(x + 1, y + 1)) * 0.25f;
            const float sideways = (at(x - 1, y) + at(x + 1, y)) * 0.5f;
            const float vertical = (at(x, y - 1) + at(x, y + 1)) * 0.5f;
            const bool redRow = (y & 1) == layout.RedRow;
            const bool red = redRow && (x & 1) == layout.RedCol;
            const bool blue = (y & 1) == layout.BlueRow && (x & 1) == layout.BlueCol;
            float rgb[3];
            if (red) {
                rgb[0] = centre, rgb[1] = across, rgb[2] = corners;
            } else if (blue) {
                rgb[0] = corners, rgb[1] = across, rgb[2] = centre;
            } else if (redRow) {
                rgb[0] = sideways, rgb[1] = centre, rgb[2] = vertical;
            } else {
                rgb[0] = vertical, rgb[1] = centre, rgb[2] = sideways;
            }
            for (int c = 0; c < 3; ++c) {
                planes[c][static_cast<std::size_t>(y) * w + x] = rgb[c];
            }
        }
    }
    return planes;
}

// Rows are drawn in pieces (single columns up to the first aligned one, vectors, single columns at the end), so
// every width from the smallest up, with rows starting on either half of 16 bytes, must give the plain sums to
// the bit, NaN included.
TEST(DebayerTest, BilinearGivesThePlainSumsAtEveryWidth) {
    const std::vector<BayerLayout> layouts = {{.RedRow = 0, .RedCol = 0, .BlueRow = 1, .BlueCol = 1},
                                              {.RedRow = 0, .RedCol = 1, .BlueRow = 1, .BlueCol = 0},
                                              {.RedRow = 1, .RedCol = 0, .BlueRow = 0, .BlueCol = 1},
                                              {.RedRow = 1, .RedCol = 1, .BlueRow = 0, .BlueCol = 0}};
    for (const int width : {2, 3, 4, 6, 9, 10, 12, 17, 18, 20, 26, 35, 36, 41}) {
        for (const int height : {2, 3, 6}) {
            std::vector<float> mosaic(static_cast<std::size_t>(width) * height);
            for (std::size_t i = 0; i < mosaic.size(); ++i) {
                mosaic[i] = i % 23 == 5 ? std::nanf("") : static_cast<float>((i * 2654435761u) % 4093) * 0.37f;
            }
            for (const BayerLayout& layout : layouts) {
                const auto planes = Debayer::Bilinear(mosaic, width, height, layout);
                const auto expected = PlainBilinear(mosaic, width, height, layout);
                for (int c = 0; c < 3; ++c) {
                    ASSERT_EQ(planes[c].size(), expected[c].size());
                    EXPECT_EQ(0, std::memcmp(planes[c].data(), expected[c].data(), planes[c].size() * sizeof(float)))
                        << width << "x" << height << " " << layout.ToString() << " plane " << c;
                }
            }
        }
    }
}

// Cells are split eight at a time with the last few of a row alone: at every width, for every layout, each plane
// holds what Cell gives cell by cell (NaN included), and the luminance made on the way is Luminance's to the bit.
TEST(DebayerTest, SuperPixelGivesEachCellsColoursAndTheLuminanceAtEveryWidth) {
    const std::vector<BayerLayout> layouts = {{.RedRow = 0, .RedCol = 0, .BlueRow = 1, .BlueCol = 1},
                                              {.RedRow = 0, .RedCol = 1, .BlueRow = 1, .BlueCol = 0},
                                              {.RedRow = 1, .RedCol = 0, .BlueRow = 0, .BlueCol = 1},
                                              {.RedRow = 1, .RedCol = 1, .BlueRow = 0, .BlueCol = 0}};
    for (const int width : {2, 3, 14, 15, 16, 17, 18, 31, 32, 33, 34, 50}) {
        constexpr int height = 5;
        std::vector<float> mosaic(static_cast<std::size_t>(width) * height);
        for (std::size_t i = 0; i < mosaic.size(); ++i) {
            mosaic[i] = i % 29 == 7 ? std::nanf("") : static_cast<float>((i * 2654435761u) % 4093) * 0.37f;
        }
        for (const BayerLayout& layout : layouts) {
            SCOPED_TRACE(std::to_string(width) + " " + layout.ToString());
            FloatBuffer luminance;
            const auto planes = Debayer::SuperPixel(mosaic, width, height, layout, luminance);
            const auto cell = Debayer::Cell::Of(layout, static_cast<std::size_t>(width));
            const std::size_t cells = static_cast<std::size_t>(width / 2) * (height / 2);
            ASSERT_EQ(planes[0].size(), cells);
            std::vector<float> red, green, blue;
            for (int a = 0; a < height / 2; ++a) {
                for (int i = 0; i < width / 2; ++i) {
                    const float* topLeft = mosaic.data() + static_cast<std::size_t>(2 * a) * width + 2 * i;
                    red.push_back(cell.RedOf(topLeft));
                    green.push_back(cell.GreenOf(topLeft));
                    blue.push_back(cell.BlueOf(topLeft));
                }
            }
            EXPECT_EQ(0, std::memcmp(planes[0].data(), red.data(), cells * sizeof(float)));
            EXPECT_EQ(0, std::memcmp(planes[1].data(), green.data(), cells * sizeof(float)));
            EXPECT_EQ(0, std::memcmp(planes[2].data(), blue.data(), cells * sizeof(float)));
            const FloatBuffer expected = Debayer::Luminance(planes);
            ASSERT_EQ(luminance.size(), cells);
            EXPECT_EQ(0, std::memcmp(luminance.data(), expected.data(), cells * sizeof(float)));
        }
    }
}

TEST(DebayerTest, BilinearDoesNotDependOnTheThreadCount) {
    std::vector<float> mosaic(1202 * 800);
    for (std::size_t i = 0; i < mosaic.size(); ++i) {
        mosaic[i] = static_cast<float>((i * 2654435761u) % 4096) * 0.37f;
    }
    const BayerLayout gbrg{.RedRow = 1, .RedCol = 0, .BlueRow = 0, .BlueCol = 1};
    std::vector<FloatBuffer> one;
    std::vector<FloatBuffer> many;
    tbb::task_arena(1).execute([&] { one = Debayer::Bilinear(mosaic, 1202, 800, gbrg); });
    tbb::task_arena(15).execute([&] { many = Debayer::Bilinear(mosaic, 1202, 800, gbrg); });
    EXPECT_EQ(one, many);
}

} // namespace
} // namespace halvorn
