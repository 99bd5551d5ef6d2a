/*
 * Checks the two colour corrections of a combined picture: gains worked out from the stars, and
 * removal of a colour cast from the dark sky. The gain tests build three planes with known star
 * colours and compare the note and whether gains came back. The sky tests fill planes and a mask
 * by hand, let the correction change red and blue in place, and look at the differences to green.
 * Cell sizes and counts are chosen to sit on either side of the limits.
 */
#include "colour/StarBalance.h"

#include "support/ColourField.h"
#include "common/NumberCulture.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

using testing::ColourField;

struct BalanceCase {
    const char* Label;
    double RedColour;  // star light in red against green
    double BlueColour; // in blue
    int StarCount;
    bool Gained;
    const char* Note;
};

class StarBalanceRoads : public ::testing::TestWithParam<BalanceCase> {};

TEST_P(StarBalanceRoads, GainsAndNotesFollowTheStars) {
    const BalanceCase& c = GetParam();
    const ColourField field{.StarCount = c.StarCount};
    // The sky is 0 and the gain is the same in the three planes, so the star colour is the one
    // planned difference between them.
    const std::vector<float> red = field.Plane(0, 1, 0.5, c.RedColour, 1);
    const std::vector<float> green = field.Plane(0, 1, 0.5, 1, 2);
    const std::vector<float> blue = field.Plane(0, 1, 0.5, c.BlueColour, 3);
    const StarBalance balance(nullptr, NumberCulture::Invariant());
    // Neither a plate solution nor options are given, so the gains can come from the stars alone.
    const StarBalance::Gains gains = balance.BalanceGains(red, green, blue, field.Width, field.Height,
                                                          field.Stars(), std::nullopt, std::nullopt, {});
    EXPECT_EQ(gains.Note, c.Note);
    EXPECT_EQ(gains.Values.has_value(), c.Gained);
}

