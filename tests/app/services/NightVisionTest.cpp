/*
 * Checks the night vision mode, which turns colours into shades of red according to their
 * brightness, and the classes that take their colours from it. Single colours go through Map and
 * whole bitmaps through MapBgra; Palette and FilterColours are built on a NightVision and give day
 * or night colours depending on its mode. Most tests are tables of cases, with expected colours
 * written as hex text.
 */
#include "services/NightVision.h"

#include "services/FilterColours.h"
#include "services/Palette.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorn::app {
namespace {

struct MapCase {
    const char* Name;
    const char* From;
    const char* Night; // with night vision on
};

class NightVisionMap : public ::testing::TestWithParam<MapCase> {};

// Each colour is checked with the mode on, with it off, where it must come out unchanged, and
// mapped twice.
TEST_P(NightVisionMap, MapsToTheRedOfItsLuma) {
    const QColor from = NightVision::Parse(GetParam().From);
    ASSERT_TRUE(from.isValid());
    EXPECT_EQ(NightVision::Text(NightVision(true).Map(from)).toStdString(), GetParam().Night);
    EXPECT_EQ(NightVision::Text(NightVision(false).Map(from)).toStdString(), NightVision::Text(from).toStdString());
    const QColor mapped = NightVision(true).Map(from);
    // This works because pure reds pass through Map unchanged. White becomes #D10000, and mapping
    // that again must not darken it further.
    EXPECT_EQ(NightVision(true).Map(mapped), mapped) << "a mapped colour maps to itself";
}

// With eight digits the first two are the alpha, which is kept: #800000FF, a translucent blue,
// becomes #801A0000.
INSTANTIATE_TEST_SUITE_P(Table, NightVisionMap,
                         ::testing::Values(MapCase{"White", "#FFFFFF", "#D10000"},
                                           MapCase{"Grey", "#808080", "#780000"},
                                           MapCase{"Accent", "#7C5CBF", "#680000"},
                                           MapCase{"Black", "#000000", "#000000"},
                                           MapCase{"PureRedPasses", "#FF0000", "#FF0000"},
                                           MapCase{"AlphaKept", "#800000FF", "#801A0000"},
                                           MapCase{"TranslucentWhite", "#80FFFFFF", "#80D10000"},
                                           MapCase{"TransparentBlack", "#00000000", "#00000000"},
                                           MapCase{"LowerCaseHex", "#7c5cbf", "#680000"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Parse is stricter than QColor, which also takes short forms such as #FFF. "#+FFFFF" and
// "#0xFFFF" have the right length, but a sign or a prefix that a number reader might accept is not
// a hex digit.
TEST(NightVision, ParsesOnlyHashColoursOfSixOrEightDigits) {
    for (const char* bad : {"", "#", "FFFFFF", "#FFF", "#GGGGGG", "#+FFFFF", "#FFFFFFF", "#0xFFFF"}) {
        EXPECT_FALSE(NightVision::Parse(bad).isValid()) << bad;
    }
}

struct PixelCase {
    const char* Name;
    std::vector<std::uint8_t> In;
    std::vector<std::uint8_t> Out;
};

class NightVisionBgra : public ::testing::TestWithParam<PixelCase> {};

// With the mode on, the result is a new buffer of the same size and the input stays as it was.
// With it off, the comparison is between shared pointers, so the same buffer must come back, not
// an equal copy.
TEST_P(NightVisionBgra, MapsEveryWholePixelByItsLuma) {
    const auto in = std::make_shared<const std::vector<std::uint8_t>>(GetParam().In);
    const auto out = NightVision(true).MapBgra(in);
    EXPECT_EQ(*out, GetParam().Out);
    EXPECT_EQ(*in, GetParam().In) << "the input is not changed";
    EXPECT_EQ(NightVision(false).MapBgra(in), in) << "off: the very same buffer";
}

// Bytes are in the order blue, green, red, alpha. Unlike Map, the bitmap path does not let pure
// red through: 255 becomes 61, with the alpha of 200 kept. Pure blue gives 26, the same 1A as in
// the colour table. Two bytes left over after the last whole pixel come out as zero.
INSTANTIATE_TEST_SUITE_P(
    Table, NightVisionBgra,
    ::testing::Values(PixelCase{"White", {255, 255, 255, 255}, {0, 0, 209, 255}},
                      PixelCase{"PureRedIsRemapped", {0, 0, 255, 200}, {0, 0, 61, 200}},
                      PixelCase{"PureGreen", {0, 255, 0, 255}, {0, 0, 160, 255}},
                      PixelCase{"PureBlue", {255, 0, 0, 7}, {0, 0, 26, 7}},
                      PixelCase{"PartialPixelLeftZero", {255, 255, 255, 255, 9, 9}, {0, 0, 209, 255, 0, 0}},
                      PixelCase{"Empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(NightVision, TheBitmapMapAgreesWithTheColourMapForEveryGrey) {
    // The bitmap path takes a table shortcut; greys cross every step of the red scale.
    const NightVision night(true);
    std::vector<std::uint8_t> greys;
    for (int v = 0; v < 256; ++v) {
        greys.insert(greys.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v),
                                   static_cast<std::uint8_t>(v), 255});
    }
    const auto out = night.MapBgra(std::make_shared<const std::vector<std::uint8_t>>(greys));
    for (int v = 1; v < 256; ++v) {
        // Byte 4 * v + 2 is the red of pixel v. For v = 128 that is byte 514, which must be 120,
        // the 78 in the #780000 expected for #808080.
        EXPECT_EQ((*out)[static_cast<std::size_t>(4 * v + 2)], night.Map(QColor(v, v, v)).red()) << v;
    }
}

// The same calls give day or night colours depending on the NightVision they start from: Good is
// #3FB950 by day and #8A0000 by night.
TEST(NightVision, BrushesAndPaletteFollowTheMode) {
    const NightVision day(false);
    const NightVision night(true);
    EXPECT_EQ(NightVision::Text(day.White().color()), "#FFFFFF");
    EXPECT_EQ(NightVision::Text(day.Gray().color()), "#808080");
    EXPECT_EQ(NightVision::Text(night.White().color()), "#D10000");
    EXPECT_EQ(NightVision::Text(night.Gray().color()), "#780000");

    const Palette palette(night);
    EXPECT_EQ(NightVision::Text(palette.Good()), "#8A0000");
    EXPECT_EQ(NightVision::Text(palette.Warn()), "#9F0000");
    EXPECT_EQ(NightVision::Text(palette.Bad()), "#6F0000");
    EXPECT_EQ(NightVision::Text(palette.Info()), "#7E0000");
    EXPECT_EQ(palette.GoodBrush().color(), palette.Good());
    // Soft keeps the colour and sets the alpha, so 0x40 shows up as the first two digits of the
    // text.
    EXPECT_EQ(NightVision::Text(palette.Soft(palette.Bad(), 0x40).color()), "#406F0000");
    EXPECT_EQ(NightVision::Text(Palette(day).Good()), "#3FB950");
}

struct FilterCase {
    const char* Name;
    const char* Filter;
    const char* Colour; // empty: none
    const char* NightColour;
    int Rank;
};

class FilterColoursTable : public ::testing::TestWithParam<FilterCase> {};

// A filter without a colour must agree in all its answers: Of gives nothing, Has is false and
// Brush is transparent. The rank does not depend on the mode, so one value serves both rounds.
TEST_P(FilterColoursTable, GivesColourAndRank) {
    const auto& c = GetParam();
    for (const bool nightOn : {false, true}) {
        const NightVision night(nightOn);
        const FilterColours filters(night);
        const auto colour = filters.Of(c.Filter);
        const std::string expected = nightOn ? c.NightColour : c.Colour;
        EXPECT_EQ(colour ? NightVision::Text(*colour).toStdString() : "", expected);
        EXPECT_EQ(filters.Has(c.Filter), !expected.empty());
        EXPECT_EQ(filters.Rank(c.Filter), c.Rank);
        EXPECT_EQ(filters.Brush(c.Filter).color(), colour ? *colour : QColor(Qt::transparent));
    }
}

// Names are matched by their parts in any letter case: "H-alpha 7nm" counts as Ha, and "L-Pro"
// gets the colour and rank of Clear. A blank or a hyphen separates parts, a tab does not. Ranks
// run from clear through red, green and blue to Ha, OIII and S2; a name that is not recognised
// gets 8, and an empty or blank one 9, after all the others.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterColoursTable,
    ::testing::Values(FilterCase{"Ha", "Ha", "#C2264A", "#4E0000", 4},
                      FilterCase{"HAlphaByItsSecondToken", "H-alpha 7nm", "#C2264A", "#4E0000", 4},
                      FilterCase{"Oiii", "OIII 6.5nm", "#1FB5C9", "#890000", 5},
                      FilterCase{"S2", "S2", "#E8903A", "#8D0000", 6},
                      FilterCase{"RedUpperCase", "RED", "#E5484D", "#670000", 1},
                      FilterCase{"Clear", "Clear", "#E6EDF3", "#C50000", 0},
                      FilterCase{"LPro", "L-Pro", "#E6EDF3", "#C50000", 0},
                      FilterCase{"Green", "green", "#6CD94F", "#A10000", 2},
                      FilterCase{"Blue", "Blue", "#4C8DFF", "#7E0000", 3},
                      FilterCase{"NarrowExtreme", "Narrow Extreme", "", "", 8},
                      FilterCase{"DualBand", "Dual Band", "", "", 8},
                      FilterCase{"Triband", "Triband", "", "", 8},
                      FilterCase{"UvIrCut", "UV/IR Cut", "", "", 8},
                      FilterCase{"TabDoesNotSplit", "R\tX", "", "", 8},
                      FilterCase{"Empty", "", "", "", 9},
                      FilterCase{"Blank", "   ", "", "", 9}),
    [](const auto& info) { return std::string(info.param.Name); });

// Different spellings of one filter have to give equal brushes, while an unknown name gives a
// fully transparent one.
TEST(FilterColours, NamesOfOneFilterShareOneBrush) {
    const NightVision night(false);
    const FilterColours filters(night);
    EXPECT_EQ(filters.Brush("R 36mm"), filters.Brush("Red"));
    EXPECT_EQ(filters.Brush("Foo").color().alpha(), 0);
}

} // namespace
} // namespace halvorn::app
