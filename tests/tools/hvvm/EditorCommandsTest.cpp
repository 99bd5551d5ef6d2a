#include "HvvmOutput.h"
#include "edit/ToneCurve.h"
#include "pictures/FitsReader.h"
#include "support/FitsFixture.h"
#include "support/PnmFile.h"
#include "support/FakeProgram.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/ToolFakes.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A generated 32-bit float FITS picture of planes (1 or 3) of width x height with a gradient and a star.
void WritePicture(const fs::path& path, int planes, int width, int height, double level) {
    std::vector<double> samples;
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                samples.push_back(x == width / 2 && y == height / 2 ? 0.9 : level + 0.001 * (x + y) + 0.01 * p);
            }
        }
    }
    std::vector<std::int64_t> axes{width, height};
    if (planes > 1) {
        axes.push_back(planes);
    }
    WriteBytes(path, FitsFile(-32, axes, samples));
}

class EditorCommands : public ::testing::Test {
protected:
    EditorCommands() {
        WritePicture(m_folders.Root() / "stack.fits", 3, 80, 60, 0.1);
        WritePicture(m_folders.Root() / "stars.fits", 3, 80, 60, 0.01);
        WritePicture(m_folders.Root() / "small.fits", 3, 40, 30, 0.01);
        WritePicture(m_folders.Root() / "mono.fits", 1, 80, 60, 0.1);
    }

    std::string File(const char* name) const { return (m_folders.Root() / name).string(); }

    // Runs hvvm with commands separated by ";"; each command's result.
    std::vector<Json> Run(const std::vector<std::string>& arguments, int exitCode = 0) {
        const ProcessResult result = RunProcess(HVVM_PATH, arguments);
        EXPECT_EQ(result.ExitCode, exitCode) << result.Errors;
        m_errors = result.Errors;
        return JsonLines(result.Output);
    }

    UserFolders m_folders;
    std::string m_errors;
};

TEST_F(EditorCommands, OpensAPictureWithItsLayersAndOneStep) {
    const auto lines = Run({"editor", "open", File("stack.fits"), "--stars", File("stars.fits")});
    ASSERT_EQ(lines.size(), 1u);
    const Json& state = lines[0];
    EXPECT_EQ(state["Title"], "stack");
    EXPECT_EQ(state["FileStem"], "stack");
    EXPECT_EQ(state["Detail"], m_folders.Root().string());
    EXPECT_EQ(state["Kind"], "picture");
    EXPECT_EQ(state["ImageWidth"], 80);
    EXPECT_EQ(state["ImageHeight"], 60);
    EXPECT_EQ(state["IsColour"], true);
    EXPECT_EQ(state["HasStars"], true);
    EXPECT_EQ(state["StarsFrom"], "stars.fits");
    EXPECT_EQ(state["ActiveLayerSectionLabel"], "PICTURE (STARLESS)");
    EXPECT_EQ(state["Busy"], false);
    EXPECT_EQ(state["Idle"], true);
    ASSERT_EQ(state["History"].size(), 1u);
    EXPECT_EQ(state["History"][0]["Text"], "Opened \u00b7 stack");
    EXPECT_EQ(state["History"][0]["Tip"], "The step on screen");
    EXPECT_EQ(state["KeptPixelPairs"], 1);
    EXPECT_EQ(state["Looks"].size(), 2u);
    EXPECT_EQ(state["Looks"][1]["Brightness"], 0.15);
    EXPECT_EQ(state["CurveColor"], "#E6EDF3");
    EXPECT_EQ(state["CurrentCurve"], Json::parse("[[0.0, 0.0], [1.0, 1.0]]"));
    EXPECT_EQ(state["StretchOpen"], true);
    EXPECT_EQ(state["IsLookTab"], true);
}