// A gain is the inverse of the star colour: red at 0.5 needs 2. The three are then divided by
// their luma, so in the refused row 4 and 0.4 over 1.5945 give the 2.51 and 0.25 of the note. A
// refusal leaves Values empty and puts the reason in the note.
INSTANTIATE_TEST_SUITE_P(
    Table, StarBalanceRoads,
    ::testing::Values(
        // Gains (2, 1, 0.5) have luma 1.1765: about (1.70, 0.85, 0.42), a spread of 4.
        BalanceCase{"SpreadFourAccepted", 0.5, 2, 60, true, "star balance R \u00d71.70 G \u00d70.85 B \u00d70.42"},
        // Gains (4, 1, 0.4): a spread of 10.
        BalanceCase{"SpreadTenRefused", 0.25, 2.5, 60, false,
                    "no star balance (gains too large: R \u00d72.51, B \u00d70.25)"},
        BalanceCase{"NoStars", 1, 1, 0, false, "no star balance (no stars)"},
        BalanceCase{"TooFewStars", 1.2, 0.8, 5, false, "no star balance (too few stars)"}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(StarBalance, APlateWithoutWcsTakesTheStarRoad) {
    const ColourField field;
    const std::vector<float> red = field.Plane(0, 1, 0.5, 0.5, 1);
    const std::vector<float> green = field.Plane(0, 1, 0.5, 1, 2);
    const StarBalance balance(nullptr, NumberCulture::Invariant());
    // A default plate has no WCS, so it must not block the balance from the stars. Green stands in
    // for blue because only the start of the note matters, and a refusal would begin with "no".
    const StarBalance::Gains gains = balance.BalanceGains(red, green, green, field.Width, field.Height,
                                                          field.Stars(), PlateSolution{}, SpccOptions{}, {});
    EXPECT_TRUE(gains.Note.starts_with("star balance ")) << gains.Note;
}

struct TiltCase {
    const char* Label;
    int Width;
    int Height;
    int ValidRows;    // rows with data from the bottom; the rest masked out
    int ValidColumns; // columns with data from the left
    bool Neutralised;
};

class SkyTilt : public ::testing::TestWithParam<TiltCase> {};

TEST_P(SkyTilt, TakesTheDarkSkysColourCastOutOfRedAndBlue) {
    const TiltCase& c = GetParam();
    const std::size_t pixels = static_cast<std::size_t>(c.Width) * c.Height;
    std::vector<float> red(pixels, 0);
    std::vector<float> green(pixels, 0);
    std::vector<float> blue(pixels, 0);
    std::vector<std::uint8_t> mask(pixels, 0);
    // Valid rows start at index 0, so pixel 0 has data in each case. The other pixels keep 0 in
    // the planes and in the mask.
    for (std::size_t i = 0; i < static_cast<std::size_t>(c.ValidRows) * c.Width; ++i) {
        if (static_cast<int>(i % c.Width) >= c.ValidColumns) {
            continue;
        }
        // Runs from 0 to 1.2 and is the same in the three channels, so red stays 3 above green and
        // blue 2 below it at each valid pixel.
        const float wobble = static_cast<float>((i * 7919) % 13) * 0.1F;
        green[i] = 10 + wobble;
        red[i] = 13 + wobble;
        blue[i] = 8 + wobble;
        mask[i] = 1;
    }
    StarBalance::NeutralizeDifferentialSkyTilt(red, green, blue, mask, c.Width, c.Height);
    // Without enough usable sky the planes must come back with the cast they had.
    EXPECT_NEAR(red[0] - green[0], c.Neutralised ? 0 : 3, 1e-4);
    EXPECT_NEAR(blue[0] - green[0], c.Neutralised ? 0 : -2, 1e-4);
    if (c.ValidRows < c.Height) {
        EXPECT_EQ(red[pixels - 1], 0) << "pixels outside the mask keep 0";
    }
}

// Ten valid rows are one row of cells, so 80 columns give eight cells and 70 give seven, one too
// few. The narrow case has data everywhere and is refused all the same.
INSTANTIATE_TEST_SUITE_P(Table, SkyTilt,
                         // Cells of 240 x 120 pixels are 10 x 10 (24 columns, 12 rows).
                         ::testing::Values(TiltCase{"Whole", 240, 120, 120, 240, true},
                                           TiltCase{"TooNarrow", 63, 400, 400, 63, false},
                                           TiltCase{"EightCells", 240, 120, 10, 80, true},
                                           TiltCase{"SevenCells", 240, 120, 10, 70, false}),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST(SkyTilt, FromTwentyFourValidCellsTheDarkestIsSkipped) {
    // 240 x 120 pixels: cells of 10 x 10. Thirty cells have data: the darkest with a red cast of -50, the next six
    // with +3, +3, +3, +4, +4, +4 and the rest, much brighter, with +20.
    const int width = 240;
    const int height = 120;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    std::vector<float> red(pixels, 0);
    std::vector<float> green(pixels, 0);
    std::vector<float> blue(pixels, 0);
    std::vector<std::uint8_t> mask(pixels, 0);
    // Cells are numbered row by row, 24 to a row: pixel 15 lies in cell 1.
    const auto cellOf = [&](std::size_t i) { return static_cast<int>((i / width) / 10 * 24 + (i % width) / 10); };
    for (std::size_t i = 0; i < pixels; ++i) {
        const int cell = cellOf(i);
        // Thirty cells are the whole first row of 24 and six of the second, above the 24 from
        // which the darkest is left out.
        if (cell >= 30) {
            continue;
        }
        // Cells 1 to 6 get levels 2 to 7, so their order by brightness has no ties.
        const float level = cell == 0 ? 1.0F : cell <= 6 ? static_cast<float>(1 + cell) : 100.0F;
        // The cast of -50 would show at once if the darkest cell decided the result, and the 20 if
        // the bright cells did.
        const float cast = cell == 0 ? -50.0F : cell <= 3 ? 3.0F : cell <= 6 ? 4.0F : 20.0F;
        green[i] = level;
        blue[i] = level;
        red[i] = level + cast;
        mask[i] = 1;
    }
    StarBalance::NeutralizeDifferentialSkyTilt(red, green, blue, mask, width, height);
    // The six cells after the darkest give the upper median +4; with the darkest among them it would be +3.
    const std::size_t inCellOne = 15;
    // Cell 1 had a cast of 3 and the common cast of 4 is taken off, leaving -1: one value is
    // removed from the whole sky, not each cell's own.
    EXPECT_NEAR(red[inCellOne] - green[inCellOne], 3 - 4, 1e-4);
}

} // namespace
} // namespace halvorn
