#include "pictures/BayerLayout.h"

#include "support/DisplayPrinters.h"
#include "support/SyntheticFrame.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvorn {
namespace {

constexpr BayerLayout Rggb{.RedRow = 0, .RedCol = 0, .BlueRow = 1, .BlueCol = 1};
constexpr BayerLayout Bggr{.RedRow = 1, .RedCol = 1, .BlueRow = 0, .BlueCol = 0};
constexpr BayerLayout Grbg{.RedRow = 0, .RedCol = 1, .BlueRow = 1, .BlueCol = 0};
constexpr BayerLayout Gbrg{.RedRow = 1, .RedCol = 0, .BlueRow = 0, .BlueCol = 1};

struct HeaderCase {
    std::vector<std::pair<std::string, std::string>> Cards;
    std::optional<BayerLayout> Expected;
};

class BayerLayoutFromTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(BayerLayoutFromTest, ReadsThePatternAndItsTurns) {
    FitsHeader header = MakeCaseInsensitiveHeader();
    for (const auto& [keyword, value] : GetParam().Cards) {
        header[keyword] = value;
    }
    EXPECT_EQ(BayerLayout::From(header), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, BayerLayoutFromTest,
    ::testing::Values(HeaderCase{{{"BAYERPAT", "RGGB"}}, Rggb}, HeaderCase{{{"BAYERPAT", "BGGR"}}, Bggr},
                      HeaderCase{{{"BAYERPAT", "GRBG"}}, Grbg}, HeaderCase{{{"BAYERPAT", "GBRG"}}, Gbrg},
                      // Lower case inside apostrophes with a blank before the closing one.
                      HeaderCase{{{"BAYERPAT", "'rggb '"}}, Rggb}, HeaderCase{{{"bayerpat", "  grbg"}}, Grbg},
                      HeaderCase{{{"COLORTYP", "BGGR"}}, Bggr},
                      // An unusable BAYERPAT falls back to COLORTYP; neither usable gives none.
                      HeaderCase{{{"BAYERPAT", "RGB"}, {"COLORTYP", "GBRG"}}, Gbrg},
                      HeaderCase{{{"BAYERPAT", "RGGX"}, {"COLORTYP", "GRBG"}}, Grbg},
                      HeaderCase{{{"BAYERPAT", "RGBG3"}, {"COLORTYP", "RGB"}}, std::nullopt},
                      HeaderCase{{{"BAYERPAT", "GGGG"}}, std::nullopt},
                      HeaderCase{{{"BAYERPAT", "RGGR"}}, std::nullopt}, HeaderCase{{{"BAYERPAT", ""}}, std::nullopt},
                      HeaderCase{{}, std::nullopt},
                      // Bottom-up row order flips both rows: RGGB becomes GBRG.
                      HeaderCase{{{"BAYERPAT", "RGGB"}, {"ROWORDER", "BOTTOM-UP"}}, Gbrg},
                      HeaderCase{{{"BAYERPAT", "RGGB"}, {"ROWORDER", "bottom-up"}}, Gbrg},
                      HeaderCase{{{"BAYERPAT", "RGGB"}, {"ROWORDER", "TOP-DOWN"}}, Rggb},
                      // Offsets rounded half to even flip when odd.
                      HeaderCase{{{"BAYERPAT", "RGGB"}, {"XBAYROFF", "1"}}, Grbg},
                      HeaderCase{{{"BAYERPAT", "RGGB"}, {"XBAYROFF", "2"}}, Rggb},
                      HeaderCase{{{"BAYERPAT", "RGGB"}, {"XBAYROFF", "0.5"}}, Rggb},
                      HeaderCase{{{"BAYERPAT", "RGGB"}, {"XBAYROFF", " -1.0E0 "}}, Grbg},
                      HeaderCase{{{"BAYERPAT", "RGGB"}, {"XBAYROFF", "one"}}, Rggb},
                      HeaderCase{{{"BAYERPAT", "RGGB"}, {"XBAYROFF", "inf"}}, Rggb},
                      HeaderCase{{{"BAYERPAT", "RGGB"}, {"YBAYROFF", "1"}}, Gbrg},
                      HeaderCase{{{"BAYERPAT", "RGGB"}, {"YBAYROFF", "1.5"}}, Rggb},
                      HeaderCase{{{"BAYERPAT", "RGGB"}, {"XBAYROFF", "1"}, {"YBAYROFF", "1"}}, Bggr},
                      // A bottom-up order and an odd row offset undo each other.
                      HeaderCase{{{"BAYERPAT", "RGGB"}, {"ROWORDER", "BOTTOM-UP"}, {"YBAYROFF", "3"}}, Rggb}));

TEST(BayerLayoutTest, CleanRemovesBlanksAndApostrophesAndUpperCases) {
    EXPECT_EQ(BayerLayout::Clean("'rggb '"), "RGGB");
    EXPECT_EQ(BayerLayout::Clean("  ''gbrg''  "), "GBRG");
    EXPECT_EQ(BayerLayout::Clean("'"), "");
    EXPECT_EQ(BayerLayout::Clean("r'g"), "R'G");
}

TEST(BayerLayoutTest, TextFormIsTheRecordForm) {
    EXPECT_EQ(Gbrg.ToString(), "BayerLayout { RedRow = 1, RedCol = 0, BlueRow = 0, BlueCol = 1 }");
}

// A flat-field-like mosaic whose four cell positions have the given levels, with a small deterministic ripple.
std::vector<float> FlatMosaic(int width, int height, const std::array<float, 4>& levels) {
    std::vector<float> mosaic(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float ripple = static_cast<float>((x * 7 + y * 13) % 5) - 2.0f;
            mosaic[static_cast<std::size_t>(y) * width + x] = levels[(y % 2) * 2 + x % 2] + ripple;
        }
    }
    return mosaic;
}

TEST(BayerLayoutTest, GreensOnTheOtherDiagonalFlipTheRowsWithANote) {
    // Declared RGGB puts the greens at positions 1 and 2; the data have them differ by 10 % while positions 0
    // and 3 differ by 2.5 %.
    const auto mosaic = FlatMosaic(64, 64, {975, 1000, 1100, 1000});
    const auto checked = Rggb.Validate(mosaic, 64, 64);
    EXPECT_EQ(checked.Layout, Gbrg);
    EXPECT_EQ(checked.Note, "the pattern is stored the other way up from what the header says (green positions "
                            "differ by 9% as declared, 2.5% on the other diagonal): rows flipped");

    // The same data declared with the greens where they are stay as declared.
    const auto kept = Grbg.Validate(mosaic, 64, 64);
    EXPECT_EQ(kept, (BayerLayout::Validation{.Layout = Grbg, .Note = ""}));
}

TEST(BayerLayoutTest, MosaicStoredTheOtherWayUpIsDetectedOnASkyFrame) {
    // The camera's cell is GBRG, the header claims RGGB: a sky lit unevenly through the three filters shows it.
    auto frame = testing::MakeSyntheticFrame(
        {.Width = 400,
         .Height = 300,
         .SkyLevel = 1000,
         .ReadNoise = 2,
         .Bayer = testing::SyntheticBayer{.Pattern = "GBRG", .GainRed = 0.5, .GainGreen = 1, .GainBlue = 0.7}});
    const auto checked = Rggb.Validate(frame.Image.Raw, frame.Image.RawWidth, 300);
    EXPECT_EQ(checked.Layout, Gbrg);
    EXPECT_EQ(checked.Note, "the pattern is stored the other way up from what the header says (green positions "
                            "differ by 29% as declared, 0% on the other diagonal): rows flipped");
    EXPECT_EQ(Gbrg.Validate(frame.Image.Raw, frame.Image.RawWidth, 300).Layout, Gbrg);
}

TEST(BayerLayoutTest, SmallMosaicsAreNotJudged) {
    // 24 x 24 samples 36 cells per position (fewer than 50): kept; 32 x 32 samples 64 and is judged.
    const std::array<float, 4> levels{975, 1000, 1100, 1000};
    EXPECT_EQ(Rggb.Validate(FlatMosaic(24, 24, levels), 24, 24).Layout, Rggb);
    EXPECT_EQ(Rggb.Validate(FlatMosaic(32, 32, levels), 32, 32).Layout, Gbrg);
}

TEST(BayerLayoutTest, UnclearDataKeepTheDeclaredLayout) {
    // The declared greens differ, but the other diagonal differs as much.
    EXPECT_EQ(Rggb.Validate(FlatMosaic(64, 64, {1100, 1000, 1100, 1000}), 64, 64).Note, "");
    // Differences buried in noise.
    std::vector<float> noisy = FlatMosaic(64, 64, {1000, 1000, 1060, 1000});
    for (std::size_t i = 0; i < noisy.size(); ++i) {
        noisy[i] += static_cast<float>((i * 2654435761u) % 400) - 200.0f;
    }
    EXPECT_EQ(Rggb.Validate(noisy, 64, 64).Layout, Rggb);
    // NaN pixels do not break the order statistics.
    std::vector<float> holes = FlatMosaic(64, 64, {975, 1000, 1100, 1000});
    for (std::size_t i = 0; i < holes.size(); i += 9) {
        holes[i] = std::numeric_limits<float>::quiet_NaN();
    }
    EXPECT_EQ(Rggb.Validate(holes, 64, 64).Layout, Gbrg);
}

} // namespace
} // namespace halvorn
