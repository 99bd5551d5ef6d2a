/*
 * Drives hvtool's workflow command from suggestion to finished picture. The first tests ask which
 * workflows a set of filters offers and check the suggested graphs without running them: ids,
 * texts, step order, default settings and the wiring between ports. The RecipeRun fixture then
 * writes generated stacks and an inputs file into a temporary folder, points the environment
 * there, and runs chains of commands, with a fake outside tool where one is needed. Each command
 * in a chain prints one line of JSON, so a test reads the answers by position and looks up steps
 * by id.
 */
#include "BackgroundProcess.h"
#include "NightStacks.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "sky/PlateSolution.h"
#include "support/ColourField.h"
#include "support/Eventually.h"
#include "support/FakeProgram.h"
#include "support/PictureMeasures.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/ToolFakes.h"
#include "support/UserFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <csignal>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using namespace halvorn::testing;
using Json = nlohmann::ordered_json;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// One JSON value per line, in the order the commands ran, so the index in the result is the
// command's place in the chain. An empty line would make the parse throw.
std::vector<Json> Lines(const std::string& output) {
    std::vector<Json> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(Json::parse(line));
    }
    return lines;
}

// After a failed run the result is an empty array, so callers that loop over the workflows do
// nothing and the failure recorded here stands.
Json Suggest(const std::vector<std::string>& flags) {
    std::vector<std::string> arguments{"workflow", "suggest"};
    arguments.insert(arguments.end(), flags.begin(), flags.end());
    const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    return result.ExitCode == 0 ? Json::parse(result.Output) : Json::array();
}

std::vector<std::string> IdsOf(const Json& workflows) {
    std::vector<std::string> ids;
    for (const Json& workflow : workflows) {
        ids.push_back(workflow["Id"]);
    }
    return ids;
}

// Gives a copy of the step, or JSON null when no step has the id; tests use the null to tell that
// a workflow lacks a step.
Json NodeOf(const Json& nodes, const std::string& id) {
    for (const Json& node : nodes) {
        if (node["Id"] == id) return node;
    }
    return nullptr;
}

// The picture a step's output port holds, read from the cache file the run wrote it to.
FitsImage OutputPicture(const Json& nodes, const std::string& id, const std::string& port = "main") {
    const Json node = NodeOf(nodes, id);
    const Json& path = node["Outputs"][port]["CachePath"];
    if (!path.is_string()) {
        // The failure is recorded and an empty picture returned, so the plane-count assertions in
        // the callers stop the test before a plane is indexed.
        ADD_FAILURE() << id << "." << port << " has no cache file: " << node["Outputs"].dump();
        return {};
    }
    return FitsReader::Read(path.get<std::string>());
}

// The three colour planes of a picture.
std::vector<std::span<const float>> ColourPlanes(const FitsImage& picture) {
    // The spans point into the picture's own planes, so the picture must outlive them; pass a
    // named picture, not a temporary one.
    return {picture.Planes.begin(), picture.Planes.end()};
}

// One case: the flags given to the suggestion and the workflow ids it must offer, best first. Name
// becomes part of the gtest name and may hold only letters and digits or underscores.
struct SuggestRow {
    std::string Name;
    std::vector<std::string> Flags;
    std::vector<std::string> Ids;
};

class RecipeSuggestCommand : public ::testing::TestWithParam<SuggestRow> {};

TEST_P(RecipeSuggestCommand, OffersTheWorkflowsOfTheFilters) {
    const Json workflows = Suggest(GetParam().Flags);
    // Compares the order as well as the ids, since the first workflow is the one that is marked as
    // recommended.
    EXPECT_THAT(IdsOf(workflows), ElementsAreArray(GetParam().Ids));
    for (std::size_t i = 0; i < workflows.size(); ++i) {
        EXPECT_EQ(workflows[i]["Recommended"], i == 0);
    }
}

// The rows come in contrasts. R, G, B and Ha with four panels put the mosaic workflows ahead of
// the ordinary ones, while one panel gives the same list as no mosaic. Ha with OIII makes a
// picture, but SII with OIII offers nothing, and neither does a dual-band SII stack on its own.
INSTANTIATE_TEST_SUITE_P(
    FilterSets, RecipeSuggestCommand,
    ::testing::Values(SuggestRow{"Nothing", {}, {}},
                      SuggestRow{"LrgbHa", {"--filters", "LRGBH"}, {"harbg", "plain-lrgb"}},
                      SuggestRow{"RgbNarrowband", {"--filters", "RGBHOS"}, {"harbg", "nbrgb", "plain-rgb", "plain-sho"}},
                      SuggestRow{"HaOiii", {"--filters", "HO"}, {"plain-hoo"}},
                      SuggestRow{"SiiOiii", {"--filters", "SO"}, {}},
                      SuggestRow{"Mosaic", {"--filters", "RGBH", "--panels", "4"},
                                 {"mosaic-harbg", "mosaic-rgb", "harbg", "plain-rgb"}},
                      SuggestRow{"OnePanel", {"--filters", "RGBH", "--panels", "1"}, {"harbg", "plain-rgb"}},
                      SuggestRow{"ColourCamera", {"--camera", "--dual-band", "--dual-band-sii"},
                                 {"osc-sho-rgbstars", "osc-sho", "osc-rgb-dual", "osc-hoo-rgbstars", "osc-hoo", "osc"}},
                      SuggestRow{"SiiDualBandAlone", {"--dual-band-sii"}, {}}),
    [](const auto& info) { return info.param.Name; });

// Uses the flags of the "Mosaic" row above, so index 0 is mosaic-harbg and index 1 is mosaic-rgb.
// The panel count from the flags must show up in the texts.
TEST(RecipeSuggestCommandTexts, NamesTheWorkflowsAndTheirSteps) {
    const Json workflows = Suggest({"--filters", "RGBH", "--panels", "4"});
    ASSERT_EQ(workflows.size(), 4u);
    EXPECT_EQ(workflows[0]["Title"], "Mosaic RGB + Ha (4 panels)");
    EXPECT_EQ(workflows[0]["Needs"], "R, G, B and Ha across 4 mosaic panels");
    EXPECT_EQ(workflows[1]["Summary"],
              "Stacks each filter across all 4 panels, stitches each filter into a seamless mono mosaic, combines into "
              "RGB, and processes with stars apart.");
    const Json stitch = NodeOf(workflows[0]["Nodes"], "stitch_h");
    EXPECT_EQ(stitch["Title"], "Stitch Ha mosaic");
    EXPECT_EQ(stitch["CanPauseAfter"], true);
    EXPECT_THAT(stitch["Options"].get<std::string>(), StartsWith("Mosaic("));
    EXPECT_EQ(NodeOf(workflows[0]["Nodes"], "combine_rgb")["Options"], "Rgb");
}