TEST_F(EditorCommands, TheNoiseReductionsSettingsAreReachedAndRecordNoStep) {
    const auto lines = Run({"editor", "open", File("mono.fits"), ";", "editor", "set", "Denoise.SeparateColor",
                            "false", ";", "editor", "set", "Denoise.SeparateFrequency", "false", ";", "editor", "set",
                            "Denoise.Strength", "0.6", ";", "editor", "set", "Denoise.SeparateFrequency", "true", ";",
                            "editor", "default", "Denoise.Scale", ";", "editor", "default", "Denoise.Full"});
    ASSERT_EQ(lines.size(), 7u);
    // A grey picture: no colour rows, whatever the colour separation says.
    EXPECT_EQ(lines[0]["Denoise"]["IsColour"], false);
    EXPECT_EQ(lines[0]["Denoise"]["ShowColorSeparation"], false);
    EXPECT_EQ(lines[0]["Denoise"]["HfIntensityLabel"], "HF");
    const Json& seeded = lines[4]["Denoise"];
    EXPECT_EQ(seeded["Strength"], 0.6);
    EXPECT_EQ(seeded["HfIntensity"], 0.6);
    EXPECT_EQ(seeded["LfColor"], 0.6);
    EXPECT_EQ(seeded["ShowScale"], true);
    EXPECT_EQ(lines[4]["History"].size(), 1u);
    EXPECT_EQ(lines[5], Json::parse(R"({"Name":"Denoise.Scale","Default":30.0})"));
    EXPECT_EQ(lines[6]["Default"], nullptr);
    Run({"editor", "open", File("mono.fits"), ";", "editor", "set", "Denoise.Loudness", "1"}, 1);
    EXPECT_NE(m_errors.find("Unknown editor property 'Denoise.Loudness'."), std::string::npos) << m_errors;
}

TEST_F(EditorCommands, TheNoiseReductionsSettingsAreKeptForTheNextEditor) {
    Run({"editor", "open", File("stack.fits"), ";", "editor", "set", "Denoise.Strength", "0.3", ";", "editor", "set",
         "Denoise.Iterations", "3.5"});
    // The command printed once the delayed save was done.
    std::ifstream file(m_folders.SettingsFile());
    const Json settings = Json::parse(file);
    EXPECT_EQ(settings["Tools"]["DenoiseStrength"], 0.3);
    EXPECT_EQ(settings["Tools"]["DenoiseIterations"], 4);
    const auto next = Run({"editor", "open", File("stack.fits")});
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0]["Denoise"]["Strength"], 0.3);
    EXPECT_EQ(next[0]["Denoise"]["Iterations"], 4.0);
}

TEST_F(EditorCommands, WithNothingOutsideTheBuiltInMethodsAreOfferedAndTheStarsCannotBeTakenOut) {
    const auto lines = Run({"editor", "open", File("stack.fits"), ";", "editor", "set", "BlurStars", "0.3", ";",
                            "editor", "remove-stars", ";", "editor", "default", "BlurPsf"});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3]["Default"], 3.0);
    const Json& opened = lines[0];
    EXPECT_EQ(opened["BlurAvailable"], true);
    EXPECT_EQ(opened["BlurIsBuiltIn"], true);
    EXPECT_EQ(opened["BlurToolBadge"], "Built-in");
    EXPECT_EQ(opened["DenoiseToolName"], "Veldrin wavelet (built-in)");
    EXPECT_EQ(opened["StarToolBadge"], "Unavailable");
    EXPECT_EQ(opened["ShowStarButtons"], false);
    EXPECT_EQ(opened["CanRemoveStars"], true);
    EXPECT_EQ(opened["GradientDegree"], 1.0);
    EXPECT_EQ(opened["ToolArguments"]["StarRemoval"], Json::array());
    EXPECT_EQ(lines[1]["BlurStars"], 0.3);
    EXPECT_EQ(lines[1]["History"].size(), 1u);
    EXPECT_EQ(lines[2]["HasStars"], false);
    EXPECT_EQ(lines[2]["StatusIsError"], true);
    std::ifstream file(m_folders.SettingsFile());
    EXPECT_EQ(Json::parse(file)["Tools"]["BlurStars"], 0.3);
}

