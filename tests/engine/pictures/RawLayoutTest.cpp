#include "pictures/raw/RawLayout.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

// LibRaw's filter table of an RGGB sensor (red at the visible area's top-left) and its colour names.
constexpr unsigned RggbFilters = 0x94949494;
constexpr const char* Colours = "RGBG";

RawSizes Sizes(int width, int height) {
    return {.RawWidth = width + 40,
            .RawHeight = height + 20,
            .Width = width,
            .Height = height,
            .TopMargin = 10,
            .LeftMargin = 30};
}

TEST(RawLayout, KeepsTheVisibleAreaTrimmedToEvenSizes) {
    EXPECT_EQ(RawLayout::ChooseArea(Sizes(6001, 4001)), (RawArea{30, 10, 6000, 4000}));
    EXPECT_EQ(RawLayout::ChooseArea(Sizes(16, 16)), (RawArea{30, 10, 16, 16}));
    EXPECT_EQ(RawLayout::ChooseArea(Sizes(15, 100)), std::nullopt);
    EXPECT_EQ(RawLayout::ChooseArea(Sizes(100, 14)), std::nullopt);
    auto outside = Sizes(100, 100);
    outside.RawWidth = 129;
    EXPECT_EQ(RawLayout::ChooseArea(outside), std::nullopt);
}

TEST(RawLayout, PrefersAnInsetCropThatFits) {
    auto sizes = Sizes(6000, 4000);
    sizes.CropLeft = 100;
    sizes.CropTop = 51;
    sizes.CropWidth = 5001;
    sizes.CropHeight = 3001;
    EXPECT_EQ(RawLayout::ChooseArea(sizes), (RawArea{100, 51, 5000, 3000}));
    sizes.CropWidth = 6000; // 100 + 6000 runs past the raw frame's 6040 columns
    EXPECT_EQ(RawLayout::ChooseArea(sizes), (RawArea{30, 10, 6000, 4000}));
    sizes.CropWidth = 0;
    EXPECT_EQ(RawLayout::ChooseArea(sizes), (RawArea{30, 10, 6000, 4000}));
}

TEST(RawLayout, NamesThePatternOfTheBottomRowFirst) {
    const auto sizes = Sizes(100, 80);
    // Rows 10 and 11 of the raw frame read R G / G B; the bottom rows of an even-height area read G B, then R G.
    EXPECT_EQ(RawLayout::ColourAt(RggbFilters, Colours, 10, 30, 10, 30), 'R');
    EXPECT_EQ(RawLayout::ColourAt(RggbFilters, Colours, 10, 30, 11, 31), 'B');
    EXPECT_EQ(RawLayout::Pattern(RggbFilters, Colours, sizes, {30, 10, 100, 80}), "GBRG");
    // An area starting one row and one column further in shifts the cell both ways.
    EXPECT_EQ(RawLayout::Pattern(RggbFilters, Colours, sizes, {31, 11, 98, 78}), "GRBG");
    // A crop above the margin still follows the table, which repeats every two rows here.
    EXPECT_EQ(RawLayout::Pattern(RggbFilters, Colours, sizes, {30, 5, 100, 80}), "RGGB");
    // A colour index beyond the names given reads as green.
    EXPECT_EQ(RawLayout::Pattern(RggbFilters, "RG", sizes, {30, 10, 100, 80}), "GGRG");
}

} // namespace
} // namespace halvorn
