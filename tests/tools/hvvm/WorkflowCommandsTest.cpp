/*
 * Drives the workflow commands of the program at HVVM_PATH over four generated stacks and checks
 * the JSON it prints. The fixture writes the stacks and their inputs file, and its Hvvm helper
 * starts a new process that opens the workflow before running the test's own commands. State such
 * as the selected step, a pause or a finished result lasts from command to command within one such
 * call, so the order of commands is part of each test. Files under the fixture's folder, such as
 * saved settings or an exported picture, are read back to check the results. Refusals are checked
 * through the exit code and the error text.
 */
#include "HvvmOutput.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "support/ColourField.h"
#include "support/PictureMeasures.h"
#include "support/Process.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Generated L, R, G, B stacks of one star field, each sky of its own level, and their inputs file; no outside tools
// on PATH and no catalogue that answers, so those steps pass their pictures on.
class WorkflowCommands : public ::testing::Test {
protected:
    WorkflowCommands() {
        const ColourField field;
        Json stacks = Json::object();
        for (const auto& [role, sky, colour] : std::vector<std::tuple<char, double, double>>{
                 {'L', 400, 1.0}, {'R', 260, 0.8}, {'G', 200, 1.0}, {'B', 150, 1.1}}) {
            // The last argument differs for each stack because role is a char promoted to int: 'L'
            // is 76 and gives 116, 'R' gives 122, 'G' 111 and 'B' 106.
            const std::vector<float> plane = field.Plane(sky, 1, 3, colour, 40 + role);
            // WritePlanes takes a list of planes, and each stack has just one. The span only
            // points into plane, so plane has to live until the file is written.
            const std::vector<std::span<const float>> spans{plane};
            const fs::path path = m_folders.Root() / (std::string(1, role) + ".fits");
            FitsWriter::WritePlanes(path, spans, field.Width, field.Height);
            // Only the file name is stored, not the full path; inputs.json lies in the same folder
            // as the stacks.
            stacks[std::string(1, role)] = path.filename().string();
        }
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before a test starts the process that reads it.
        std::ofstream(m_folders.Root() / "inputs.json") << Json{{"Stacks", stacks}}.dump();
    }

    std::vector<Json> Hvvm(const std::vector<std::string>& commands, int expectedCode = 0) {
        std::vector<std::string> arguments{"workflow", "open", "--inputs", (m_folders.Root() / "inputs.json").string(),
                                           "--target", "M 31", "--scratch", Scratch().string(), "--gaia-hosts",
                                           "http://127.0.0.1:9"};
        for (const std::string& command : commands) {
            arguments.push_back(command);
        }
        m_last = RunProcess(HVVM_PATH, arguments);
        // EXPECT rather than ASSERT, as gtest's ASSERT macros return without a value and so cannot
        // be used in a function that returns a vector. Callers therefore assert the line count
        // before they index.
        EXPECT_EQ(m_last.ExitCode, expectedCode) << m_last.Errors;
        return JsonLines(m_last.Output);
    }
    fs::path Scratch() const { return m_folders.Root() / "store-temp"; }

    // Must stay declared ahead of m_path, whose initialiser calls m_folders.Root(); members are
    // initialised in the order of their declaration.
    UserFolders m_folders;
    ScopedVariable m_path{"PATH", (m_folders.Root() / "bin").string() + ":/usr/bin:/bin"};
    ProcessResult m_last;
};