TEST_F(EditorCommands, TheStarsAreTakenOutMergedAndDroppedByTheProgramNamedInTheSettings) {
    const fs::path fake = WriteFakeProgram(m_folders.Root() / "rc" / "rc-astro", FakeRcAstro);
    const ScopedVariable log("FAKE_LOG", File("log.txt"));
    const ScopedVariable seen("FAKE_SEEN", File("seen.fits"));
    {
        fs::create_directories(m_folders.SettingsFile().parent_path());
        std::ofstream settings(m_folders.SettingsFile());
        settings << Json{{"RcAstroPath", fake.string()}, {"Tools", {{"StarUnscreen", true}}}}.dump();
    }
    const auto lines = Run({"editor", "open", File("stack.fits"), ";", "editor", "remove-stars", ";", "editor",
                            "merge-stars", ";", "editor", "undo", ";", "editor", "drop-stars"});
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0]["StarToolBadge"], "StarXTerminator");
    EXPECT_EQ(lines[0]["CanUnscreen"], true);
    EXPECT_EQ(lines[0]["ToolArguments"]["StarRemoval"], Json::array({"--unscreen"}));
    const Json& removed = lines[1];
    EXPECT_EQ(removed["HasStars"], true);
    EXPECT_EQ(removed["StarsFrom"], "this picture");
    EXPECT_EQ(removed["CanRemoveStars"], false);
    EXPECT_EQ(removed["History"][0]["Text"], "Took the stars out (StarXTerminator): the stars are a layer of their own");
    EXPECT_FALSE(removed["Run"]["ProgressValues"].empty());
    const Json& merged = lines[2];
    EXPECT_EQ(merged["HasStars"], false);
    EXPECT_EQ(merged["IsMergedLayer"], true);
    EXPECT_EQ(merged["History"][0]["Text"], "Merged Picture and Stars layers for final touches");
    EXPECT_EQ(lines[3]["HasStars"], true);
    const Json& dropped = lines[4];
    EXPECT_EQ(dropped["HasStars"], false);
    EXPECT_EQ(dropped["Status"], "The stars layer is gone.");
    EXPECT_EQ(dropped["History"][0]["Text"], "Dropped the stars layer");
}

TEST_F(EditorCommands, LookStepsUndoRedoAndGoTo) {
    const auto lines =
        Run({"editor", "open",   File("mono.fits"), ";",      "editor", "set",    "Brightness", "0.2",    ";",
             "editor", "set",    "ScnrAmount",      "0.5",    ";",      "editor", "undo",       ";",      "editor",
             "redo",   ";",      "editor",          "goto",   "0",      ";",      "editor",     "goto",   "9",
             ";",      "editor", "default",         "HueRed", ";",      "editor", "default",    "Nothing"});
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0]["IsColour"], false);
    EXPECT_EQ(lines[1]["History"][0]["Text"], "Picture: Background 0.20");
    EXPECT_EQ(lines[1]["Brightness"], 0.2);
    EXPECT_EQ(lines[2]["History"][0]["Text"], "Picture: SCNR green 0.50 (average neutral)");
    EXPECT_EQ(lines[2]["UndoTip"], "Undo: Picture: SCNR green 0.50 (average neutral)");
    EXPECT_EQ(lines[3]["Moved"], true);
    EXPECT_EQ(lines[3]["ScnrAmount"], 0.0);
    EXPECT_EQ(lines[3]["RedoTip"], "Redo: Picture: SCNR green 0.50 (average neutral)");
    EXPECT_EQ(lines[4]["ScnrAmount"], 0.5);
    EXPECT_EQ(lines[5]["Brightness"], 0.11);
    EXPECT_EQ(lines[5]["StepIndex"], 0);
    EXPECT_EQ(lines[5]["Status"], "At step 1: Opened \u00b7 mono");
    EXPECT_EQ(lines[6]["Moved"], false);
    EXPECT_EQ(lines[7], Json::parse(R"({"Name": "HueRed", "Default": 0.0})"));
    EXPECT_EQ(lines[8]["Default"], nullptr);
}

