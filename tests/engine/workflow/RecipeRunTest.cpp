/*
 * Runs a whole narrowband recipe with its RGB star branch switched off and checks how the gap
 * travels through the graph. ColourPictures supplies synthetic inputs, the recipe factory turns
 * them into a workflow, and the test disables one node, runs up to "result" and reads states,
 * outputs and notes. A node has to be changed before RunAsync is called.
 */
#include "workflow/recipes/WorkflowRecipes.h"

#include "RecipeFixture.h"
#include "support/ColourField.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace halvorn {
namespace {

using testing::ColourField;
using testing::RecipeFixture;

// Colour pictures of one star field for every palette, and nothing else.
WorkflowInputs ColourPictures() {
    WorkflowInputs inputs = RecipeFixture::AllInputs(0);
    inputs.ColourPicture = [](const ColourInputOptions& options, const StatusReceiver&, std::stop_token) {
        const ColourField field;
        WorkPicture::PlaneList planes;
        for (unsigned i = 0; i < 3; ++i) {
            // The fourth argument runs 0.9, 1.0, 1.1 and the last one 21, 22, 23, so no two planes
            // are drawn with the same values.
            planes.push_back(field.Plane(100, 1, 2, 0.9 + 0.1 * i, 21 + i));
        }
        return WorkPicture::Of(Palettes::Name(options.Palette) + " picture", std::move(planes), field.Width,
                               field.Height, false);
    };
    return inputs;
}

TEST(RecipeRun, WithoutTheRgbStarsTheNarrowbandResultHasOnlyItsSky) {
    RecipeFixture fixture;
    const testing::TempDir folder;
    Workflow workflow =
        WorkflowRecipes::NarrowbandWithRgbStars(ColourPalette::Hoo, ColourPictures(), folder.Path(), fixture.Services);
    // Without this node align has nothing to line up and is skipped, stretch_stars is skipped in
    // turn, and result is left with the sky alone.
    workflow.Node("stars_rgb").Enabled = false;
    workflow.RunAsync("result", {}, {}, {}, false);
    EXPECT_EQ(workflow.Node("align").State, NodeState::Skipped);
    EXPECT_TRUE(workflow.Node("align").Outputs->empty());
    EXPECT_EQ(workflow.Node("stretch_stars").State, NodeState::Skipped);
    EXPECT_TRUE(workflow.Node("stretch_stars").Outputs->empty());
    const PictureMap& result = *workflow.Node("result").Outputs;
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result.at("sky")->PlaneCount(), 3);
    // The star removers cannot run here: their steps pass the picture on, saying why.
    EXPECT_EQ(workflow.Node("stars_nb").Note, "skipped: sxt is not installed");
    EXPECT_EQ(workflow.Node("tune").State, NodeState::Done);
    EXPECT_FALSE(workflow.Node("tune").Note.empty());
}

} // namespace
} // namespace halvorn