TEST_F(WorkflowCommands, RunsTheRecommendedWorkflowToTheEndThenNothingAndClosesClean) {
    // The answers let the first run go on through its pauses; without them it stops at the first
    // one. The second run is given none and still ends as done, because nothing is left for it to
    // do.
    const auto out = Hvvm({";", "workflow", "run", "all", "--answers", "continue,continue,continue,continue,continue", ";",
                           "workflow", "run", "all", ";", "workflow", "close"});
    ASSERT_EQ(out.size(), 4u) << m_last.Errors;
    const Json& opened = out[0];
    EXPECT_EQ(opened["Opened"], true);
    EXPECT_EQ(opened["Title"], "M 31");
    EXPECT_EQ(opened["SelectedIndex"], 0);
    EXPECT_EQ(opened["Items"][0]["Recommended"], true);
    EXPECT_EQ(opened["Status"], "");
    // No outside tools on PATH: the window says beforehand which steps the run will pass over, and why. Sharpening
    // has the program's own deconvolution to fall back on, as the editor has, so only star removal is passed over.
    EXPECT_EQ(opened["SkipsNote"],
              "Run all will skip this step, its program is missing:\n"
              "\u2022 Remove the stars of LRGB: Star removal needs StarXTerminator (RC-Astro) or StarNet2; choose it in "
              "Settings.");
    EXPECT_TRUE(opened["TemporaryDirectory"].get<std::string>().starts_with(Scratch().string()));

    const Json& first = out[1];
    constexpr auto Done =
        "Done. Open the result in the editor. Skipped, its program missing: Remove the stars of LRGB.";
    EXPECT_EQ(first["Status"], Done) << first["Statuses"];
    // Statuses keeps the messages in the order they were shown, while Status holds the last, so
    // the opening message can be checked after the run has ended.
    EXPECT_EQ(first["Statuses"][0], "Starting…");
    EXPECT_EQ(first["Busy"], false);
    EXPECT_EQ(first["ResultReady"], true);
    EXPECT_GT(first["Events"].size(), 0u);
    // No exception is made for the star removal that was passed over: every step listed has to be
    // fresh after the run.
    for (const Json& step : first["Steps"]) {
        EXPECT_EQ(step["Fresh"], true) << step["Id"] << ": " << step["Error"];
    }
    const Json& second = out[2];
    EXPECT_EQ(second["Events"], Json::array()) << "everything is fresh";
    EXPECT_EQ(second["Status"], Done);

    // The whole object is compared, so an added or missing member fails as well as a changed
    // value. Closing has to leave neither the scratch folder nor cache files behind.
    EXPECT_EQ(out[3], Json::parse(R"({"Disposed": true, "ScratchExists": false, "CacheFilesLeft": 0})"));
}

TEST_F(WorkflowCommands, StopsAtTheFirstPauseWithoutAnswersAndCancelEndsTheRun) {
    const auto out = Hvvm({";", "workflow", "run", "all", ";", "workflow", "cancel", ";", "workflow", "close"});
    ASSERT_EQ(out.size(), 4u) << m_last.Errors;
    ASSERT_EQ(out[1]["Paused"], true) << out[1]["Status"];
    EXPECT_EQ(out[1]["PausedAt"], out[1]["SelectedNodeId"]);
    EXPECT_TRUE(out[1]["Status"].get<std::string>().starts_with("Paused before ")) << out[1]["Status"];
    // At a pause the run still counts as busy while CanCancel is false, yet the cancel command
    // below ends it.
    EXPECT_EQ(out[1]["CanCancel"], false);
    EXPECT_EQ(out[1]["Busy"], true);
    EXPECT_EQ(out[2]["Status"], "Cancelled.");
    EXPECT_EQ(out[2]["Busy"], false);
    EXPECT_EQ(out[2]["Paused"], false);
    EXPECT_EQ(out[3]["ScratchExists"], false);
}