TEST_F(EditorCommands, CurvesLayersResetsLooksAndCards) {
    const fs::path look = m_folders.Root() / "look.json";
    const auto lines = Run({"editor",
                            "open",
                            File("stack.fits"),
                            "--stars",
                            File("stars.fits"),
                            ";",
                            "editor",
                            "layer",
                            "1",
                            ";",
                            "editor",
                            "curve",
                            "0,0;0.3,0.4;0.6,0.7;1,1",
                            ";",
                            "editor",
                            "look",
                            "--out",
                            look.string(),
                            "--layer",
                            "1",
                            ";",
                            "editor",
                            "reset",
                            "look",
                            ";",
                            "editor",
                            "fold",
                            "curves",
                            ";",
                            "editor",
                            "set",
                            "InspectorTab",
                            "2",
                            ";",
                            "editor",
                            "close"});
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1]["StarsActive"], true);
    EXPECT_EQ(lines[1]["BrightnessLabel"], "Star brightness");
    EXPECT_EQ(lines[2]["History"][0]["Text"], "Stars: RGB curve (4 points)");
    EXPECT_EQ(lines[2]["CurrentCurve"].size(), 4u);
    EXPECT_EQ(lines[3]["Look"]["Master"].size(), 4u);
    EXPECT_TRUE(fs::exists(look));
    EXPECT_EQ(lines[4]["History"][0]["Text"], "Stars: reset stretch, curves and color");
    EXPECT_EQ(lines[5]["CurvesOpen"], true);
    EXPECT_EQ(lines[5]["EditorFolded"], "look=curves,tools=gradient,frame=title");
    EXPECT_EQ(lines[6]["ShowLayerBar"], false);
    EXPECT_EQ(lines[7]["Closed"], true);

    // The saved look opens again; the remembered card too.
    const auto again = Run({"editor", "open", File("stack.fits"), "--look", look.string()});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]["CurrentCurve"].size(), 4u);
    EXPECT_EQ(again[0]["CurvesOpen"], true);
}

TEST_F(EditorCommands, PreviewDetailReadoutAndComparison) {
    const fs::path preview = m_folders.Root() / "preview.png";
    const fs::path crop = m_folders.Root() / "crop.png";
    const fs::path before = m_folders.Root() / "before.png";
    const auto lines = Run({"editor", "open", File("stack.fits"), "--stars", File("stars.fits"), ";", "editor",
                            "preview", "--png", preview.string(), ";", "editor", "view", "10", "10", "20", "20",
                            "--zoom", "4", "--burst", "5", ";", "editor", "preview", "--crop-png", crop.string(), ";",
                            "editor", "pointer", "12.5", "20", ";", "editor", "set", "Brightness", "0.4", ";",
                            "editor", "compare", "on", "--png", before.string(), ";", "editor", "pointer", "none"});
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0]["PreviewWidth"], 80);
    EXPECT_EQ(lines[0]["PreviewHeight"], 60);
    EXPECT_EQ(lines[0]["Histogram"].size(), 256u);
    EXPECT_EQ(lines[0]["CanCompare"], true);
    EXPECT_EQ(lines[0]["CropRect"], Json::parse("[0.0, 0.0, 0.0, 0.0]"));
    EXPECT_TRUE(fs::exists(preview));
    // Five reports of one burst ask for one render, which renders the detail and the preview.
    const Json& before5 = lines[1]["Counters"];
    const Json& after5 = lines[2]["Counters"];
    EXPECT_EQ(after5["RenderRequests"].get<int>() - before5["RenderRequests"].get<int>(), 1);
    EXPECT_EQ(after5["CropRenders"].get<int>() - before5["CropRenders"].get<int>(), 1);
    EXPECT_EQ(lines[2]["CropRect"], Json::parse("[7.0, 7.0, 26.0, 26.0]"));
    EXPECT_EQ(lines[2]["CropImageWidth"], 26);
    EXPECT_TRUE(fs::exists(crop));
    const std::string readout = lines[4]["PixelInfo"];
    EXPECT_EQ(readout.rfind("X 12  Y 20   ·   shown  R ", 0), 0u) << readout;
    EXPECT_NE(readout.find("linear picture  R "), std::string::npos) << readout;
    EXPECT_NE(readout.find("linear stars  R "), std::string::npos) << readout;
    EXPECT_EQ(lines[4]["ShowPixelInfo"], true);
    EXPECT_EQ(lines[6]["ComparingOriginal"], true);
    EXPECT_EQ(lines[6]["Counters"]["BeforeRenders"], 1);
    EXPECT_TRUE(fs::exists(before));
    EXPECT_EQ(lines[7]["PixelInfo"], "");
    EXPECT_EQ(lines[7]["ShowPixelInfo"], false);
}

