/*
 * Builds each listed workflow recipe with providers that throw and checks the resulting graph
 * without running a step. Graphs lists the recipes as named builders, and each goes through the
 * same checks: its text equals a stored dump, its inputs refer to earlier steps that make the
 * port, and one build leaves nothing behind for the next. PortsOf states by hand what a step
 * makes, so it must follow the recipes when their steps change. The tests at the end look at
 * colour calibration and channel order in single recipes.
 */
#include "workflow/recipes/WorkflowRecipes.h"

#include "RecipeFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace halvorn {
namespace {

using testing::DumpGraph;
using testing::RecipeFixture;

struct GraphCase {
    std::string Name;
    // Inputs and services are handed over at call time because the cases are made before any
    // fixture exists.
    std::function<Workflow(const WorkflowInputs&, const RecipeServices&)> Build;
};

// Runs while the suite is being instantiated. The four palettes give a plain and a mosaic case
// each, the two broadband ones add two Ha variants each, the two others add three variants each,
// and two cases without a palette follow: 8 + 4 + 6 + 2 = 20.
std::vector<GraphCase> Graphs() {
    const std::filesystem::path root = "/cache";
    using WorkflowRecipes::DualBandNarrowband;
    std::vector<GraphCase> cases;
    const auto add = [&](std::string name, auto build) { cases.push_back({std::move(name), build}); };
    for (const auto& [name, palette] : std::vector<std::pair<std::string, ColourPalette>>{
             {"rgb", ColourPalette::Rgb}, {"lrgb", ColourPalette::Lrgb}, {"hoo", ColourPalette::Hoo},
             {"sho", ColourPalette::Sho}}) {
        // The builders outlive the loop, so they capture the palette by value.
        const ColourPalette p = palette;
        add("plain-" + name, [p, root](const auto& in, const auto& s) { return WorkflowRecipes::Plain(p, in, root, s); });
        add("mosaic-" + name,
            [p, root](const auto& in, const auto& s) { return WorkflowRecipes::MosaicPalette(p, in, root, s); });
        if (p == ColourPalette::Rgb || p == ColourPalette::Lrgb) {
            add("harbg-" + name, [p, root](const auto& in, const auto& s) { return WorkflowRecipes::HaRgb(p, in, root, s); });
            add("mosaic-harbg-" + name,
                [p, root](const auto& in, const auto& s) { return WorkflowRecipes::MosaicHaRgb(p, in, root, s); });
        } else {
            add("nbrgb-" + name, [p, root](const auto& in, const auto& s) {
                return WorkflowRecipes::NarrowbandWithRgbStars(p, in, root, s);
            });
            add("osc-" + name, [p, root](const auto& in, const auto& s) { return DualBandNarrowband(p, false, in, root, s); });
            add("osc-" + name + "-rgbstars",
                [p, root](const auto& in, const auto& s) { return DualBandNarrowband(p, true, in, root, s); });
        }
    }
    add("osc", [root](const auto& in, const auto& s) { return WorkflowRecipes::ColourCamera(in, root, s); });
    add("osc-rgb-dual", [root](const auto& in, const auto& s) { return WorkflowRecipes::OscRgbWithDualBand(in, root, s); });
    return cases;
}

// The ports a step makes: what its body gives back, as the recipes rely on.
std::set<std::string> PortsOf(const WorkNode& node) {
    if (node.Kind == NodeKind::Result) return {"sky", "stars"};
    // A step called align makes oiii only when it has an input named line; without one it falls
    // through to the general rule below.
    if (node.Id.starts_with("dual") || node.Id.starts_with("align_dual") || node.Id == "align_e" ||
        (node.Id == "align" && node.HasInput("line"))) {
        return {"main", "oiii"};
    }
    std::set<std::string> ports{"main"};
    // The option is recognised by its exact text, so another spelling in the options would hide
    // the stars port.
    if (node.Tool == "sxt" && node.Options.Text().find("KeepStars = True") != std::string::npos) {
        ports.insert("stars");
    }
    if (node.Review == "crop") {
        // A crop step hands its extra inputs on under their own names: with inputs in and stars it
        // would make main and stars.
        for (const auto& [port, edge] : node.Inputs) {
            if (port != "in") ports.insert(port);
        }
    }
    return ports;
}

// GoogleTest finds this function by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const GraphCase& c, std::ostream* out) {
    *out << c.Name;
}

class RecipeGraph : public ::testing::TestWithParam<GraphCase> {
protected:
    RecipeFixture fixture;
    WorkflowInputs inputs = RecipeFixture::AllInputs(3);
};

// The graphs are compared with dumps reviewed once against the recipes' tables; HALVORN_WRITE_GOLDEN=1 writes
// them anew after a deliberate change.
TEST_P(RecipeGraph, MatchesItsGoldenDump) {
    const Workflow workflow = GetParam().Build(inputs, fixture.Services);
    const std::string dump = DumpGraph(workflow);
    const std::filesystem::path golden =
        std::filesystem::path(HALVORN_TEST_DATA) / "workflow-recipes" / (GetParam().Name + ".txt");
    // Any value counts, even an empty one. The file is written and then read back, so such a run
    // compares the dump with itself.
    if (std::getenv("HALVORN_WRITE_GOLDEN") != nullptr) {
        std::filesystem::create_directories(golden.parent_path());
        std::ofstream(golden) << dump;
    }
    std::ifstream file(golden);
    ASSERT_TRUE(file) << golden;
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(dump, expected.str());
}

