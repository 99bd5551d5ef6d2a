/*
 * Pins the wording and small lookups of the workflow recipes: how an edge text is split, how role
 * letters are shown, and the id, title, summary and needs a built workflow carries. One
 * parameterized test runs over a table of TextCase rows, each holding a lambda that builds one
 * recipe from the inputs and services of a RecipeFixture, plus the texts expected of it. Texts are
 * compared word for word, so a change of wording in a recipe has to be made here as well. The last
 * two tests build a workflow themselves and read the descriptions of its steps by node id.
 */
#include "workflow/recipes/WorkflowRecipes.h"

#include "RecipeFixture.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

using testing::RecipeFixture;

// The split is at the first colon, so whatever follows it stays whole, further colons included.
TEST(RecipeTexts, EdgesSplitAtTheFirstColon) {
    EXPECT_EQ(WorkflowRecipes::EdgeOf("stars_rgb:stars"), (Edge{"stars_rgb", "stars"}));
    // Without a colon the whole text is the first part and the second falls back to "main", the
    // same key under which One files its picture.
    EXPECT_EQ(WorkflowRecipes::EdgeOf("lum"), (Edge{"lum", "main"}));
    EXPECT_EQ(WorkflowRecipes::EdgeOf("a:b:c"), (Edge{"a", "b:c"}));
}

TEST(RecipeTexts, RolesHaveTheirDisplayNames) {
    // Ha, OIII and SII are the letters whose display name differs from the letter itself. 'X'
    // stands for a letter that is no known role: it comes back unchanged instead of failing.
    const std::vector<std::pair<char, std::string>> names{{'L', "L"},  {'R', "R"},    {'G', "G"},   {'B', "B"},
                                                          {'H', "Ha"}, {'O', "OIII"}, {'S', "SII"}, {'X', "X"}};
    for (const auto& [role, name] : names) {
        EXPECT_EQ(WorkflowRecipes::RoleDisplayName(role), name) << role;
    }
}

TEST(RecipeTexts, OneIsTheMainPictureAlone) {
    const auto picture = testing::GraphParts::Picture("p", 1);
    const PictureMap one = WorkflowRecipes::One(picture);
    // The size is asserted before the lookup, so a map with extra entries fails here even when
    // "main" is right.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one.at("main"), picture);
}

// One row of the table. Build gives every recipe the same signature although the recipe functions
// take different leading arguments: the row's lambda fixes the palette, the star flag and the "/c"
// path, and leaves just the inputs and services open.
struct TextCase {
    std::string Name;
    std::function<Workflow(const WorkflowInputs&, const RecipeServices&)> Build;
    std::string Id;
    std::string Title;
    std::string Summary;
    std::string Needs;
};

// Takes its rows from the table further down. The fixture holds no state, so each row builds its
// workflow from a new RecipeFixture.
class RecipeIdentity : public ::testing::TestWithParam<TextCase> {};

TEST_P(RecipeIdentity, HasItsIdTitleSummaryAndNeeds) {
    RecipeFixture fixture;
    // Three is the panel count that the mosaic rows expect in their titles, summaries and needs,
    // as in "Mosaic SHO (3 panels)". The other rows get the same inputs, and their texts name no
    // count.
    const Workflow workflow = GetParam().Build(RecipeFixture::AllInputs(3), fixture.Services);
    EXPECT_EQ(workflow.Id, GetParam().Id);
    EXPECT_EQ(workflow.Title, GetParam().Title);
    EXPECT_EQ(workflow.Summary, GetParam().Summary);
    EXPECT_EQ(workflow.Needs, GetParam().Needs);
}

using namespace WorkflowRecipes;