// Reads a whole file's bytes.
std::string Bytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST_F(EditorCommands, SavesWhatTheEngineRendersAndCancelsCleanly) {
    const fs::path look = m_folders.Root() / "look.json";
    const fs::path saved = m_folders.Root() / "A.tif";
    const fs::path stacks = m_folders.Root() / "stacks";
    const fs::path copied = m_folders.Root() / "copied.png";
    const auto lines = Run({"editor", "open", File("stack.fits"), "--input", File("stack.fits"), "--input",
                            File("mono.fits"), ";", "editor", "set", "Brightness", "0.3", ";", "editor", "look",
                            "--out", look.string(), ";", "editor", "save", saved.string(), ";", "editor", "save",
                            File("A.jpg"), ";", "editor", "save-layers", File("layers.fits"), ";", "editor",
                            "save-stacks", stacks.string(), ";", "editor", "copy", "--png", copied.string()});
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[3]["Run"]["Statuses"], Json::parse(R"(["Saving\u2026", "Saved A.tif."])"));
    EXPECT_GE(lines[3]["Run"]["ProgressReports"].get<int>(), 1);
    EXPECT_EQ(lines[3]["Run"]["CancelToIdleMs"], nullptr);
    EXPECT_EQ(lines[3]["History"].size(), 2u); // saving records no step
    EXPECT_EQ(lines[4]["Status"], "Saved A.jpg.");
    EXPECT_TRUE(fs::exists(File("A.jpg")));
    EXPECT_EQ(lines[5]["Status"], "Saved the linear picture as " + File("layers.fits") + ".");
    EXPECT_EQ(lines[5]["LayersFileName"], "stack_linear.fits");
    EXPECT_EQ(lines[6]["Status"], "Saved 2 stacks in " + stacks.string() + ": stack.fits, mono.fits.");
    EXPECT_EQ(lines[6]["SaveStacksText"], "Save the 2 stacks it is made from\u2026");
    EXPECT_EQ(lines[7]["Status"], "Picture copied (80 \u00d7 60) - paste it into a post or a message.");
    EXPECT_TRUE(fs::exists(copied));

    // The same pixels hvtool renders of the look the editor wrote.
    const fs::path rendered = m_folders.Root() / "R.tif";
    const ProcessResult render =
        RunProcess(HVTOOL_PATH, {"render", File("stack.fits"), rendered.string(), "--full", "--look", look.string()});
    ASSERT_EQ(render.ExitCode, 0) << render.Errors;
    EXPECT_TRUE(Bytes(saved) == Bytes(rendered));
}

TEST_F(EditorCommands, ACancelledSaveLeavesNoFileAndTheOlderOne) {
    WritePicture(m_folders.Root() / "large.fits", 3, 6000, 4000, 0.1);
    const fs::path older = m_folders.Root() / "older.tif";
    {
        std::ofstream(older) << "older";
    }
    const auto lines = Run({"editor", "open", File("large.fits"), ";", "editor", "save", File("gone.tif"),
                            "--cancel-at", "0", ";", "editor", "save", older.string(), "--cancel-at", "0"});
    ASSERT_EQ(lines.size(), 3u);
    for (const Json& line : {lines[1], lines[2]}) {
        EXPECT_EQ(line["Status"], "Cancelled.");
        EXPECT_EQ(line["StatusIsError"], false);
        ASSERT_NE(line["Run"]["CancelToIdleMs"], nullptr);
        EXPECT_LT(line["Run"]["CancelToIdleMs"].get<double>(), 1000.0);
    }
    EXPECT_FALSE(fs::exists(File("gone.tif")));
    EXPECT_FALSE(fs::exists(File("gone.tif") + ".part"));
    EXPECT_TRUE(Bytes(older) == "older");
    EXPECT_FALSE(fs::exists(older.string() + ".part"));
}

TEST_F(EditorCommands, BadInputOpensNothing) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"editor", "open", File("stack.fits"), "--stars", File("small.fits")},
         "The stars layer is not the picture's size.\n"},
        {{"editor", "state"}, "No editor is open.\n"},
        {{"editor", "open", File("mono.fits"), ";", "editor", "set", "Nope", "1"}, "Unknown editor property 'Nope'.\n"},
        {{"editor", "open", File("mono.fits"), ";", "editor", "set", "Title", "x"},
         "Unknown editor property 'Title'.\n"},
        {{"editor", "open", File("mono.fits"), ";", "editor", "set", "CropSelection", "1,2,3"},
         "CropSelection takes x,y,width,height, not '1,2,3'.\n"},
        {{"editor", "open", File("mono.fits"), ";", "editor", "crop-turn", "45"},
         "crop-turn takes -90 or 90, not '45'.\n"},
        {{"editor", "open", File("mono.fits"), ";", "editor", "orient", "5"}, "orient takes 0 to 4, not '5'.\n"},
    };
    for (const auto& [arguments, message] : cases) {
        Run(arguments, 1);
        EXPECT_EQ(m_errors.substr(m_errors.size() - std::min(m_errors.size(), message.size())), message);
    }
    Run({"editor", "open", File("missing.fits")}, 1);
    EXPECT_NE(m_errors.find("missing.fits"), std::string::npos);
}