TEST_F(WorkflowCommands, OpenInTheEditorRunsTheWorkflowFirstAndTheEditorGetsItsResult) {
    const fs::path sky = m_folders.Root() / "sky.fits";
    // The source is asked for twice, before anything has run and after open-editor has run the
    // workflow. The second time it is also written to sky.fits, so the picture itself can be
    // measured.
    const auto out = Hvvm({";", "workflow", "editor-source", ";", "workflow", "open-editor", "--answers",
                           "continue,continue,continue,continue,continue", ";", "workflow", "editor-source", "--fits",
                           sky.string(), ";", "workflow", "open-editor", ";", "editor", "state"});
    ASSERT_EQ(out.size(), 6u) << m_last.Errors;
    EXPECT_EQ(out[1]["Source"], nullptr) << "nothing has run yet";
    EXPECT_EQ(out[1]["Status"], "");

    const Json& opened = out[2];
    EXPECT_EQ(opened["EditorOpen"], true) << opened["Status"];
    EXPECT_EQ(opened["Status"], "The result is open in the editor.");
    EXPECT_EQ(opened["ResultReady"], true);
    EXPECT_EQ(opened["OpeningEditor"], false);
    // This message is soon replaced by the final one, so it is looked for in the history and not
    // in Status.
    EXPECT_NE(std::find(opened["Statuses"].begin(), opened["Statuses"].end(), "Opening the editor…"),
              opened["Statuses"].end());

    const Json& source = out[3]["Source"];
    ASSERT_TRUE(source.is_object()) << out[3];
    EXPECT_TRUE(source["Title"].get<std::string>().starts_with("M 31 · ")) << source["Title"];
    // The target's name, "M 31", has a space in it; the stem used for file names must have none.
    EXPECT_EQ(source["FileStem"].get<std::string>().find(' '), std::string::npos) << source["FileStem"];
    EXPECT_EQ(source["Kind"], "picture");
    EXPECT_EQ(source["Planes"], 3);
    EXPECT_EQ(source["Inputs"].size(), 4u) << "the four stacks";
    ASSERT_TRUE(fs::exists(sky));
    // FITS files are built of blocks of 2880 bytes, so a larger file holds more than a single
    // header block.
    EXPECT_GT(fs::file_size(sky), 2880u);
    // The result the editor gets: the four skies of their own levels are one neutral sky, and the field's stars
    // (all of one colour) are white.
    const FitsImage picture = FitsReader::Read(sky);
    ASSERT_EQ(picture.Planes.size(), 3u);
    // These spans point into picture, which has to outlive the measurements below.
    const std::vector<std::span<const float>> planes(picture.Planes.begin(), picture.Planes.end());
    const SkyBalance balance = BalanceOf(planes, picture.Width);
    ASSERT_GT(balance.Noise, 0);
    // The limit scales with the picture's own noise. The R, G and B stacks were made with skies of
    // 260, 200 and 150, so levels left as they were would lie far apart.
    EXPECT_LT(balance.Spread, 0.5 * balance.Noise) << "sky R " << balance.Skies[0].Median << ", G "
                                                   << balance.Skies[1].Median << ", B " << balance.Skies[2].Median;
    // A default ColourField, like the one the fixture drew the stacks from, so its stars are the
    // ones to look for in the result. The vector is named because the span taken from it below
    // does not own the stars.
    const std::vector<Star> stars = ColourField().Stars();
    const std::vector<double> heights =
        StarHeights(planes, picture.Width, picture.Height, std::span(stars).first(10), balance.Skies);
    // The R stack was drawn with a colour factor of 0.8 against 1.0 for G; a ratio left near 0.8
    // would miss 1.0 by 0.2 and fail.
    EXPECT_NEAR(heights[0] / heights[1], 1.0, 0.15) << "red over green";
    EXPECT_NEAR(heights[2] / heights[1], 1.0, 0.15) << "blue over green";

    EXPECT_EQ(out[4]["Status"], "The result is open in the editor.") << "the same result: only brought forward";
    EXPECT_EQ(out[5]["Title"], source["Title"]) << out[5].dump().substr(0, 400);
}