TEST(RecipeSuggestCommandTexts, RefusesAFilterThatIsNoRole) {
    // R and G are valid roles, so the message must single out the X.
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"workflow", "suggest", "--filters", "RGX"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_THAT(result.Errors, HasSubstr("'X' in --filters is no filter role"));
}

// The ports each step of a suggested graph makes, read from what hvtool says of it.
std::set<std::string> PortsOf(const Json& node) {
    // The final step is no tool with a main output: it holds a sky picture and a star picture.
    if (node["Kind"] == "Result") return {"sky", "stars"};
    std::set<std::string> ports{"main"};
    const std::string id = node["Id"];
    // Steps that carry a dual-band stack have two pictures, the first line on main and OIII on its
    // own port. They are known by their id or by having an input called "line".
    if (id.starts_with("dual") || (node["Inputs"].contains("line"))) ports.insert("oiii");
    // Star removal yields a star picture only when its settings keep the stars, so the port is
    // read from the printed options and not assumed.
    if (node["Tool"] == "sxt" && node["Options"].get<std::string>().find("KeepStars = True") != std::string::npos) {
        ports.insert("stars");
    }
    // The crop cuts several pictures alike: "in" comes out as main, and each further input comes
    // out on a port of its own name.
    if (id == "crop") {
        for (const auto& [port, from] : node["Inputs"].items()) {
            if (port != "in") ports.insert(port);
        }
    }
    return ports;
}

TEST(RecipeSuggestCommandGraphs, EveryGraphOfARichTargetIsSound) {
    // Flags for every kind of input this command takes here, so that the largest set of workflows
    // is offered and checked at once.
    const Json workflows =
        Suggest({"--filters", "LRGBHOS", "--camera", "--dual-band", "--dual-band-sii", "--panels", "3"});
    ASSERT_EQ(workflows.size(), 13u);
    for (const Json& workflow : workflows) {
        // The ports made so far, by step, started afresh for each workflow. Since it is filled
        // while walking the steps in their listed order, an input found in it must come from an
        // earlier step; the check therefore proves both the wiring and the order.
        std::map<std::string, std::set<std::string>> made;
        for (const Json& node : workflow["Nodes"]) {
            for (const auto& [port, from] : node["Inputs"].items()) {
                const std::string text = from;
                // An input reads as step:port, so "denoise:main" splits into the step "denoise"
                // and its port "main".
                const std::string step = text.substr(0, text.find(':'));
                const std::string output = text.substr(text.find(':') + 1);
                // Must stop the test: the next line's made[step] would otherwise add an empty
                // entry for the unknown step and carry on.
                ASSERT_TRUE(made.contains(step)) << workflow["Id"] << " " << node["Id"] << "." << port;
                EXPECT_TRUE(made[step].contains(output)) << workflow["Id"] << " " << node["Id"] << " takes " << text;
            }
            // Added only after the step's own inputs are checked, so a step that feeds itself is
            // caught.
            made[node["Id"]] = PortsOf(node);
        }
        const Json& nodes = workflow["Nodes"];
        const std::size_t n = nodes.size();
        // The graphs share one ending: denoise, then the star stretch, then the result, which
        // takes its sky from the denoised picture and its stars from the stretch. The star stretch
        // also gets the sky, as its second picture.
        EXPECT_EQ(nodes[n - 3]["Id"], "denoise") << workflow["Id"];
        EXPECT_EQ(nodes[n - 1]["Inputs"], (Json{{"sky", "denoise:main"}, {"stars", "stretch_stars:main"}}));
        EXPECT_EQ(nodes[n - 2]["Inputs"]["sky"], "denoise:main");
    }
}

// One workflow, the flags that make hvtool offer it, and its step ids in the exact order expected.
struct ShapeRow {
    std::string Id;
    std::vector<std::string> Flags;
    std::vector<std::string> Order;
};

class RecipeGraphShape : public ::testing::TestWithParam<ShapeRow> {};

TEST_P(RecipeGraphShape, HasItsStepsInOrderWithTheirSwitchesAndPauses) {
    const Json workflows = Suggest(GetParam().Flags);
    Json workflow;
    for (const Json& w : workflows) {
        if (w["Id"] == GetParam().Id) workflow = w;
    }
    // A workflow that was not offered leaves the value null; the checks below would have no steps
    // to look at.
    ASSERT_FALSE(workflow.is_null());
    std::vector<std::string> order;
    for (const Json& node : workflow["Nodes"]) {
        order.push_back(node["Id"]);
        const std::string id = node["Id"];
        const bool gradient = id.starts_with("grad");
        const bool denoise = id == "denoise";
        // Gradient removal and denoising are the steps that start switched off; everything else
        // starts on.
        EXPECT_EQ(node["Enabled"], !(gradient || denoise)) << id;
        // These steps stop for the user before they run, and they need something to review at that
        // stop. For the others only the absence of the pause is checked.
        if (gradient || id == "crop" || id == "tune" || id == "blend" || id == "stretch_stars") {
            EXPECT_EQ(node["PauseBefore"], true) << id;
            EXPECT_EQ(node["HasReview"], true) << id;
        } else {
            EXPECT_EQ(node["PauseBefore"], false) << id;
        }
    }
    EXPECT_THAT(order, ElementsAreArray(GetParam().Order));
    // The colour camera workflows have ids that begin with "osc"; for them the calibration must
    // use the filter curves of a colour sensor instead of those of separate LRGB filters.
    const bool camera = GetParam().Id.starts_with("osc");
    const Json calibration = NodeOf(workflow["Nodes"], "color_cal");
    // A workflow without colour calibration, such as mosaic-sho, has no such step, and the check
    // is passed over.
    if (!calibration.is_null()) {
        EXPECT_EQ(calibration["Options"], std::string("SpccOptions { Mode = Spcc, Sensor = SonyImx571Bsi, Filters = ") +
                                              (camera ? "SonyBayerOsc" : "BroadbandLrgb") +
                                              ", WhiteReference = G2vSun, NeutralizeBackground = True }");
    }
    // The defaults are compared as printed text, so a changed default, a renamed or reordered
    // field and a different number format each show up here.
    EXPECT_EQ(NodeOf(workflow["Nodes"], "crop")["Options"],
              "CropOptions { X = 0, Y = 0, Width = 1, Height = 1, RotationDegrees = 0, AspectIndex = 1, AutoTrim = True, "
              "Transposed90 = False, HasRotation = False, IsFullFrame = False }");
    EXPECT_EQ(NodeOf(workflow["Nodes"], "stretch_stars")["Options"],
              "StarStretchOptions { Brightness = 0.15, Saturation = 1.2, Tightness = 0, ColorKeep = 0.65, "
              "CoreSoftness = 0.65, Strength = 1, HaloMagenta = 0 }");
    const Json denoise = NodeOf(workflow["Nodes"], "denoise");
    EXPECT_EQ(denoise["Options"], "DenoiseOptions { Strength = 0.4, Iterations = 1, SeparateColor = True, "
                                  "SeparateFrequency = True, HfIntensity = 0.35, HfColor = 0.55, LfIntensity = 0.15, "
                                  "LfColor = 0.5, Scale = 30, Separated = True }");
}

