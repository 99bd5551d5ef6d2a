#include "HvvmOutput.h"
#include "support/FitsFixture.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

TEST_F(EditorCommands, BadInputOpensNothing) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"editor", "open", File("stack.fits"), "--stars", File("small.fits")},
         "The stars layer is not the picture's size.\n"},
        {{"editor", "state"}, "No editor is open.\n"},
        {{"editor", "open", File("mono.fits"), ";", "editor", "set", "Nope", "1"}, "Unknown editor property 'Nope'.\n"},
        {{"editor", "open", File("mono.fits"), ";", "editor", "set", "Title", "x"},
         "Unknown editor property 'Title'.\n"},
    };
    for (const auto& [arguments, message] : cases) {
        Run(arguments, 1);
        EXPECT_EQ(m_errors.substr(m_errors.size() - std::min(m_errors.size(), message.size())), message);
    }
    Run({"editor", "open", File("missing.fits")}, 1);
    EXPECT_NE(m_errors.find("missing.fits"), std::string::npos);
}

TEST(EditorCommandsRealFrames, OpensTheM94Stack) {
    const std::string folder = SharedDataFolder("osc-m94");
    if (folder.empty()) {
        GTEST_SKIP() << "the shared M 94 frames are absent";
    }
    const UserFolders folders;
    TempDir out;
    std::vector<std::string> arguments{"stack", "--out", (out / "m94.fits").string(), "--min-matches", "8"};
    std::vector<std::string> frames;
    for (const auto& entry : fs::directory_iterator(folder)) {
        frames.push_back(entry.path().string());
    }
    std::sort(frames.begin(), frames.end());
    arguments.insert(arguments.end(), frames.begin(), frames.end());
    const ProcessResult stack = RunProcess(HVTOOL_PATH, arguments);
    ASSERT_EQ(stack.ExitCode, 0) << stack.Errors;
    const ProcessResult run = RunProcess(
        HVVM_PATH, {"editor", "open", (out / "m94.fits").string(), ";", "editor", "set", "Brightness", "0.2"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const auto lines = JsonLines(run.Output);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["Title"], "m94");
    EXPECT_EQ(lines[0]["IsColour"], true);
    EXPECT_GT(lines[0]["ImageWidth"], 500);
    EXPECT_EQ(lines[1]["History"][0]["Text"], "Picture: Background 0.20");
}

} // namespace
} // namespace halvorn::testing