TEST_F(WorkflowCommands, TheCarouselHoldsTheStepsAWholeRunTakes) {
    const auto out = Hvvm({";", "workflow", "carousel", "--width", "1180"});
    ASSERT_EQ(out.size(), 2u) << m_last.Errors;
    const Json& cards = out[1]["Cards"];
    ASSERT_GT(cards.size(), 2u);
    EXPECT_EQ(cards[0]["Offset"], 0);
    EXPECT_EQ(cards[0]["Left"], 400);
    // Numbered as the graph numbers the workflow's steps, those a run passes over (switched off) among them.
    const std::string header = cards[0]["Header"];
    ASSERT_TRUE(header.starts_with("STEP 1 OF ")) << header;
    // "STEP 1 OF " is ten characters long, so substr(10) starts at the total. The total may exceed
    // the number of cards, since it also counts steps that are switched off. The prefix is
    // asserted first because stoul throws when no digits follow.
    EXPECT_GE(std::stoul(header.substr(10)), cards.size()) << header;
    EXPECT_EQ(cards[0]["StateText"], "Waiting");
    // The shift is a computed fraction, so it is compared with a tolerance rather than exactly.
    EXPECT_NEAR(cards[1]["Shift"].get<double>(), 333.2, 1e-9);
    EXPECT_EQ(cards[1]["Opacity"], 0.6);
}

TEST_F(WorkflowCommands, RefusesWhatItCannotDo) {
    struct Refused {
        std::vector<std::string> Args;
        std::string Error;
    };
    // These cases call RunProcess directly, since Hvvm would open a workflow first and the
    // refusals here concern a window that is missing or cannot be opened.
    for (const auto& [args, error] : std::vector<Refused>{
             {{"workflow", "state"}, "no workflow window is open"},
             {{"workflow", "open"}, "Select a target's frames to open its workflows."},
             {{"workflow", "open", "--inputs", "/nowhere/inputs.json"}, "inputs file"}}) {
        const auto result = RunProcess(HVVM_PATH, args);
        EXPECT_EQ(result.ExitCode, 1) << args.back();
        EXPECT_NE(result.Errors.find(error), std::string::npos) << result.Errors;
    }
    // The workflow opens normally here and the command after it fails, so the whole process is
    // expected to exit with 1. The returned lines are not needed; the message is read from m_last.
    Hvvm({";", "workflow", "step", "nowhere"}, 1);
    EXPECT_NE(m_last.Errors.find("has no step 'nowhere'"), std::string::npos) << m_last.Errors;
    Hvvm({";", "workflow", "run", "all", "--answers", "maybe"}, 1);
    EXPECT_NE(m_last.Errors.find("'maybe' is no answer"), std::string::npos) << m_last.Errors;
}

TEST_F(WorkflowCommands, ThePanelSetsAStepsSettingsAndGoesBackToTheRecipes) {
    const auto out = Hvvm({";", "workflow", "step", "blur", ";", "workflow", "set", "BlurStars", "0.25", ";",
                           "workflow", "set", "GradientDegree", "3", ";", "workflow", "reset", "BlurStars", ";",
                           "workflow", "panel", ";", "workflow", "fast", ";", "workflow", "full"});
    // Lines by index: open 0, step 1, the two sets 2 and 3, reset 4, panel 5, fast 6, full 7.
    ASSERT_EQ(out.size(), 8u) << m_last.Errors;
    EXPECT_EQ(out[1]["Editor"], "Blur");
    EXPECT_EQ(out[1]["Values"]["BlurStars"], 0.5);
    EXPECT_EQ(out[1]["Lists"]["GradientMethods"][0], "Veldrin: fit the sky");
    EXPECT_EQ(out[2]["Writes"], 1);
    // The panel's setting and the stored option have different names: BlurStars on the panel is
    // written to the step's SharpenStars.
    EXPECT_EQ(out[2]["Options"]["SharpenStars"], 0.25);
    // A known setting that belongs to another kind of step is not an error: the command succeeds
    // and writes nothing. An unknown name, by contrast, is refused with exit code 1.
    EXPECT_EQ(out[3]["Writes"], 0) << "the gradient's value is not the sharpening step's";
    EXPECT_EQ(out[4]["Default"], 0.5);
    EXPECT_EQ(out[5]["Options"]["SharpenStars"], 0.5);
    EXPECT_EQ(out[5]["NodeOptional"], true);
    EXPECT_TRUE(out[6]["Status"].get<std::string>().starts_with("Fast mode: ")) << out[6]["Status"];
    // The selected step is optional, so fast mode switches it off, and the full pipeline below
    // switches it on again.
    EXPECT_EQ(out[6]["NodeEnabled"], false);
    EXPECT_EQ(out[7]["Status"], "Full pipeline: all optional steps enabled.");
    EXPECT_EQ(out[7]["NodeEnabled"], true);
}