// Four differing graphs: a luminance folded into RGB, a plain colour camera stack, a colour camera
// with its dual-band stack, and a mosaic whose filters are stitched first. That last one has no
// colour calibration between sharpening and star removal.
INSTANTIATE_TEST_SUITE_P(
    Recipes, RecipeGraphShape,
    ::testing::Values(
        ShapeRow{"plain-lrgb", {"--filters", "LRGB"},
                 {"pic", "lum", "align_lum", "crop", "grad", "grad_lum", "blur", "blur_lum", "fold_lum", "color_cal",
                  "stars_rgb", "denoise", "stretch_stars", "result"}},
        ShapeRow{"osc", {"--camera"},
                 {"pic", "crop", "grad", "green", "blur", "color_cal", "stars", "denoise", "stretch_stars", "result"}},
        ShapeRow{"osc-rgb-dual", {"--camera", "--dual-band"},
                 {"rgb", "dual", "align_dual", "crop", "grad_rgb", "green", "grad_ha", "grad_oiii", "blur_rgb",
                  "blur_ha", "blur_oiii", "color_cal", "stars_rgb", "stars_ha", "stars_oiii", "blend", "denoise",
                  "stretch_stars", "result"}},
        ShapeRow{"mosaic-sho", {"--filters", "HOS", "--panels", "2"},
                 {"stitch_s", "stitch_h", "stitch_o", "combine", "crop", "grad", "blur", "stars", "denoise",
                  "stretch_stars", "result"}}),
    [](const auto& info) {
        // gtest names may not hold a hyphen, so "plain-lrgb" becomes "plain_lrgb".
        std::string name = info.param.Id;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// Generated L, R, G, B stacks of one star field, a cache and an inputs file, run through hvtool workflow.
class RecipeRun : public ::testing::Test {
protected:
    // The members are set up before this body runs, so TMPDIR already names a folder that does not
    // exist yet; it is created here before a child process needs it. The default stacks have equal
    // skies.
    RecipeRun() {
        fs::create_directories(m_temp);
        WriteStacks({200, 200, 200, 200});
    }

    // The L, R, G and B stacks with their skies at these levels, and the inputs file that names them.
    void WriteStacks(const std::array<double, 4>& skies) const {
        const ColourField field;
        Json stacks = Json::object();
        const std::vector<std::pair<char, double>> roles{{'L', 1.0}, {'R', 0.8}, {'G', 1.0}, {'B', 1.1}};
        for (std::size_t i = 0; i < roles.size(); ++i) {
            const auto& [role, colour] = roles[i];
            // The star field is the same for each filter and the last argument is the seed, made
            // from the letter's character code: 40 + 'L' is 116 and 40 + 'R' is 122. The colour
            // factor scales the stars, so red stars come out at 0.8 of green.
            const std::vector<float> plane = field.Plane(skies[i], 1, 3, colour, 40 + role);
            const std::vector<std::span<const float>> spans{plane};
            const fs::path path = m_folder / (std::string(1, role) + ".fits");
            FitsWriter::WritePlanes(path, spans, field.Width, field.Height);
            // Only the file name is stored, with no folder; the inputs file lies in the same
            // folder as the stacks.
            stacks[std::string(1, role)] = path.filename().string();
        }
        WriteInputs(Json{{"Stacks", stacks}});
    }

    // Replaces the earlier inputs file. The temporary stream closes it at the end of the
    // statement, before a run can read it.
    void WriteInputs(const Json& inputs) const { std::ofstream(m_folder / "inputs.json") << inputs.dump(); }

    // Puts the options ahead of the commands, where a lone ";" argument parts one command from the
    // next. The Gaia host is set to the local machine, so a run does not query the public
    // catalogue. The exit code is left to the caller, which lets tests of refusals use this
    // directly.
    ProcessResult Hvtool(const std::string& recipe, const std::vector<std::string>& commands,
                         const std::vector<std::string>& flags = {}) {
        std::vector<std::string> arguments{"workflow", recipe, "--inputs", (m_folder / "inputs.json").string(),
                                           "--cache", (m_folder / "cache").string(), "--gaia-hosts", "http://127.0.0.1:9"};
        arguments.insert(arguments.end(), flags.begin(), flags.end());
        arguments.insert(arguments.end(), commands.begin(), commands.end());
        return RunProcess(HVTOOL_PATH, arguments);
    }

    // For chains that should succeed. The raw result stays in m_last; after a failure the vector
    // is empty, so the caller's check of the size stops the test before it indexes an answer.
    std::vector<Json> Run(const std::string& recipe, const std::vector<std::string>& commands,
                          const std::vector<std::string>& flags = {}) {
        m_last = Hvtool(recipe, commands, flags);
        EXPECT_EQ(m_last.ExitCode, 0) << m_last.Errors;
        return m_last.ExitCode == 0 ? Lines(m_last.Output) : std::vector<Json>{};
    }

    // Until this is called the bin folder holds no rc-astro, so whether a test calls it decides
    // between the outside tool and the built-in fallback.
    fs::path FakeRcAstroOnPath() const {
        return WriteFakeProgram(m_folder / "bin" / "rc-astro", FakeRcAstro);
    }

    // The order of these members matters: the ones below build their paths from m_folder, and
    // members are destroyed in reverse, so the environment variables go before the folder does.
    TempDir m_folder;
    fs::path m_temp = m_folder / "tmp";
    ScopedVariable m_tmpdir{"TMPDIR", m_temp.string()};
    // Keeps the settings in the user's real home folder out of the tests.
    ScopedVariable m_home{"HOME", (m_folder / "home").string()};
    // The fake tool's folder comes first and only the system folders follow, so a real tool
    // installed elsewhere is not picked up.
    ScopedVariable m_path{"PATH", (m_folder / "bin").string() + ":/usr/bin:/bin"};
    ScopedVariable m_log{"FAKE_LOG", (m_folder / "arguments.txt").string()};
    ScopedVariable m_seen{"FAKE_SEEN", (m_folder / "seen.fits").string()};
    // What the fake tool does when it is called; a test may lay another value over it for its own
    // duration.
    ScopedVariable m_mode{"FAKE_MODE", "copy"};
    ProcessResult m_last;
};

TEST_F(RecipeRun, PlainLrgbRunsToTheEndWithTheOutsideTools) {
    // Four different sky levels, so that the neutral sky checked at the end has to come from the
    // calibration and not from the input.
    WriteStacks({400, 260, 200, 150});
    FakeRcAstroOnPath();
    // Three commands in one process: out[0] is the run, out[1] the state after it, and out[2] a
    // second run that should find nothing to do.
    const auto out = Run("plain-lrgb", {"run", "result", ";", "state", ";", "run", "result"});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0]["Error"], nullptr);
    const Json& nodes = out[1]["Nodes"];
    // The skipped steps are the ones that are switched off by default, the two gradient steps and
    // denoise. Skipping must not break the chain, so the steps after them are Done.
    const std::map<std::string, std::string> states{
        {"pic", "Done"},      {"lum", "Done"},       {"align_lum", "Done"}, {"crop", "Done"},
        {"grad", "Skipped"},  {"grad_lum", "Skipped"}, {"blur", "Done"},    {"blur_lum", "Done"},
        {"fold_lum", "Done"}, {"color_cal", "Done"}, {"stars_rgb", "Done"}, {"denoise", "Skipped"},
        {"stretch_stars", "Done"}, {"result", "Done"}};
    for (const auto& [id, state] : states) {
        EXPECT_EQ(NodeOf(nodes, id)["State"], state) << id << ": " << NodeOf(nodes, id)["Error"];
    }
    EXPECT_EQ(NodeOf(nodes, "blur")["Note"], "on the CUDA:0");
    EXPECT_EQ(NodeOf(nodes, "crop")["Note"], "full frame (400×300, no border to trim)");
    EXPECT_EQ(NodeOf(nodes, "lum")["Outputs"]["main"]["Label"], "L stack");
    EXPECT_EQ(NodeOf(nodes, "pic")["Outputs"]["main"]["Label"], "RGB picture");
    EXPECT_EQ(NodeOf(nodes, "align_lum")["Outputs"]["main"]["Label"], "L stack · lined up");
    EXPECT_EQ(NodeOf(nodes, "blur")["Outputs"]["main"]["Label"], "RGB picture · sharpened");
    EXPECT_EQ(NodeOf(nodes, "fold_lum")["Outputs"]["main"]["Label"], "LRGB picture");
    const Json result = NodeOf(nodes, "result")["Outputs"];
    EXPECT_EQ(result["sky"]["IsStars"], false);
    EXPECT_EQ(result["sky"]["PlaneCount"], 3);
    EXPECT_EQ(result["stars"]["IsStars"], true);
    EXPECT_THAT(result["sky"]["Label"].get<std::string>(), HasSubstr("· starless"));
    // The result takes its stars from star removal by way of the star stretch, and the label
    // records this: the earlier label with " · tuned" added.
    EXPECT_EQ(result["stars"]["Label"], NodeOf(nodes, "stars_rgb")["Outputs"]["stars"]["Label"].get<std::string>() + " · tuned");
    EXPECT_EQ(result["stars"]["Numbers"]["star_brightness"], 0.15);

    // The pictures: the LRGB picture's brightness is the L stack's (what is left of its luma once the L is taken
    // off lies far below the L's noise), and after the colour calibration the four skies of their own levels are
    // one neutral sky, the field's stars (all of one colour) white.
    const FitsImage lrgb = OutputPicture(nodes, "fold_lum");
    const FitsImage luminance = OutputPicture(nodes, "blur_lum");
    // Both assertions guard what follows: the plane is indexed at once, and the fit compares the
    // pictures pixel by pixel.
    ASSERT_EQ(lrgb.Planes.size(), 3u);
    ASSERT_EQ(luminance.Data.size(), lrgb.Planes[0].size());
    const LumaFit fit = LumaAgainst(ColourPlanes(lrgb), luminance.Data, lrgb.Width);
    EXPECT_GT(fit.Scale, 0);
    // The fit scales the luminance to the picture's brightness. If the L had not been folded in,
    // the remainder would hold noise of its own and not fall under a quarter of the L's.
    EXPECT_LT(fit.ResidualNoise, 0.25 * fit.LuminanceNoise) << "scale " << fit.Scale;
    const FitsImage calibrated = OutputPicture(nodes, "color_cal");
    ASSERT_EQ(calibrated.Planes.size(), 3u);
    const SkyBalance balance = BalanceOf(ColourPlanes(calibrated), calibrated.Width);
    ASSERT_GT(balance.Noise, 0);
    // The R, G and B stacks went in with skies of 260, 200 and 150; now their medians may differ
    // by no more than half the noise.
    EXPECT_LT(balance.Spread, 0.5 * balance.Noise) << "sky R " << balance.Skies[0].Median << ", G "
                                                   << balance.Skies[1].Median << ", B " << balance.Skies[2].Median;
    const std::vector<Star> stars = ColourField().Stars();
    // Heights are taken above each plane's own sky, for the first ten stars of the same generated
    // field that the stacks were drawn from.
    const std::vector<double> heights = StarHeights(ColourPlanes(calibrated), calibrated.Width, calibrated.Height,
                                                    std::span(stars).first(10), balance.Skies);
    // Red went in at 0.8 of green, which lies outside the 0.85 to 1.15 allowed here, so an
    // uncalibrated picture would fail.
    EXPECT_NEAR(heights[0] / heights[1], 1.0, 0.15) << "red over green";
    EXPECT_NEAR(heights[2] / heights[1], 1.0, 0.15) << "blue over green";
    // Everything is fresh: running again runs nothing. How long that answer took is recorded, not judged.
    EXPECT_EQ(out[2]["Ran"], Json::array());
    RecordProperty("RerunSeconds", std::to_string(out[2]["Seconds"].get<double>()));
    EXPECT_EQ(out[2]["Error"], nullptr);
}