// The stack hvtool makes of the shared M 94 night, in the folder; empty when the frames are absent.
fs::path M94Stack(const TempDir& out) {
    const std::string folder = SharedDataFolder("osc-m94");
    if (folder.empty()) {
        return {};
    }
    std::vector<std::string> arguments{"stack", "--out", (out / "m94.fits").string(), "--min-matches", "8"};
    std::vector<std::string> frames;
    for (const auto& entry : fs::directory_iterator(folder)) {
        frames.push_back(entry.path().string());
    }
    std::sort(frames.begin(), frames.end());
    arguments.insert(arguments.end(), frames.begin(), frames.end());
    const ProcessResult stack = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(stack.ExitCode, 0) << stack.Errors;
    return out / "m94.fits";
}

// The three planes of a picture file as its reader gives them (16-bit samples as 0..65535).
std::vector<FloatBuffer> PlanesOf(const fs::path& path) {
    FitsImage image = FitsReader::Read(path);
    if (image.Planes.empty()) {
        return {image.Data};
    }
    return image.Planes;
}

// The planes of a picture a decoder wrote as PNM, held as the TIFF reader holds them: 0..65535, rows bottom-up.
std::vector<FloatBuffer> DecodedPlanes(const std::string& program, const std::vector<std::string>& arguments,
                                       const fs::path& output) {
    const PnmPicture picture = DecodeToPnm(program, arguments, output);
    std::vector<FloatBuffer> planes(static_cast<std::size_t>(picture.Channels),
                                    FloatBuffer(static_cast<std::size_t>(picture.Width) * picture.Height));
    const double toWords = 65535.0 / picture.MaxValue;
    for (int row = 0; row < picture.Height; ++row) {
        for (int x = 0; x < picture.Width; ++x) {
            for (int p = 0; p < picture.Channels; ++p) {
                const std::size_t from = (static_cast<std::size_t>(row) * picture.Width + x) * picture.Channels + p;
                planes[p][static_cast<std::size_t>(picture.Height - 1 - row) * picture.Width + x] =
                    static_cast<float>(picture.Samples[from] * toWords);
            }
        }
    }
    return planes;
}

// The largest and the mean difference of two pictures' samples.
std::pair<double, double> Differences(const std::vector<FloatBuffer>& a, const std::vector<FloatBuffer>& b) {
    double largest = 0;
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t p = 0; p < std::min(a.size(), b.size()); ++p) {
        for (std::size_t i = 0; i < std::min(a[p].size(), b[p].size()); ++i) {
            const double difference = std::abs(static_cast<double>(a[p][i]) - b[p][i]);
            largest = std::max(largest, difference);
            sum += difference;
            ++count;
        }
    }
    return {largest, count == 0 ? 0.0 : sum / static_cast<double>(count)};
}