TEST_P(RecipeGraph, IsSoundAndEndsTheCommonWay) {
    const Workflow workflow = GetParam().Build(inputs, fixture.Services);
    std::map<std::string, std::set<std::string>> made;
    for (const WorkNode& node : workflow.Nodes) {
        EXPECT_FALSE(made.contains(node.Id)) << "twice: " << node.Id;
        for (const auto& [port, edge] : node.Inputs) {
            // A step enters the map only after its inputs are checked, so taking from itself fails
            // too. ASSERT ends the test before made.at would throw on an unknown id.
            ASSERT_TRUE(made.contains(edge.From)) << node.Id << "." << port << " takes from a later or unknown step";
            EXPECT_TRUE(made.at(edge.From).contains(edge.Port))
                << node.Id << "." << port << " takes " << edge.From << ":" << edge.Port << ", which it does not make";
        }
        made[node.Id] = PortsOf(node);
    }
    ASSERT_GE(workflow.Nodes.size(), 3u);
    const auto end = workflow.Nodes.end();
    EXPECT_EQ((end - 3)->Id, "denoise");
    EXPECT_EQ((end - 2)->Id, "stretch_stars");
    EXPECT_EQ((end - 1)->Id, "result");
    EXPECT_EQ(workflow.ResultId, "result");
    EXPECT_EQ(*workflow.Node("stretch_stars").InputOf("sky"), (Edge{"denoise", "main"}));
    EXPECT_EQ(*workflow.Node("result").InputOf("sky"), (Edge{"denoise", "main"}));
    EXPECT_EQ(*workflow.Node("result").InputOf("stars"), (Edge{"stretch_stars", "main"}));
    // The stars come from the star removal that keeps them, directly or lined up onto the sky first.
    Edge stars = *workflow.Node("stretch_stars").InputOf("in");
    // An input named ref marks the step that lines the stars up; its in port leads one step
    // further back, to the star removal.
    if (workflow.Node(stars.From).HasInput("ref")) {
        stars = *workflow.Node(stars.From).InputOf("in");
    }
    EXPECT_EQ(stars.Port, "stars");
    EXPECT_EQ(workflow.Node(stars.From).Tool, "sxt");
    EXPECT_EQ(workflow.Folder, std::filesystem::path("/cache") / workflow.Id);
    for (const WorkNode& node : workflow.Nodes) {
        if (node.Tool == "sxt") {
            EXPECT_TRUE(node.Optional) << node.Id;
        }
    }
}

TEST_P(RecipeGraph, IsBuiltAnewOnEveryCall) {
    const Workflow first = GetParam().Build(inputs, fixture.Services);
    Workflow second = GetParam().Build(inputs, fixture.Services);
    // If builds shared their steps, this change would show in the first workflow or in the one
    // built after it.
    second.Nodes.front().Enabled = !second.Nodes.front().Enabled;
    EXPECT_NE(first.Nodes.front().Enabled, second.Nodes.front().Enabled);
    EXPECT_EQ(DumpGraph(first), DumpGraph(GetParam().Build(inputs, fixture.Services)));
}

INSTANTIATE_TEST_SUITE_P(EveryRecipe, RecipeGraph, ::testing::ValuesIn(Graphs()), [](const auto& info) {
    std::string name = info.param.Name;
    // GoogleTest allows only letters, digits and underscores here, so osc-rgb-dual becomes
    // osc_rgb_dual. The golden file keeps its hyphens, as only this copy is changed.
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

TEST(RecipeGraphs, CalibrateColoursOnlyForBroadbandPalettes) {
    RecipeFixture fixture;
    const WorkflowInputs inputs = RecipeFixture::AllInputs(2);
    const auto hasCalibration = [](const Workflow& workflow) {
        return std::any_of(workflow.Nodes.begin(), workflow.Nodes.end(),
                           [](const WorkNode& node) { return node.Id == "color_cal"; });
    };
    EXPECT_TRUE(hasCalibration(WorkflowRecipes::Plain(ColourPalette::Rgb, inputs, "/c", fixture.Services)));
    EXPECT_FALSE(hasCalibration(WorkflowRecipes::Plain(ColourPalette::Hoo, inputs, "/c", fixture.Services)));
    EXPECT_TRUE(hasCalibration(WorkflowRecipes::MosaicPalette(ColourPalette::Lrgb, inputs, "/c", fixture.Services)));
    EXPECT_FALSE(hasCalibration(WorkflowRecipes::MosaicPalette(ColourPalette::Sho, inputs, "/c", fixture.Services)));
}

TEST(RecipeGraphs, ShoFromTwoDualBandFiltersAlignsOnTheFirstOiiiAndCombinesSiiHaOiii) {
    RecipeFixture fixture;
    const WorkflowInputs inputs = RecipeFixture::AllInputs(0);
    for (const bool withStars : {false, true}) {
        const Workflow workflow =
            WorkflowRecipes::DualBandNarrowband(ColourPalette::Sho, withStars, inputs, "/c", fixture.Services);
        EXPECT_EQ(*workflow.Node("align_e").InputOf("ref"), (Edge{withStars ? "align" : "dual", "oiii"}));
        std::vector<std::string> ports;
        for (const auto& [port, edge] : workflow.Node("combine").Inputs) {
            ports.push_back(port);
        }
        // The order counts: ElementsAre would reject H, O, S, so the inputs must not be sorted by
        // port name.
        EXPECT_THAT(ports, ::testing::ElementsAre("S", "H", "O"));
    }
}

} // namespace
} // namespace halvorn