TEST_F(RecipeRun, PlainLrgbWithoutOutsideToolsPassesTheirStepsAndKeepsTheStarsInTheSky) {
    // No fake tool has been put on the path here, which is what makes the tool steps fall back or
    // pass.
    const auto out = Run("plain-lrgb", {"run", "result", ";", "state"});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["Error"], nullptr);
    const Json& nodes = out[1]["Nodes"];
    // Sharpening falls back on the program's own deconvolution, as the editor's Sharpen does; star removal, which
    // has none, is passed over.
    for (const char* id : {"blur", "blur_lum"}) {
        const Json node = NodeOf(nodes, id);
        EXPECT_EQ(node["State"], "Done") << id << ": " << node["Error"];
        EXPECT_THAT(node["Note"].get<std::string>(), StartsWith("built-in deconvolution: ")) << id;
        EXPECT_THAT(node["Outputs"]["main"]["Label"].get<std::string>(), HasSubstr("· sharpened")) << id;
    }
    const Json stars = NodeOf(nodes, "stars_rgb");
    EXPECT_EQ(stars["State"], "Skipped");
    EXPECT_THAT(stars["Note"].get<std::string>(), StartsWith("skipped: "));
    // With star removal skipped there is no star picture to stretch, so this step ends with no
    // outputs and the result has a sky only.
    EXPECT_EQ(NodeOf(nodes, "stretch_stars")["Outputs"], Json::object());
    const Json result = NodeOf(nodes, "result")["Outputs"];
    EXPECT_TRUE(result.contains("sky"));
    EXPECT_FALSE(result.contains("stars"));
    // Marks the sky picture as one that still contains its stars.
    EXPECT_EQ(result["sky"]["Numbers"]["withStars"], 1.0);
}