TEST(EditorCommandsRealFrames, OpensTheM94StackAndSavesWhatTheEngineRenders) {
    const UserFolders folders;
    TempDir out;
    const fs::path stack = M94Stack(out);
    if (stack.empty()) {
        GTEST_SKIP() << "the shared M 94 frames are absent";
    }
    const fs::path look = out / "look.json";
    const std::string curve = "0,0;0.25,0.4;0.6,0.75;1,1";
    const ProcessResult run = RunProcess(
        HVVM_PATH, {"editor",      "open",  stack.string(), ";",          "editor", "set",   "Brightness",
                    "0.2",         ";",     "editor",       "set",        "HighlightCompress", "0",     ";",
                    "editor",      "set",   "Saturation",   "1",          ";",      "editor", "look", "--out",
                    look.string(), ";",     "editor",       "save",       (out / "A.tif").string(), ";",
                    "editor",      "curve", curve,          ";",          "editor", "save",  (out / "B.tif").string(),
                    ";",           "editor", "save",        (out / "B.jpg").string(), ";", "editor", "save",
                    (out / "B.jxl").string(), ";", "editor", "save-layers", (out / "layers.fits").string(), ";",
                    "editor", "pointer", "100.5", "200.5", ";", "editor", "pointer", "401", "302"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const auto lines = JsonLines(run.Output);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0]["Title"], "m94");
    EXPECT_EQ(lines[0]["IsColour"], true);
    EXPECT_GT(lines[0]["ImageWidth"], 500);
    EXPECT_EQ(lines[1]["History"][0]["Text"], "Picture: Background 0.20");

    // The saved picture is the engine's full render of the look the editor wrote.
    const fs::path rendered = out / "R.tif";
    const ProcessResult render =
        RunProcess(HVTOOL_PATH, {"render", stack.string(), rendered.string(), "--full", "--look", look.string()});
    ASSERT_EQ(render.ExitCode, 0) << render.Errors;
    const auto saved = PlanesOf(out / "A.tif");
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_LE(Differences(saved, PlanesOf(rendered)).first, 1.0);

    // A master curve on a point-wise look: each channel the curve of the picture before it.
    const std::vector<CurvePoint> points{{0, 0}, {0.25, 0.4}, {0.6, 0.75}, {1, 1}};
    const ToneCurve master(points);
    std::vector<FloatBuffer> expected = saved;
    for (FloatBuffer& plane : expected) {
        for (float& sample : plane) {
            sample = static_cast<float>(std::round(master.Evaluate(sample / 65535.0) * 65535.0));
        }
    }
    const auto curved = PlanesOf(out / "B.tif");
    EXPECT_LE(Differences(curved, expected).first, 2.0);

    // The JPEG and the JPEG XL are the TIFF within their loss, which the stack's pixel noise makes a few 8-bit levels
    // on average (1.5 % and 1 % of the range allow for it; a picture turned over or shifted is far off).
    EXPECT_LT(Differences(DecodedPlanes("/usr/bin/djpeg", {"-pnm", "-outfile", (out / "jpg.ppm").string(),
                                                           (out / "B.jpg").string()},
                                        out / "jpg.ppm"),
                          curved)
                  .second,
              0.015 * 65535);
    EXPECT_LT(
        Differences(DecodedPlanes("/usr/bin/djxl", {(out / "B.jxl").string(), (out / "jxl.ppm").string()},
                                  out / "jxl.ppm"),
                    curved)
            .second,
        0.01 * 65535);

    // The layer file times its scale gives the linear values the readout shows.
    const FitsImage layer = FitsReader::Read(out / "layers.fits");
    const double scale = std::stod(layer.Header.at("XKSCALE"));
    ASSERT_EQ(layer.Planes.size(), 3u);
    const std::pair<int, int> readAt[] = {{100, 200}, {401, 302}};
    for (std::size_t k = 0; k < 2; ++k) {
        const std::string readout = lines[11 + k]["PixelInfo"];
        const std::size_t at = readout.find("linear  R ");
        ASSERT_NE(at, std::string::npos) << readout;
        std::istringstream values(readout.substr(at + 10));
        double red = 0;
        double green = 0;
        double blue = 0;
        std::string g;
        std::string b;
        values >> red >> g >> green >> b >> blue;
        const auto [x, y] = readAt[k];
        const std::size_t i = static_cast<std::size_t>(layer.Height - 1 - y) * layer.Width + x; // rows bottom-up
        const double shown[] = {red, green, blue};
        for (std::size_t p = 0; p < 3; ++p) {
            EXPECT_NEAR(layer.Planes[p][i] * scale, shown[p], 1e-4 * scale + 1e-4 * std::abs(shown[p])) << readout;
        }
    }
}

// A sample of a saved picture whose planes hold their rows bottom up, by its place from the top left.
float At(const std::vector<FloatBuffer>& planes, int width, int height, std::size_t plane, int x, int y) {
    return planes[plane][static_cast<std::size_t>(height - 1 - y) * width + x];
}