TEST_F(WorkflowCommands, ASavedSettingsFileLoadsBackTheStepsSettings) {
    const fs::path file = m_folders.Root() / "lrgb.vdflow";
    // The value is saved as 0.3 and then reset to 0.5 before the load, so a 0.3 seen afterwards
    // can only have come from the file. The step is selected again after the load to read its
    // options.
    const auto out = Hvvm({";", "workflow", "step", "blur", ";", "workflow", "set", "BlurStars", "0.3", ";", "workflow",
                           "save", file.string(), ";", "workflow", "reset", "BlurStars", ";", "workflow", "load",
                           file.string(), ";", "workflow", "step", "blur", ";", "workflow", "load",
                           (m_folders.Root() / "missing.vdflow").string()});
    ASSERT_EQ(out.size(), 8u) << m_last.Errors;
    const std::string saved = out[3]["Status"];
    EXPECT_TRUE(saved.starts_with("Saved the settings of ") && saved.ends_with(" to lrgb.vdflow.")) << saved;
    EXPECT_EQ(out[3]["StatusIsError"], false);
    std::ifstream in(file);
    const Json written = Json::parse(in);
    EXPECT_EQ(written["format"], "veldrin-workflow");
    EXPECT_EQ(written["version"], 1);
    EXPECT_EQ(written["target"], "M 31");
    EXPECT_EQ(out[4]["Options"]["SharpenStars"], 0.5);
    const std::string loaded = out[5]["Status"];
    EXPECT_TRUE(loaded.starts_with("Loaded ") && loaded.find(" settings made for M 31: ") != std::string::npos &&
                loaded.ends_with(" set. Run it to make the picture."))
        << loaded;
    EXPECT_EQ(out[6]["Options"]["SharpenStars"], 0.3);
    // A file that cannot be loaded is reported in the window's status; the process still exits
    // with 0, which Hvvm checks by default.
    EXPECT_EQ(out[7]["StatusIsError"], true);
    EXPECT_TRUE(out[7]["Status"].get<std::string>().starts_with("Could not load: ")) << out[7]["Status"];
}

