/*
 * Checks how a free-text filter name becomes a role letter or a dual-band kind, and how the answer
 * changes for a colour camera. One table drives both lookups, with the flag left out, false and
 * true. The last two tests pin the text helpers that reduce a name to lower-case letters and
 * digits and recognise bandwidths.
 */
#include "colour/FilterRole.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace halvorn {
namespace {

// In the table a role and a nonzero kind never occur together for the same camera. Broadband names
// answer alike for both cameras, while a single line such as SII has role S on a mono camera and
// kind 2 on a colour one.
struct NameCase {
    const char* Label;
    // No name at all and an empty name are separate inputs, and both must give no role and kind 0.
    std::optional<std::string> Name;
    std::optional<char> Role;       // mono camera
    int Kind = 0;                   // mono camera
    std::optional<char> ColourRole; // colour camera
    int ColourKind = 0;             // colour camera
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameCase. A failing case then prints its label and not the bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.Label;
}

class FilterRoleNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FilterRoleNames, GiveTheirRoleAndKindWithAndWithoutTheColourFlag) {
    const NameCase& c = GetParam();
    // The view points into the string held by the test parameter, which outlives this test body,
    // so nothing is copied.
    const std::optional<std::string_view> name =
        c.Name ? std::optional<std::string_view>(*c.Name) : std::nullopt;
    // Leaving the flag out must equal passing false, which is why the same expectations are
    // repeated below.
    EXPECT_EQ(FilterRole::Of(name), c.Role);
    EXPECT_EQ(FilterRole::DualBandOf(name), c.Kind);
    EXPECT_EQ(FilterRole::Of(name, false), c.Role);
    EXPECT_EQ(FilterRole::DualBandOf(name, false), c.Kind);
    EXPECT_EQ(FilterRole::Of(name, true), c.ColourRole);
    EXPECT_EQ(FilterRole::DualBandOf(name, true), c.ColourKind);
}

constexpr std::nullopt_t None = std::nullopt;

