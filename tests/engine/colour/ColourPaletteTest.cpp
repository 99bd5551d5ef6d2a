/*
 * Checks which palettes a set of channel letters can fill, and the fixed facts kept for a palette:
 * its roles, texts, anchor role, mixing entries and key.
 */
#include "colour/ColourPalette.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

struct AvailableCase {
    const char* Label;
    const char* Roles;
    std::vector<ColourPalette> Expected;
};

class PaletteAvailability : public ::testing::TestWithParam<AvailableCase> {};

// The result is compared as an ordered list, so a palette offered in the wrong place fails just as
// a missing one does.
TEST_P(PaletteAvailability, ListsCompletePalettesInOfferOrder) {
    EXPECT_EQ(Palettes::Available(GetParam().Roles), GetParam().Expected);
}

// Input order and repeats do not matter: "GGBR" still completes RGB. A palette needs all its
// roles, so Ha alone offers nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, PaletteAvailability,
    ::testing::Values(AvailableCase{"Rgb", "RGB", {ColourPalette::Rgb}},
                      AvailableCase{"Lrgb", "LRGB", {ColourPalette::Lrgb, ColourPalette::Rgb}},
                      AvailableCase{"Sho", "SHO", {ColourPalette::Sho, ColourPalette::Hoo}},
                      AvailableCase{"HoAndRgb", "HORGB", {ColourPalette::Rgb, ColourPalette::Hoo}},
                      AvailableCase{"HaAlone", "H", {}}, AvailableCase{"Repeated", "GGBR", {ColourPalette::Rgb}},
                      AvailableCase{"Nothing", "", {}}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(Palettes, NameTheirRolesAnchorsAndMixes) {
    EXPECT_EQ(Palettes::Roles(ColourPalette::Lrgb), "LRGB");
    EXPECT_EQ(Palettes::Name(ColourPalette::Hoo), "HOO (Ha + OIII)");
    EXPECT_EQ(Palettes::Describe(ColourPalette::Sho), "SII as red, Ha as green, OIII as blue");
    EXPECT_EQ(Palettes::AnchorRole(ColourPalette::Rgb), 'G');
    EXPECT_EQ(Palettes::AnchorRole(ColourPalette::Lrgb), 'L');
    EXPECT_EQ(Palettes::AnchorRole(ColourPalette::Sho), 'H');
    const auto hoo = Palettes::Mixing(ColourPalette::Hoo);
    ASSERT_EQ(hoo.size(), 2U);
    // The extra parentheses keep the macro from treating the commas inside the braces as argument
    // separators.
    EXPECT_EQ(hoo[1], (MixingEntry{'O', 0, 1, 1}));
    // LRGB has four roles but three mixing entries, so code must not assume one entry per role.
    EXPECT_EQ(Palettes::Mixing(ColourPalette::Lrgb).size(), 3U);
    EXPECT_EQ(Palettes::FromKey("SHO"), ColourPalette::Sho);
    EXPECT_EQ(Palettes::FromKey("hos"), std::nullopt);
}

} // namespace
} // namespace halvorn