TEST_F(WorkflowCommands, TheCropIsFramedAtItsPauseAndTheStepMakesThatSize) {
    // No answers are given, so the run waits at the crop and the frame can be set there before
    // "continue" lets the step run. The select numbers are X, Y, width and height.
    const auto out = Hvvm({";", "workflow", "run", "all", ";", "workflow", "review", ";", "workflow", "crop",
                           "--select", "20", "10", "100", "80", ";", "workflow", "crop", "--turn", "right", "--turn",
                           "left", ";", "workflow", "continue"});
    ASSERT_EQ(out.size(), 6u) << m_last.Errors;
    ASSERT_EQ(out[1]["PausedAt"], "crop") << out[1]["Status"];
    const Json& review = out[2];
    EXPECT_EQ(review["ShowReviewPane"], true);
    EXPECT_EQ(review["ReviewBusy"], false);
    EXPECT_EQ(review["ReviewFullSize"], true);
    EXPECT_GT(review["ReviewWidth"].get<int>(), 100);
    EXPECT_TRUE(review["ReviewHeaderText"].get<std::string>().starts_with("Frame the stack")) << review["ReviewHeaderText"];
    const Json& framed = out[3];
    EXPECT_EQ(framed["IsReviewCropping"], true);
    EXPECT_EQ(framed["CropSummary"], "100 × 80 px at (20, 10)");
    // Drawing a frame by hand switches the automatic trim off; otherwise two rules would decide
    // the same crop.
    EXPECT_EQ(framed["Options"]["AutoTrim"], false);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ(out[4]["CropSelection"], (Json{{"X", 20.0}, {"Y", 10.0}, {"Width", 100.0}, {"Height", 80.0}}))
        << "a quarter turn and back frames the same box";
    const Json& done = out[5];
    EXPECT_EQ(done["ShowReviewPane"], false);
    for (const Json& step : done["Steps"]) {
        if (step["Id"] == "crop") {
            // The step's own output has to have the framed size, 100 by 80, which shows that the
            // selection reached the step and not just the window.
            EXPECT_EQ(step["Outputs"]["main"]["Width"], 100);
            EXPECT_EQ(step["Outputs"]["main"]["Height"], 80);
        }
    }
}

TEST_F(WorkflowCommands, TheStoredCropResolvesAsTheEngineResolvesIt) {
    // Running to the crop first makes the picture, whose width and height are needed below to
    // resolve the crop.
    const auto out = Hvvm({";", "workflow", "run", "to", "crop", ";", "workflow", "step", "crop", ";", "workflow",
                           "crop", "--select", "30", "20", "90", "70", "--rotate", "12.34", "--aspect", "3"});
    ASSERT_EQ(out.size(), 4u) << m_last.Errors;
    const Json& crop = out[3];
    Json options = crop["Options"];
    options.erase("HasRotation");
    options.erase("IsFullFrame");
    // The 12.34 asked for is stored as 12.3. The tool below is given the stored options, so both
    // sides resolve the same rounded angle.
    EXPECT_EQ(options["RotationDegrees"], 12.3) << "stored to a tenth";
    const fs::path file = m_folders.Root() / "crop.json";
    std::ofstream(file) << options.dump();
    const auto resolved = RunProcess(HVTOOL_PATH, {"crop-resolve", std::to_string(crop["PictureWidth"].get<int>()),
                                                   std::to_string(crop["PictureHeight"].get<int>()), "--options",
                                                   file.string()});
    ASSERT_EQ(resolved.ExitCode, 0) << resolved.Errors;
    const Json engine = Json::parse(resolved.Output);
    for (const char* member : {"X", "Y", "Width", "Height"}) {
        // Compared as exact doubles, without a tolerance: a small difference in rounding between
        // the window's crop and the tool's fails the test.
        EXPECT_EQ(crop["CropSelection"][member].get<double>(), engine[member].get<double>()) << member;
    }
}

TEST_F(WorkflowCommands, TheGraphFitsItsLanesIntoTheRoomGiven) {
    const auto out = Hvvm({";", "workflow", "graph", ";", "workflow", "graph", "--fit", "700", "460"});
    ASSERT_EQ(out.size(), 3u) << m_last.Errors;
    const Json& tall = out[1];
    EXPECT_EQ(tall["Scale"], 1.0);
    EXPECT_EQ(tall["Lanes"], Json::array()) << "without room, one lane";
    ASSERT_GT(tall["Cards"].size(), 3u);
    EXPECT_EQ(tall["Cards"][0]["Box"], (Json{{"X", 16.0}, {"Y", 34.0}, {"Width", 200.0}, {"Height", 92.0}}));
    const Json& fitted = out[2];
    // Given a room of 700 by 460, the graph folds into at least two lanes and may shrink, but not
    // below 0.75. It must come out lower than the single lane and still hold the same number of
    // cards.
    EXPECT_GE(fitted["Lanes"].size(), 2u);
    EXPECT_GE(fitted["Scale"].get<double>(), 0.75);
    EXPECT_LE(fitted["Scale"].get<double>(), 1.0);
    EXPECT_LT(fitted["Height"].get<double>(), tall["Height"].get<double>());
    EXPECT_EQ(fitted["Cards"].size(), tall["Cards"].size());
}