// Labels become part of the test names, where GoogleTest accepts only letters, digits and
// underscores and wants no duplicates, hence spellings such as 3p5. A bandwidth may follow a line
// name, but another word cancels the role: "Ha 7nm" gives H, "Ha wide" gives nothing. In "HaO37nm"
// the 3 belongs to O3 and 7nm is the bandwidth. A cut-off UTF-8 sequence is dropped, leaving H.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterRoleNames,
    ::testing::Values(
        NameCase{"none", None, None, 0, None, 0}, NameCase{"empty", "", None, 0, None, 0},
        NameCase{"blank", "  \t", None, 0, None, 0}, NameCase{"punctuation", "-/-", None, 0, None, 0},
        NameCase{"Ha7nm", "Ha 7nm", 'H', 0, None, 1}, NameCase{"Hdashalpha", "H-alpha", 'H', 0, None, 1},
        NameCase{"Halpha_greek", "H\xCE\xB1", 'H', 0, None, 1},
        NameCase{"Halpha_greek_capital", "H\xCE\x91", 'H', 0, None, 1},
        NameCase{"HA", "HA", 'H', 0, None, 1}, NameCase{"h", "h", 'H', 0, None, 1},
        NameCase{"Ha3p5nm", "Ha 3.5nm", 'H', 0, None, 1}, NameCase{"Ha6563a", "Ha 6563A", 'H', 0, None, 1},
        NameCase{"OIII3nm", "OIII 3nm", 'O', 0, None, 1}, NameCase{"O3", "O3", 'O', 0, None, 1},
        NameCase{"Oxygen", "Oxygen", 'O', 0, None, 1}, NameCase{"SII", "SII", 'S', 0, None, 2},
        NameCase{"S2_6p5nm", "S2 6.5nm", 'S', 0, None, 2}, NameCase{"Sulfur", "Sulfur", 'S', 0, None, 2},
        NameCase{"Sulphur", "Sulphur", 'S', 0, None, 2}, NameCase{"Lum", "Lum", 'L', 0, 'L', 0},
        NameCase{"L", "L", 'L', 0, 'L', 0}, NameCase{"Clear", "Clear", 'L', 0, 'L', 0},
        NameCase{"Luminance", "Luminance", 'L', 0, 'L', 0}, NameCase{"R", "R", 'R', 0, 'R', 0},
        NameCase{"Green", "Green", 'G', 0, 'G', 0}, NameCase{"blue", "blue", 'B', 0, 'B', 0},
        NameCase{"HaDashOIII", "Ha-OIII", None, 1, None, 1}, NameCase{"RGB", "RGB", None, 0, None, 0},
        NameCase{"BaaderR", "Baader R", None, 0, None, 0}, NameCase{"Dark", "Dark", None, 0, None, 0},
        NameCase{"HaWithWord", "Ha wide", None, 0, None, 0},
        NameCase{"LeXtreme", "Optolong L-eXtreme 7nm", None, 1, None, 1},
        NameCase{"ZwoDuoBand", "ZWO Duo-Band", None, 1, None, 1},
        NameCase{"SvbonySv220", "SVBony SV220", None, 0, None, 0},
        NameCase{"AlptDualBand", "Antlia ALP-T Dual Band", None, 0, None, 0},
        NameCase{"HO7nm", "HO 7nm", None, 1, None, 1}, NameCase{"SIIdashOIII", "SII-OIII", None, 2, None, 2},
        NameCase{"S2O3", "S2O3", None, 2, None, 2}, NameCase{"HbOIII", "Hb/OIII", None, 2, None, 2},
        NameCase{"SiiOiiiUltra", "SII OIII Ultra", None, 2, None, 2},
        NameCase{"HaOiii12nm", "Ha OIII 12nm", None, 1, None, 1},
        NameCase{"HalphaO3_7nm", "Halpha O3 7nm", None, 1, None, 1},
        NameCase{"HaO3digits", "HaO37nm", None, 1, None, 1},
        NameCase{"MakerAloneKept", "Optolong", None, 0, None, 0},
        NameCase{"BrokenUtf8", "H\xCE", 'H', 0, None, 1}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(FilterRole, CompactKeepsLettersOfLatinAndGreekAndLowersThem) {
    EXPECT_EQ(FilterRole::Compact("H-alpha 7 nm"), "halpha7nm");
    // The multiplication sign lies among the Latin-1 letters in Unicode, so a plain range test
    // would wrongly keep it.
    EXPECT_EQ(FilterRole::Compact("\xC3\x84rger \xC3\x97 2"), "\xC3\xa4rger2"); // "Ärger × 2": the sign separates
    EXPECT_EQ(FilterRole::Compact("\xCE\x91\xCE\xB2"), "\xCE\xB1\xCE\xB2");       // "Αβ"
    EXPECT_EQ(FilterRole::Compact("\xE2\x80\x94"), "");                          // an em dash
    // Upper and lower case are neighbours here, one code point apart, whereas the Latin-1 and
    // Greek letters above differ by 32.
    EXPECT_EQ(FilterRole::Compact("\xC7\x8D\xC8\x98"), "\xC7\x8E\xC8\x99");       // "ǍȘ" of Latin Extended-B
}

TEST(FilterRole, NumberTokensAreBandwidthsOrWavelengths) {
    // Digits, an optional fraction and at most one unit, nm or a. The point needs digits on both
    // sides, so "7." and ".5" fail, and "7nma" fails for its second unit.
    for (const char* token : {"7", "3.5nm", "6563a", "12nm"}) {
        EXPECT_TRUE(FilterRole::IsNumberToken(token)) << token;
    }
    for (const char* token : {"", "nm", "7.", ".5", "sv220", "7mm", "7nma"}) {
        EXPECT_FALSE(FilterRole::IsNumberToken(token)) << token;
    }
}

} // namespace
} // namespace halvorn