// The largest difference between a picture and what a place mapping says it should show of another.
double LargestOff(const std::vector<FloatBuffer>& picture, int width, int height, const std::vector<FloatBuffer>& from,
                  int fromWidth, int fromHeight, const std::function<std::pair<int, int>(int, int)>& source) {
    double largest = 0;
    for (std::size_t p = 0; p < picture.size(); ++p) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto [sx, sy] = source(x, y);
                largest = std::max(largest, std::abs(static_cast<double>(At(picture, width, height, p, x, y)) -
                                                     At(from, fromWidth, fromHeight, p, sx, sy)));
            }
        }
    }
    return largest;
}

TEST(EditorCommandsRealFrames, ACropTurnAndMirrorOfTheM94StackShowTheSamePixelsMoved) {
    const UserFolders folders;
    TempDir out;
    const fs::path stack = M94Stack(out);
    if (stack.empty()) {
        GTEST_SKIP() << "the shared M 94 frames are absent";
    }
    const auto path = [&](const char* name) { return (out / name).string(); };
    // A point-wise look: each shown pixel depends on that pixel alone, so a moved pixel shows the same.
    std::vector<std::string> commands{"editor", "open", stack.string(), ";", "editor", "set", "Brightness", "0.2", ";",
                                      "editor", "set", "HighlightCompress", "0", ";", "editor", "set", "Saturation",
                                      "1", ";", "editor", "curve", "0,0;0.3,0.45;1,1", ";", "editor", "save",
                                      path("A.tif"), ";", "editor", "set", "IsCropping", "true", ";", "editor", "set",
                                      "CropSelection", "60,80,300,400", ";", "editor", "apply-crop", ";", "editor",
                                      "save", path("C.tif"), ";", "editor", "orient", "1", ";", "editor", "save",
                                      path("D.tif"), ";", "editor", "orient", "3", ";", "editor", "save",
                                      path("E.jpg")};
    for (int mirror = 0; mirror < 10; ++mirror) {
        commands.insert(commands.end(), {";", "editor", "orient", "3"});
    }
    const ProcessResult run = RunProcess(HVVM_PATH, commands);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const auto lines = JsonLines(run.Output);
    ASSERT_EQ(lines.size(), 24u);
    const int width = lines[0]["ImageWidth"];
    const int height = lines[0]["ImageHeight"];
    const Json& cropped = lines[8];
    EXPECT_EQ(cropped["History"][0]["Text"], "Cropped to 300 × 400 px (from " + std::to_string(width) + " × " +
                                                 std::to_string(height) + ")");
    EXPECT_EQ(cropped["ImageWidth"], 300);
    EXPECT_FALSE(cropped["IsCropping"]);

    const auto original = PlanesOf(out / "A.tif");
    const auto window = PlanesOf(out / "C.tif");
    const auto inWindow = [](int x, int y) { return std::pair{x + 60, y + 80}; };
    EXPECT_LE(LargestOff(window, 300, 400, original, width, height, inWindow), 1.0)
        << "the cropped picture is the earlier picture's window";
    const auto turned = PlanesOf(out / "D.tif");
    EXPECT_EQ(lines[10]["ImageWidth"], 400);
    EXPECT_LE(LargestOff(turned, 400, 300, window, 300, 400, [](int x, int y) { return std::pair{y, 399 - x}; }), 1.0)
        << "turned clockwise";
    // The JPEG of the mirrored picture is the turned one mirrored, within its loss.
    const auto mirrored = DecodedPlanes("/usr/bin/djpeg", {"-pnm", "-outfile", path("E.ppm"), path("E.jpg")},
                                        out / "E.ppm");
    std::vector<FloatBuffer> expected = turned;
    for (std::size_t p = 0; p < expected.size(); ++p) {
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 400; ++x) {
                expected[p][static_cast<std::size_t>(299 - y) * 400 + x] = At(turned, 400, 300, p, 399 - x, y);
            }
        }
    }
    EXPECT_LT(Differences(mirrored, expected).second, 0.015 * 65535);
    EXPECT_GT(Differences(mirrored, turned).second, Differences(mirrored, expected).second) << "and not unmirrored";

    // Ten mirrors later the history keeps pixels for the opening picture and the newest three steps only.
    EXPECT_EQ(lines.back()["KeptPixelPairs"], 4);
}

} // namespace
} // namespace halvorn::testing