TEST_F(WorkflowCommands, SettingTheCropOnThePictureRunsWhatItNeedsAndPausesThere) {
    const auto out = Hvvm({";", "workflow", "step", "crop", ";", "workflow", "crop", "--adjust", ";", "workflow",
                           "cancel"});
    ASSERT_EQ(out.size(), 4u) << m_last.Errors;
    // With no stack made, the summary can only name the rule. Once --adjust has run the steps
    // before the crop, there are bounds, and the summary begins "Auto-trim borders: " instead.
    EXPECT_EQ(out[1]["Values"]["CropSummary"], "Auto-trim dark stacking borders") << "the stack is not made yet";
    const Json& framed = out[2];
    EXPECT_EQ(framed["IsReviewCropping"], true);
    EXPECT_GT(framed["PictureWidth"].get<int>(), 0);
    EXPECT_NE(framed["AutoTrimBounds"], nullptr);
    EXPECT_TRUE(framed["CropSummary"].get<std::string>().starts_with("Auto-trim borders: ")) << framed["CropSummary"];
}

TEST_F(WorkflowCommands, RefusesPanelValuesItCannotTake) {
    // An unknown name, a word for a true or false setting, a fraction for an index, and a word for
    // a number. Each case runs in its own process, because a refused command makes that process
    // exit with 1.
    for (const auto& [args, error] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"workflow", "set", "Nowhere", "1"}, "'Nowhere' is no panel setting"},
             {{"workflow", "set", "BlurAuto", "maybe"}, "takes true or false"},
             {{"workflow", "set", "SpccModeIndex", "1.5"}, "takes a whole number"},
             {{"workflow", "crop", "--rotate", "lots"}, "--rotate must be a number"}}) {
        std::vector<std::string> commands{";"};
        commands.insert(commands.end(), args.begin(), args.end());
        Hvvm(commands, 1);
        EXPECT_NE(m_last.Errors.find(error), std::string::npos) << m_last.Errors;
    }
}

// "hvvm panels" lists the workflow window's model and one editor model per step kind, each with its properties.
TEST(HvvmWorkflowPanels, ThePanelsListTheWorkflowModelAndItsStepKindsEditors) {
    const UserFolders folders;
    const auto result = RunProcess(HVVM_PATH, {"panels"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const std::vector<Json> lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 1u);
    std::map<std::string, int> counts;
    for (const Json& panel : lines[0]["Panels"])
        counts[panel["Name"].get<std::string>()] = panel["Properties"].get<int>();
    for (const char* name : {"WorkflowViewModel", "Workflow.BlendStep", "Workflow.NarrowbandTuneStep",
                             "Workflow.StarStretchStep", "Workflow.ColourInputStep", "Workflow.ColorCalibrationStep",
                             "Workflow.StarRemovalStep", "Workflow.SharpenSettings", "Workflow.GradientStep",
                             "Workflow.EditorGradient", "Workflow.DenoiseSettings", "Workflow.CropStep",
                             "Workflow.MosaicStitchSettings"}) {
        // Checked before the lookup, because operator[] on the map would insert a missing name
        // with a count of 0.
        ASSERT_EQ(counts.count(name), 1u) << name;
        EXPECT_GT(counts[name], 0) << name;
    }
    // An exact count: giving this editor another property means changing this number too.
    EXPECT_EQ(counts["Workflow.ColourInputStep"], 1);
    // A panel missing from the list also fails here, as operator[] then yields 0.
    EXPECT_GT(counts["MainViewModel"], 0) << "the main window's panels stay listed";
}

} // namespace
} // namespace halvorn::testing
