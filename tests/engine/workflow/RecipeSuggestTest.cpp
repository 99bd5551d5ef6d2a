/*
 * Checks which recipes are offered for a target, in what order and under which titles, depending
 * on its filters and on the inputs it can provide. Each case lists filter letters and providers;
 * InputsOf turns the providers into workflow inputs, and Suggest gives the workflows whose ids are
 * compared in order. The first workflow, and no other, has to be the recommended one.
 */
#include "workflow/recipes/WorkflowRecipes.h"

#include "RecipeFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace halvorn {
namespace {

using ::testing::ElementsAreArray;
using testing::RecipeFixture;

// Which providers a target has; the colour picture and the stacks are always there.
struct Providers {
    bool Camera = false;
    bool DualBand = false;
    bool DualBandSii = false;
    bool Mosaic = false;
    // Has an effect only together with Mosaic, and a single panel still counts as no mosaic.
    int Panels = 0;
};

struct SuggestCase {
    std::string Name;
    std::string Filters;
    Providers Have;
    std::vector<std::string> Ids;
    std::vector<std::string> Titles; // checked where given
};

WorkflowInputs InputsOf(const Providers& have) {
    // Starts with all providers and takes away those the target lacks; a null provider is how
    // Suggest learns that an input is not there.
    WorkflowInputs inputs = RecipeFixture::AllInputs(have.Panels);
    if (!have.Camera) inputs.CameraStack = nullptr;
    if (!have.DualBand) inputs.DualBand = nullptr;
    if (!have.DualBandSii) inputs.DualBandSii = nullptr;
    if (!have.Mosaic) inputs.MosaicFilter = nullptr;
    return inputs;
}

class RecipeSuggest : public ::testing::TestWithParam<SuggestCase> {};

TEST_P(RecipeSuggest, OffersTheRecipesInOrderAndRecommendsTheFirst) {
    RecipeFixture fixture;
    const SuggestCase& c = GetParam();
    const std::vector<Workflow> workflows =
        WorkflowRecipes::Suggest(c.Filters, InputsOf(c.Have), "/cache", fixture.Services);
    std::vector<std::string> ids;
    std::vector<std::string> titles;
    for (const Workflow& workflow : workflows) {
        ids.push_back(workflow.Id);
        titles.push_back(workflow.Title);
        // Compares addresses, so the loop has to go by reference: a copy would never be the front
        // element.
        EXPECT_EQ(workflow.Recommended, &workflow == &workflows.front()) << workflow.Id;
    }
    EXPECT_THAT(ids, ElementsAreArray(c.Ids));
    if (!c.Titles.empty()) {
        EXPECT_THAT(titles, ElementsAreArray(c.Titles));
    }
}

// Mosaic recipes come before those for single stacks. Narrowband needs Ha: H with O gives HOO and
// S on top gives SHO in its place, but S with O gives nothing. Likewise the SII dual-band stack
// offers nothing alone, and the Ha one alone gives HOO without the RGB stars, which need the
// colour camera.
INSTANTIATE_TEST_SUITE_P(
    Targets, RecipeSuggest,
    ::testing::Values(
        SuggestCase{"Nothing", "", {}, {}, {}},
        SuggestCase{"LrgbAndHa", "LRGBH", {}, {"harbg", "plain-lrgb"}, {"LRGB + Ha", "LRGB"}},
        SuggestCase{"RgbHaOiiiSii",
                    "RGBHOS",
                    {},
                    {"harbg", "nbrgb", "plain-rgb", "plain-sho"},
                    {"RGB + Ha", "SHO (SII + Ha + OIII) + RGB stars", "RGB", "SHO (SII + Ha + OIII)"}},
        SuggestCase{"HaAndOiii", "HO", {}, {"plain-hoo"}, {"HOO (Ha + OIII)"}},
        SuggestCase{"HaAlone", "H", {}, {}, {}},
        SuggestCase{"OiiiAlone", "O", {}, {}, {}},
        SuggestCase{"SiiAndOiii", "SO", {}, {}, {}},
        SuggestCase{"LuminanceAlone", "L", {}, {}, {}},
        SuggestCase{"FourPanelMosaic",
                    "RGBH",
                    {.Mosaic = true, .Panels = 4},
                    {"mosaic-harbg", "mosaic-rgb", "harbg", "plain-rgb"},
                    {"Mosaic RGB + Ha (4 panels)", "Mosaic RGB (4 panels)", "RGB + Ha", "RGB"}},
        SuggestCase{"OnePanelIsNoMosaic", "RGBH", {.Mosaic = true, .Panels = 1}, {"harbg", "plain-rgb"}, {}},
        SuggestCase{"NarrowbandMosaic", "HOS", {.Mosaic = true, .Panels = 3}, {"mosaic-sho", "plain-sho"},
                    {"Mosaic SHO (3 panels)", "SHO (SII + Ha + OIII)"}},
        SuggestCase{"ColourCameraWithBothDualBands",
                    "",
                    {.Camera = true, .DualBand = true, .DualBandSii = true},
                    {"osc-sho-rgbstars", "osc-sho", "osc-rgb-dual", "osc-hoo-rgbstars", "osc-hoo", "osc"},
                    {"Dual-band SHO (Ha+OIII & SII+OIII) + RGB stars", "Dual-band SHO (Ha+OIII & SII+OIII)",
                     "Color camera + Dual-band (Ha + OIII)", "Dual-band HOO + RGB stars", "Dual-band HOO",
                     "Color camera"}},
        SuggestCase{"OnlyTheSiiDualBand", "", {.DualBandSii = true}, {}, {}},
        SuggestCase{"ColourCameraAlone", "", {.Camera = true}, {"osc"}, {}},
        SuggestCase{"DualBandAlone", "", {.DualBand = true}, {"osc-hoo"}, {}}),
    [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace halvorn
