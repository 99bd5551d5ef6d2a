#include "process/tools/ToolRouting.h"

#include "process/tools/OutsideTools.h"
#include "process/tools/StarNetAstro.h"
#include "support/FakeProgram.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace halvorn {
namespace {

using halvorn::testing::TempDir;
using halvorn::testing::WriteFakeProgram;

// What is installed and chosen in one routing case, and what the routing must answer for one id.
struct RoutingCase {
    const char* Name;
    bool RcAstro;
    // No value means the listing was not read yet and leaves the stored pointer null. An empty
    // list is stored as such, and the table expects both to trust an installed RC-Astro.
    std::optional<std::vector<RcTool>> Listing;
    bool StarNet;
    bool DeepSnr;
    ToolChoice StarRemoval;
    ToolChoice NoiseReduction;
    const char* Id;
    const char* RoutedTo; // the stand-in's name, or null for RC-Astro
    bool CanRun;
    const char* Shown;
};

// Builds the state of one row from fake programs. The roots are empty, so a program counts as
// installed just when the row says so.
class ToolRoutingTable : public ::testing::TestWithParam<RoutingCase> {
protected:
    ToolRoutingTable() : m_tools({.Home = {}, .SystemFolders = {}, .RcAstroFolders = {}, .PathVariable = {}}) {
        const RoutingCase& row = GetParam();
        if (row.RcAstro) {
            m_tools.SetRcAstroCustomPath(WriteFakeProgram(m_folder / "rc-astro", "exit 0").string());
        }
        if (row.StarNet) {
            // Hands over the folder, not the file, so the table also covers a program chosen by
            // its folder.
            m_tools.SetStarNetCustomPath(WriteFakeProgram(m_folder / "sn" / "starnet2", "exit 0").parent_path().string());
        }
        if (row.DeepSnr) {
            m_tools.SetDeepSnrCustomPath(WriteFakeProgram(m_folder / "deepsnr", "exit 0").string());
        }
        if (row.Listing) {
            m_tools.SetRcTools(std::make_shared<const std::vector<RcTool>>(*row.Listing));
        }
        m_tools.SetStarRemovalChoice(row.StarRemoval);
        m_tools.SetNoiseReductionChoice(row.NoiseReduction);
    }

    TempDir m_folder;
    OutsideTools m_tools;
};

TEST_P(ToolRoutingTable, RoutesNamesAndTellsWhetherItCanRun) {
    const RoutingCase& row = GetParam();
    const StarNetAstro* routed = ToolRouting::Route(row.Id, m_tools);
    if (row.RoutedTo == nullptr) {
        EXPECT_EQ(routed, nullptr);
    } else {
        // Stops the test here, since the next line follows the pointer.
        ASSERT_NE(routed, nullptr);
        EXPECT_EQ(routed->Name(), row.RoutedTo);
    }
    EXPECT_EQ(ToolRouting::CanRun(row.Id, m_tools), row.CanRun);
    EXPECT_EQ(ToolRouting::NameOf(row.Id, m_tools), row.Shown);
}

// Leaves out star removal on purpose: sxt is the tool an installed RC-Astro does not have in the
// rows for unlisted tools.
const std::vector<RcTool> SharpenAndDenoise{{"bxt", "BlurXTerminator"}, {"nxt", "NoiseXTerminator"}};
constexpr ToolChoice Auto = ToolChoice::Auto;

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolRoutingTable,
    ::testing::Values(
        RoutingCase{"UnreadListingTrustsRcAstroForStars", true, std::nullopt, true, true, Auto, Auto, "sxt", nullptr,
                    true, "StarXTerminator"},
        RoutingCase{"EmptyListingTrustsRcAstroForNoise", true, std::vector<RcTool>{}, true, true, Auto, Auto, "nxt",
                    nullptr, true, "NoiseXTerminator"},
        RoutingCase{"UnreadListingTrustsRcAstroForAnyId", true, std::nullopt, false, false, Auto, Auto, "xyz", nullptr,
                    true, "xyz"},
        RoutingCase{"UnlistedToolGoesToTheStandIn", true, SharpenAndDenoise, true, false, Auto, Auto, "sxt",
                    "StarNet2", true, "StarNet2"},
        RoutingCase{"UnlistedToolWithoutStandInStays", true, SharpenAndDenoise, false, false, Auto, Auto, "sxt",
                    nullptr, false, "StarXTerminator"},
        RoutingCase{"ChosenStandInEvenWhenMissing", false, std::nullopt, false, false, Auto, ToolChoice::StarNetAstro,
                    "nxt", "DeepSNR", false, "DeepSNR"},
        RoutingCase{"ChosenRcAstroEvenWhenMissing", false, std::nullopt, true, false, ToolChoice::RcAstro, Auto, "sxt",
                    nullptr, false, "StarXTerminator"},
        RoutingCase{"NoRcAstroFindsTheStandIn", false, std::nullopt, false, true, Auto, Auto, "nxt", "DeepSNR", true,
                    "DeepSNR"},
        RoutingCase{"SharpeningIsNeverRouted", false, std::nullopt, true, true, ToolChoice::StarNetAstro,
                    ToolChoice::StarNetAstro, "bxt", nullptr, false, "BlurXTerminator"},
        RoutingCase{"OtherIdsFollowTheListing", true, SharpenAndDenoise, true, true, Auto, Auto, "xyz", nullptr, false,
                    "xyz"},
        RoutingCase{"IdsCompareExactly", true, SharpenAndDenoise, true, true, Auto, Auto, "SXT", nullptr, false,
                    "SXT"}),
    [](const auto& info) { return info.param.Name; });