TEST_F(RecipeRun, SetKeepsTheFieldsTheJsonLeavesOut) {
    // Strength is taken as given, while 9 iterations are brought down to the limit of 5. The
    // fields that the JSON does not mention keep their defaults, as the printed options below
    // show.
    const auto out = Run("plain-lrgb", {"set", "denoise", R"(Options={"strength":0.8,"iterations":9})", "Enabled=true",
                                        ";", "state"});
    ASSERT_EQ(out.size(), 2u);
    const Json denoise = NodeOf(out[1]["Nodes"], "denoise");
    EXPECT_EQ(denoise["Enabled"], true);
    EXPECT_EQ(denoise["Options"], "DenoiseOptions { Strength = 0.8, Iterations = 5, SeparateColor = True, "
                                  "SeparateFrequency = True, HfIntensity = 0.35, HfColor = 0.55, LfIntensity = 0.15, "
                                  "LfColor = 0.5, Scale = 30, Separated = True }");
    const ProcessResult refused = Hvtool("plain-lrgb", {"set", "lum", R"(Options={"x":1})"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_THAT(refused.Errors, HasSubstr("the step 'lum' has no settings to change."));
    // One letter short of sharpenStars. An unknown name is refused, and the message lists the
    // names that exist.
    const ProcessResult misspelt = Hvtool("plain-lrgb", {"set", "blur", R"(Options={"sharpenStar":0.2})"});
    EXPECT_EQ(misspelt.ExitCode, 1);
    EXPECT_THAT(misspelt.Errors, HasSubstr("the step 'blur' has no setting 'sharpenStar' (it has sharpenStars, "
                                           "sharpenNonstellar, starHalos, autoPsf, psfDiameter, correctOnly)."));
}

TEST_F(RecipeRun, ARecipeTheInputsDoNotOfferIsRefusedNamingTheOffered) {
    // Four L, R, G and B stacks offer a single workflow, which the message must name.
    const ProcessResult refused = Hvtool("plain-hoo", {"state"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_THAT(refused.Errors, HasSubstr("'plain-hoo' is not a workflow for these inputs; they offer plain-lrgb."));
    // Inputs files that are wrong in one way each, paired with the message expected: an unknown
    // role, a value of the wrong kind at different depths, a top level that is no object, and text
    // that is not JSON.
    const std::vector<std::pair<std::string, std::string>> badInputs{
        {R"({"Stacks":{"Q":"q.fits"}})", "'Q' in the inputs is no filter role"},
        {R"({"Stacks":"q.fits"})", "Stacks in the inputs is not an object."},
        {R"({"Panels":{"R":"p.fits"}})", "Panels.R in the inputs is not a list."},
        {R"({"Camera":7})", "Camera in the inputs is not a file name."},
        {"[]", "is not a JSON object."},
        {"Stacks: L", "is not valid JSON (error at byte 1)."}};
    for (const auto& [text, message] : badInputs) {
        // Overwrites the fixture's inputs file, so each case stands alone.
        std::ofstream(m_folder / "inputs.json") << text;
        const ProcessResult refusedInputs = Hvtool("plain-lrgb", {"state"});
        EXPECT_EQ(refusedInputs.ExitCode, 1) << text;
        EXPECT_THAT(refusedInputs.Errors, HasSubstr(message)) << text;
    }
}

TEST_F(RecipeRun, AnInterruptStopsTheRunWithCode130) {
    FakeRcAstroOnPath();
    // Lies over the fixture's "copy" mode until the test ends: the fake tool now waits, which
    // keeps the blur step running for as long as the signal needs.
    const ScopedVariable sleeping("FAKE_MODE", "sleep");
    const ScopedVariable child("FAKE_CHILD", (m_folder / "child.pid").string());
    // Started in the background, since RunProcess would wait for an end that comes only with the
    // signal.
    BackgroundProcess hvtool(HVTOOL_PATH, {"workflow", "plain-lrgb", "--inputs", (m_folder / "inputs.json").string(),
                                           "--cache", (m_folder / "cache").string(), "run", "blur"});
    // An event: the step runs its tool (which waits for ever).
    Eventually([&] { return hvtool.Errors().find("event blur Running") != std::string::npos; });
    // Eventually may give up before the event is seen; without this check the signal could arrive
    // before the tool was started and test something else.
    ASSERT_THAT(hvtool.Errors(), HasSubstr("event blur Running"));
    hvtool.Signal(SIGINT);
    // The limit keeps a hvtool that ignores the signal from hanging the tests; no status then
    // means that it did not end.
    const std::optional<int> status = hvtool.Wait(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value());
    // The shell convention for a process ended by a signal: 128 plus the signal's number, and
    // SIGINT is 2.
    EXPECT_EQ(*status, 130);
}

// A target with every kind of input (the files need not exist: saving and loading reads none).
Json RichInputs() {
    Json stacks = Json::object();
    for (const char role : std::string("LRGBHOS")) {
        stacks[std::string(1, role)] = std::string(1, role) + ".fits";
    }
    Json panels = Json::object();
    for (const char role : std::string("LRGBHOS")) {
        panels[std::string(1, role)] = Json::array({"p1.fits", "p2.fits"});
    }
    return Json{{"Stacks", stacks}, {"Camera", "osc.fits"}, {"DualBand", "ho.fits"}, {"DualBandSii", "so.fits"},
                {"Panels", panels}};
}

TEST_F(RecipeRun, EveryOfferedWorkflowSavesAndLoadsItsSettings) {
    WriteInputs(RichInputs());
    // These flags describe the same kinds of input as RichInputs, so each workflow suggested here
    // is also offered for the inputs file.
    const Json offered = Suggest({"--filters", "LRGBHOS", "--camera", "--dual-band", "--dual-band-sii", "--panels", "2"});
    ASSERT_EQ(offered.size(), 13u);
    for (const Json& workflow : offered) {
        const std::string id = workflow["Id"];
        const fs::path file = m_folder / (id + ".vdflow");
        // The crop starts enabled and with a pause, so the two false values found in the file can
        // only come from this set command. The save and the load follow in the same process.
        const auto out = Run(id, {"set", "crop", "Enabled=false", "PauseBefore=false", ";", "save", file.string(),
                                  "--target", "NGC 7000", ";", "load", file.string()});
        ASSERT_EQ(out.size(), 3u) << id;
        const Json saved = Json::parse(std::ifstream(file));
        EXPECT_EQ(saved["workflow"], id);
        EXPECT_EQ(saved["target"], "NGC 7000");
        EXPECT_EQ(out[2]["Error"], nullptr) << id;
        // Each saved step must find its counterpart when loaded; a smaller number would mean that
        // an id was lost on the way.
        EXPECT_EQ(out[2]["Matched"], saved["steps"].size()) << id;
        Json crop;
        for (const Json& step : saved["steps"]) {
            if (step["id"] == "crop") crop = step;
        }
        ASSERT_TRUE(crop.is_object()) << id;
        EXPECT_EQ(crop["enabled"], false) << id;
        EXPECT_EQ(crop["pause"], false) << id;
        EXPECT_EQ(crop["options"]["type"], "crop") << id;
        // The settings file must be complete under its own name, with no temporary file left
        // beside it.
        EXPECT_FALSE(fs::exists(file.string() + ".part"));
    }
}

// A settings file saved over a stack the inputs name, or over the inputs file, would lose the stack: refused, and
// the stack is left as it was.
TEST_F(RecipeRun, SavingOverAnInputIsRefused) {
    for (const std::string name : {"L.fits", "inputs.json"}) {
        const fs::path file = m_folder / name;
        // The size before the attempt; the refusal must come before the file is opened for
        // writing, which would already empty it.
        const auto before = fs::file_size(file);
        const ProcessResult refused = Hvtool("plain-lrgb", {"save", file.string(), "--target", "M 42"});
        EXPECT_EQ(refused.ExitCode, 1) << name;
        EXPECT_THAT(refused.Errors,
                    HasSubstr("The settings file " + file.string() + " would replace the picture of that name."))
            << name;
        EXPECT_EQ(fs::file_size(file), before) << name;
    }
}

TEST_F(RecipeRun, TheSettingsFileIsLaidOutAsItsFormatSays) {
    const fs::path file = m_folder / "m.vdflow";
    Run("plain-lrgb", {"save", file.string(), "--target", "M 42"});
    std::ifstream stream(file);
    std::stringstream text;
    text << stream.rdbuf();
    // The comparison ends at "saved" because the time after it changes with each run. Up to there
    // the key order, the indentation and the line breaks are fixed.
    EXPECT_THAT(text.str(), StartsWith("{\n  \"format\": \"veldrin-workflow\",\n  \"version\": 1,\n  \"workflow\": "
                                       "\"plain-lrgb\",\n  \"title\": \"LRGB\",\n  \"target\": \"M 42\",\n  \"saved\": "));
}

struct OddFile {
    std::string Name;
    std::string Text;
    std::string Error; // the start of the error, or empty when it loads
    int Matched = 0;
};

// Joins the RecipeRun folder and environment with a value parameter, so each odd file meets a
// fresh set of stacks.
class RecipeOddFiles : public RecipeRun, public ::testing::WithParamInterface<OddFile> {};

TEST_P(RecipeOddFiles, LoadReportsWhatItDid) {
    const fs::path file = m_folder / "odd.vdflow";
    std::ofstream(file) << GetParam().Text;
    // Run expects exit code 0 even for files that cannot be loaded: a failed load is reported in
    // its JSON answer, and the state command after it still runs.
    const auto out = Run("plain-lrgb", {"load", file.string(), ";", "state"});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["Matched"], GetParam().Matched);
    if (GetParam().Error.empty()) {
        EXPECT_EQ(out[0]["Error"], nullptr);
    } else {
        EXPECT_THAT(out[0]["Error"].get<std::string>(), StartsWith(GetParam().Error));
        // A load applies the whole file or nothing. In the "AWrongKind" case the first step
        // switches the crop off and the second is faulty, yet the crop must still be enabled.
        EXPECT_EQ(NodeOf(out[1]["Nodes"], "crop")["Enabled"], true);
    }
}

// Two cases reach limits of the parser: 200000 nested brackets must be refused at 64 levels and
// not exhaust the stack, and 1e400 is beyond the largest double, about 1.8e308. The last two load
// without an error: steps that are not a list match nothing, and of "crop", the unknown "gone" and
// the bare 3 only the first counts.
INSTANTIATE_TEST_SUITE_P(
    Files, RecipeOddFiles,
    ::testing::Values(
        OddFile{"Empty", "", "Not a workflow file: "},
        OddFile{"NotJson", "format: veldrin-workflow", "Not a workflow file: "},
        OddFile{"AnArray", "[]", "Not a Veldrin workflow file."},
        OddFile{"NestedDeep", R"({"format":"veldrin-workflow","workflow":"plain-lrgb","steps":)" +
                                  std::string(200'000, '[') + std::string(200'000, ']') + "}",
                "Not a workflow file: the text is not valid JSON (it nests deeper than 64 levels)."},
        OddFile{"NumberOutOfRange", R"({"format":"veldrin-workflow","workflow":"plain-lrgb","version":1e400})",
                "Not a workflow file: the text is not valid JSON (a number is out of range)."},
        OddFile{"AMosaicFile", R"({"format":"veldrin-mosaic","workflow":"plain-lrgb"})", "Not a Veldrin workflow file."},
        OddFile{"NoWorkflow", R"({"format":"veldrin-workflow"})", "Not a Veldrin workflow file."},
        OddFile{"AnotherWorkflow", R"({"format":"veldrin-workflow","workflow":"osc","steps":[]})",
                "The file holds the settings of the workflow 'osc'"},
        OddFile{"AWrongKind",
                R"({"format":"veldrin-workflow","workflow":"plain-lrgb","steps":[{"id":"crop","enabled":false},{"id":"grad","enabled":"no"}]})",
                "The workflow file's \"enabled\" is not true or false."},
        OddFile{"StepsNotAList", R"({"format":"veldrin-workflow","workflow":"plain-lrgb","steps":{"id":"crop"}})", "", 0},
        OddFile{"VersionTwoWithUnknownSteps",
                R"({"format":"veldrin-workflow","version":2,"workflow":"plain-lrgb","steps":[{"id":"crop"},{"id":"gone"},3]})",
                "", 1}),
    [](const auto& info) { return info.param.Name; });

TEST_F(RecipeRun, AMissingSettingsFileIsAnError) {
    // As with a damaged file, the command itself succeeds and the answer carries the error, here
    // with the name of the file.
    const auto out = Run("plain-lrgb", {"load", (m_folder / "none.vdflow").string()});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["Matched"], 0);
    EXPECT_THAT(out[0]["Error"].get<std::string>(), HasSubstr("none.vdflow"));
}

// Two solved panels per filter of one starry sky, the second 300 columns further west.
Json WriteMosaicPanels(const fs::path& folder) {
    // 1.5 arcseconds per pixel in radians, about 7.27e-6; 180 * 3600 is the number of arcseconds
    // in pi radians.
    constexpr double ScaleRad = 1.5 * std::numbers::pi / (180 * 3600);
    Json panels = Json::object();
    unsigned seed = 60;
    for (const char role : std::string("RGB")) {
        for (int i = 0; i < 2; ++i) {
            // The second panel sees the same stars 300 columns to the left. With 500 columns each
            // the panels share 200 and cover 800 together, which is why the stars are spread over
            // 800.
            const ColourField field{.Width = 500, .Height = 400, .StarCount = 140, .ShiftX = -300.0 * i,
                                    .SpreadWidth = 800, .SpreadHeight = 400};
            const std::vector<float> plane = field.Plane(100, 1, 2, role == 'B' ? 1.1 : 1.0, ++seed);
            // The centre moves with the shift: 300 * 1.5 / 3600 = 0.125 degrees, so the second
            // panel sits at 149.875. At declination 0 a degree of right ascension is a full degree
            // on the sky and needs no cosine. CdXX is negative because right ascension falls as
            // the column grows.
            const PlateSolution plate{.RaDeg = 150 - i * 300 * 1.5 / 3600, .DecDeg = 0, .PixelScaleArcsec = 1.5,
                                      .SensorWidth = 500, .SensorHeight = 400, .CdXX = -ScaleRad, .CdYY = ScaleRad};
            FitsWriter::Cards cards{{"OBJECT", "Field"}, {"FILTER", std::string(1, role)}};
            for (const auto& card : plate.ToFitsWcsCards(1)) {
                cards.push_back(card);
            }
            const fs::path path = folder / (std::string(1, role) + std::to_string(i) + ".fits");
            const std::vector<std::span<const float>> planes{plane};
            FitsWriter::WritePlanes(path, planes, 500, 400, &cards);
            // The first push turns the missing entry into a list; the full path is stored here.
            panels[std::string(1, role)].push_back(path.string());
        }
    }
    return panels;
}

TEST_F(RecipeRun, AnRgbMosaicIsStitchedPerFilterAndCombined) {
    WriteInputs(Json{{"Panels", WriteMosaicPanels(m_folder.Path())}});
    // Stops at the crop, since the stitching and the combining are what this test is about.
    const auto out = Run("mosaic-rgb", {"run", "crop", ";", "state"});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["Error"], nullptr);
    const Json& nodes = out[1]["Nodes"];
    const Json stitched = NodeOf(nodes, "stitch_g")["Outputs"]["main"];
    EXPECT_EQ(stitched["Label"], "G mosaic");
    // Wider than one panel, so the two were set side by side and not on top of each other. The
    // exact width is left open.
    EXPECT_GT(stitched["Width"].get<int>(), 500);
    EXPECT_EQ(NodeOf(nodes, "stitch_g")["Note"], "2 panels · " + std::to_string(stitched["Width"].get<int>()) + "×" +
                                                      std::to_string(stitched["Height"].get<int>()));
    const Json combined = NodeOf(nodes, "combine")["Outputs"]["main"];
    EXPECT_EQ(combined["Label"], "RGB mosaic");
    EXPECT_EQ(combined["PlaneCount"], 3);
    EXPECT_EQ(combined["Width"], stitched["Width"]);
    EXPECT_EQ(NodeOf(nodes, "crop")["State"], "Done");
}

TEST_F(RecipeRun, TheColourCameraWithItsDualBandStackBlendsBothLines) {
    const ColourField field;
    // The plane gains differ between the files: the camera stack is even, while the dual-band
    // stack is strongest in its first plane, so the two lines are not equal.
    for (const auto& [name, gains] : std::vector<std::pair<std::string, std::array<double, 3>>>{
             {"osc.fits", {1.0, 1.0, 1.0}}, {"ho.fits", {1.2, 0.6, 0.5}}}) {
        std::vector<std::vector<float>> planes;
        for (int i = 0; i < 3; ++i) {
            planes.push_back(field.Plane(150, gains[i], 3, 1, 70 + i + static_cast<unsigned>(name.size())));
        }
        // The spans point into planes, which must be complete by now: adding another plane could
        // move the vectors.
        const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
        FitsWriter::WritePlanes(m_folder / name, spans, field.Width, field.Height);
    }
    WriteInputs(Json{{"Camera", "osc.fits"}, {"DualBand", "ho.fits"}});
    const auto out = Run("osc-rgb-dual", {"run", "result", ";", "state"});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["Error"], nullptr);
    const Json& nodes = out[1]["Nodes"];
    EXPECT_EQ(NodeOf(nodes, "dual")["Note"], "400×300 px");
    const Json aligned = NodeOf(nodes, "align_dual")["Outputs"];
    // Both lines of the dual-band stack go through the alignment as one step and leave it on
    // separate ports.
    EXPECT_EQ(aligned["main"]["Label"], "Ha · lined up");
    EXPECT_EQ(aligned["oiii"]["Label"], "OIII · lined up");
    EXPECT_TRUE(aligned["main"]["Numbers"].contains("k"));
    EXPECT_THAT(NodeOf(nodes, "green")["Note"].get<std::string>(), StartsWith("green lowered in "));
    // Without BlurXTerminator the sharpening is the built-in deconvolution's.
    EXPECT_EQ(NodeOf(nodes, "blend")["Outputs"]["main"]["Label"],
              "Color camera stack · green out · sharpened · color-calibrated + Ha + OIII");
    EXPECT_EQ(NodeOf(nodes, "result")["Outputs"]["sky"]["PlaneCount"], 3);
}

TEST_F(RecipeRun, TheColourCameraRecipeRunsOnARealNight) {
    const fs::path night = fs::path(HALVORN_SHARED_DATA) / "osc-ngc7023";
    // The real frames are optional test data; without them the test counts as skipped, not as
    // passed.
    if (!fs::exists(night)) {
        GTEST_SKIP() << "no real frames at " << night;
    }
    // hvtool itself stacks the night first, so the recipe starts from a stack made the way a user
    // would make it.
    const std::string stack = StackNight(HVTOOL_PATH, m_folder / "ngc7023.fits", night.string(), "20240730");
    WriteInputs(Json{{"Camera", stack}});
    const auto out = Run("osc", {"run", "result", ";", "state"});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["Error"], nullptr);
    const Json& nodes = out[1]["Nodes"];
    EXPECT_EQ(NodeOf(nodes, "pic")["Outputs"]["main"]["Label"], "Color camera stack");
    EXPECT_EQ(NodeOf(nodes, "green")["State"], "Done");
    EXPECT_THAT(NodeOf(nodes, "green")["Note"].get<std::string>(), StartsWith("green lowered in "));
    EXPECT_FALSE(NodeOf(nodes, "color_cal")["Note"].get<std::string>().empty());
    EXPECT_EQ(NodeOf(nodes, "result")["Outputs"]["sky"]["PlaneCount"], 3);

    // The pictures: after the colour calibration the night's sky is neutral, and no step on the way has widened
    // the stars the stack holds.
    const FitsImage calibrated = OutputPicture(nodes, "color_cal");
    ASSERT_EQ(calibrated.Planes.size(), 3u);
    const SkyBalance balance = BalanceOf(ColourPlanes(calibrated), calibrated.Width);
    ASSERT_GT(balance.Noise, 0);
    // Kept in the test report, where a slow drift shows even while the limit below still holds.
    RecordProperty("SkySpreadOverNoise", std::to_string(balance.Spread / balance.Noise));
    // The same limit as for the generated stacks: the three sky medians lie within half the noise.
    EXPECT_LT(balance.Spread, 0.5 * balance.Noise) << "sky R " << balance.Skies[0].Median << ", G "
                                                   << balance.Skies[1].Median << ", B " << balance.Skies[2].Median;
    const NoiseAndFwhm stacked = MeasureNoiseAndFwhm(FitsReader::Read(stack));
    const NoiseAndFwhm sharpened = MeasureNoiseAndFwhm(calibrated);
    RecordProperty("FwhmOverTheStacks", std::to_string(sharpened.Fwhm / stacked.Fwhm));
    ASSERT_GT(stacked.Fwhm, 0);
    ASSERT_GT(sharpened.Fwhm, 0);
    // Sharpening may not widen the stars by a tenth or more, nor shrink them to half. Stars of 3
    // px in the stack must therefore end between 1.5 and 3.3 px.
    EXPECT_LT(sharpened.Fwhm, 1.1 * stacked.Fwhm) << "the stack's stars " << stacked.Fwhm << " px";
    EXPECT_GT(sharpened.Fwhm, 0.5 * stacked.Fwhm) << "the stack's stars " << stacked.Fwhm << " px";
}

} // namespace
} // namespace halvorn