// The two NarrowbandWithRgbStars rows share the id "nbrgb" for both palettes, so title, summary
// and needs are what tell them apart; the dual-band and mosaic ids carry the palette or the kind
// of blend themselves. Name becomes part of the test's name, so it must be unique in the table and
// hold nothing but letters, digits and underscores. A new row needs its texts in full, as no field
// is matched in part.
INSTANTIATE_TEST_SUITE_P(
    Recipes, RecipeIdentity,
    ::testing::Values(
        TextCase{"PlainHoo", [](const auto& i, const auto& s) { return Plain(ColourPalette::Hoo, i, "/c", s); },
                 "plain-hoo", "HOO (Ha + OIII)",
                 "The HOO (Ha + OIII) picture, its gradient removed, sharpened, denoised and ready to stretch with its "
                 "stars apart.",
                 "Ha as red, OIII as green and blue"},
        TextCase{"ColourCamera", [](const auto& i, const auto& s) { return ColourCamera(i, "/c", s); }, "osc",
                 "Color camera",
                 "The color camera's stack: gradient and green cast out, sharpened, denoised, and ready to stretch "
                 "with its stars apart.",
                 "A color camera's frames (no filter, or a broadband one)"},
        TextCase{"HaLrgb", [](const auto& i, const auto& s) { return HaRgb(ColourPalette::Lrgb, i, "/c", s); },
                 "harbg", "LRGB + Ha",
                 "Ha laid into the red of the LRGB picture, the LRGB stars kept as a separate layer for the editor.",
                 "L, R, G, B and Ha stacks"},
        TextCase{"NarrowbandSho",
                 [](const auto& i, const auto& s) { return NarrowbandWithRgbStars(ColourPalette::Sho, i, "/c", s); },
                 "nbrgb", "SHO (SII + Ha + OIII) + RGB stars",
                 "The SHO (SII + Ha + OIII) nebulosity with the stars of the RGB picture over it.",
                 "S, H, O and R, G, B stacks"},
        TextCase{"NarrowbandHoo",
                 [](const auto& i, const auto& s) { return NarrowbandWithRgbStars(ColourPalette::Hoo, i, "/c", s); },
                 "nbrgb", "HOO (Ha + OIII) + RGB stars",
                 "The HOO (Ha + OIII) nebulosity with the stars of the RGB picture over it.", "H, O and R, G, B stacks"},
        TextCase{"DualBandHooWithStars",
                 [](const auto& i, const auto& s) { return DualBandNarrowband(ColourPalette::Hoo, true, i, "/c", s); },
                 "osc-hoo-rgbstars", "Dual-band HOO + RGB stars",
                 "Ha on red and OIII on green and blue from the dual-band filter, with the color camera's stars over "
                 "it.",
                 "A color camera's Ha + OIII dual-band stack and a broadband stack"},
        TextCase{"DualBandSho",
                 [](const auto& i, const auto& s) { return DualBandNarrowband(ColourPalette::Sho, false, i, "/c", s); },
                 "osc-sho", "Dual-band SHO (Ha+OIII & SII+OIII)",
                 "The Hubble palette from a color camera: Ha and OIII from the Ha + OIII filter, SII and more OIII "
                 "from the SII + OIII filter.",
                 "A color camera's Ha + OIII and SII + OIII dual-band stacks"},
        TextCase{"OscWithDualBand", [](const auto& i, const auto& s) { return OscRgbWithDualBand(i, "/c", s); },
                 "osc-rgb-dual", "Color camera + Dual-band (Ha + OIII)",
                 "The color camera's broadband picture with the Ha and OIII emission of the dual-band filter laid "
                 "into its nebulosity, its own stars kept as a separate layer.",
                 "A color camera's broadband stack and its Ha + OIII dual-band stack"},
        TextCase{"MosaicSho", [](const auto& i, const auto& s) { return MosaicPalette(ColourPalette::Sho, i, "/c", s); },
                 "mosaic-sho", "Mosaic SHO (3 panels)",
                 "Stacks each filter across all 3 panels, stitches each filter into a seamless mono mosaic, combines "
                 "into SHO (SII + Ha + OIII), and processes with stars apart.",
                 "SII, Ha, OIII across 3 mosaic panels"},
        TextCase{"MosaicHaRgb", [](const auto& i, const auto& s) { return MosaicHaRgb(ColourPalette::Rgb, i, "/c", s); },
                 "mosaic-harbg", "Mosaic RGB + Ha (3 panels)",
                 "Stitches R, G, B and Ha across all 3 panels, blends Ha emission into the RGB mosaic, and keeps the "
                 "RGB stars as a separate layer.",
                 "R, G, B and Ha across 3 mosaic panels"}),
    [](const auto& info) { return info.param.Name; });

// A mosaic needs at least two panels to stitch, so a smaller count is raised to 2 before any text
// is written.
TEST(RecipeTexts, AMosaicOfFewerThanTwoPanelsCountsTwo) {
    RecipeFixture fixture;
    // Asks for 0 panels and expects the title to say 2.
    const Workflow workflow = MosaicPalette(ColourPalette::Rgb, RecipeFixture::AllInputs(0), "/c", fixture.Services);
    EXPECT_EQ(workflow.Title, "Mosaic RGB (2 panels)");
    // The step's text must show the raised count too: "all 2 panels", not "all 0 panels". The node
    // id ends in the small letter of the filter, while the text names it as G.
    EXPECT_EQ(workflow.Node("stitch_g").Description,
              "Automatically stacks every panel's G frames (when not stacked yet) and stitches all 2 panels onto the "
              "shared celestial mosaic canvas with background equalization and feather blending. Any per-panel "
              "fine-tuning you apply is remembered here.");
}

TEST(RecipeTexts, StarStretchAndGradientDescriptionsCarryTheRecipesWords) {
    RecipeFixture fixture;
    // This recipe's step texts hold no panel count, so 0 serves as well as any other number.
    const Workflow workflow = ColourCamera(RecipeFixture::AllInputs(0), "/c", fixture.Services);
    // Compared in full, since the whole description is expected to be the recipe's own wording.
    EXPECT_EQ(workflow.Node("stretch_stars").Description,
              "Stretches and saturates the picture's own stars separately from the background nebulosity, and "
              "softens saturated star cores so they do not show orange, yellow or reddish rings, and can take the "
              "magenta out of star halos. Pause here to tune the stars against a live preview over the background.");
    // Only the tail is compared: the part about colour and the step being off until switched on. A
    // change to the opening words of the gradient description does not fail this test.
    EXPECT_TRUE(workflow.Node("grad").Description.ends_with(
        "so this also evens out the sky's color. Off until you switch it on: not every sky has a gradient, and it "
        "can eat into the nebulosity. When on, it pauses here with a before and after: go on to accept it, or switch "
        "the step off."));
}

} // namespace
} // namespace halvorn