TEST(ToolRouting, StandInsAndMessagesDoNotLookAtTheComputer) {
    EXPECT_EQ(ToolRouting::StandIn("sxt"), &StarNetAstro::StarNet());
    EXPECT_EQ(ToolRouting::StandIn("nxt"), &StarNetAstro::DeepSnr());
    EXPECT_EQ(ToolRouting::StandIn("bxt"), nullptr);
    EXPECT_EQ(ToolRouting::Missing("bxt"), "Sharpening needs RC-Astro's BlurXTerminator.");
    EXPECT_EQ(ToolRouting::Missing("nxt"),
              "Noise reduction needs NoiseXTerminator (RC-Astro) or DeepSNR; choose it in Settings.");
    EXPECT_EQ(ToolRouting::Missing("sxt"),
              "Star removal needs StarXTerminator (RC-Astro) or StarNet2; choose it in Settings.");
    // An unknown id has no message; a caller gets empty text, not an error.
    EXPECT_EQ(ToolRouting::Missing("xyz"), "");
}

TEST(ToolRouting, ChoicesReadAndWriteTheirSettingsTexts) {
    EXPECT_EQ(ToolChoiceFromText("rcastro"), ToolChoice::RcAstro);
    EXPECT_EQ(ToolChoiceFromText("starnetastro"), ToolChoice::StarNetAstro);
    // The match is exact, case included. Text that is not recognised reads as Auto, so a damaged
    // setting falls back to the automatic choice.
    EXPECT_EQ(ToolChoiceFromText("RcAstro"), ToolChoice::Auto);
    EXPECT_EQ(ToolChoiceFromText(""), ToolChoice::Auto);
    EXPECT_EQ(ToolChoiceText(ToolChoice::Auto), "auto");
    EXPECT_EQ(ToolChoiceText(ToolChoice::StarNetAstro), "starnetastro");
}

struct StrengthCase {
    const char* Name;
    std::vector<std::string> Arguments;
    double Strength;
};

class ToolRoutingStrength : public ::testing::TestWithParam<StrengthCase> {};

TEST_P(ToolRoutingStrength, ReadsTheFirstStrengthThatParses) {
    EXPECT_DOUBLE_EQ(ToolRouting::StrengthOf(GetParam().Arguments), GetParam().Strength);
}

// The list is read from the front, so --dhf 0.75 wins over the --dlf after it. A value that does
// not parse is skipped and the search goes on: after x, the second --dn gives 0.5. The whole value
// must be a number, so 0,6 is refused instead of being read as 0, while blanks around it, a plus
// sign and an exponent are fine. With nothing usable, or just a colour strength, the answer is
// 0.9.
INSTANTIATE_TEST_SUITE_P(
    Lists, ToolRoutingStrength,
    ::testing::Values(StrengthCase{"Overall", {"--dn", "0.6", "--it", "3"}, 0.6},
                      StrengthCase{"HighFrequency", {"--dhf", "0.75", "--dlf", "0.4"}, 0.75},
                      StrengthCase{"Intensity", {"--di", " +2.5e-1 "}, 0.25},
                      StrengthCase{"BothSeparations", {"--dihf", "0.35"}, 0.35},
                      StrengthCase{"OptionWithoutValue", {"--dn"}, 0.9}, StrengthCase{"Empty", {}, 0.9},
                      StrengthCase{"SkipsWhatDoesNotRead", {"--dn", "x", "--dn", "0.5"}, 0.5},
                      StrengthCase{"ColourOnly", {"--dc", "0.3"}, 0.9},
                      StrengthCase{"DecimalComma", {"--dn", "0,6"}, 0.9}),
    [](const auto& info) { return info.param.Name; });

// Follows the listing through its three states: not read, read without a result, and read with one
// tool.
TEST(ToolRouting, RefreshReadsTheListingOrStoresAnEmptyOne) {
    const TempDir folder;
    OutsideTools tools({.Home = {}, .SystemFolders = {}, .RcAstroFolders = {}, .PathVariable = {}});
    EXPECT_EQ(tools.RcTools(), nullptr);
    ToolRouting::Refresh(tools, {});
    // With no program to ask, an empty list is stored. It differs from null, so the listing counts
    // as read.
    ASSERT_NE(tools.RcTools(), nullptr);
    EXPECT_TRUE(tools.RcTools()->empty());
    tools.SetRcAstroCustomPath(
        WriteFakeProgram(folder / "rc-astro", "echo '{\"products\":[{\"key\":\"bxt\",\"displayName\":\"B\"}]}'").string());
    ToolRouting::Refresh(tools, {});
    // The product's key becomes the id and its displayName the name; the new list replaces the
    // empty one.
    EXPECT_EQ(*tools.RcTools(), (std::vector<RcTool>{{"bxt", "B"}}));
    // Now that the list has an entry it is taken at its word: a tool missing from it is not there.
    EXPECT_FALSE(ToolRouting::RcHas("sxt", tools));
    EXPECT_TRUE(ToolRouting::RcHas("bxt", tools));
}

} // namespace
} // namespace halvorn
