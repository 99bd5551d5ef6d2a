/*
 * Exercises hvvm's mosaic window from the command line: loading panels, laying them out,
 * stitching, zooming, saving, and picking scanned targets. Tests call the fixture's Hvvm helper,
 * which runs one process, checks its exit code and returns one JSON value per command, in order.
 * Window state lives only as long as that process, so a test puts the steps that depend on each
 * other into one call joined by ";". For runs expected to fail the helper returns nothing, and the
 * test reads the error text the helper kept.
 */
#include "HvvmOutput.h"
#include "pictures/FitsReader.h"
#include "support/GeneratedNight.h"
#include "support/MosaicSky.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Two panels of the generated sky, stitched, trimmed, saved and listed from outside through hvvm, on the test's
// own user folders (the recipes go to its local data folder).
class MosaicCommands : public ::testing::Test {
protected:
    // Both panels start at the top of the sky, one at its left edge and the other shifted by
    // SkyWidth - PanelWidth so that it ends at the right edge.
    MosaicCommands() {
        const MosaicSky sky;
        m_a = sky.Panel(m_dir, "a.fits", 0, 0, 0, 1);
        m_b = sky.Panel(m_dir, "b.fits", SkyWidth - PanelWidth, 0, 0.02f, 2);
    }
    // Returns an empty vector when a failure is expected, so such calls are judged by m_errors.
    // That member is overwritten by every call and has to be checked before the next one. The exit
    // code uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value; callers therefore assert the line count before indexing.
    std::vector<Json> Hvvm(const std::vector<std::string>& arguments, int expectedCode = 0) {
        const ProcessResult result = RunProcess(HVVM_PATH, arguments);
        EXPECT_EQ(result.ExitCode, expectedCode) << result.Errors;
        m_errors = result.Errors;
        return expectedCode == 0 ? JsonLines(result.Output) : std::vector<Json>{};
    }

    UserFolders m_folders;
    TempDir m_dir;
    std::string m_a;
    std::string m_b;
    std::string m_errors;
};

TEST_F(MosaicCommands, StitchesTrimsSavesAndListsTheRecipe) {
    const std::string out = (m_dir / "m.fits").string();
    // The order matters: the stitch provides the result that the later brightness trim and save
    // work on, and the library is listed last so that it can show the recipe of the saved mosaic.
    const auto lines = Hvvm(
        {"mosaic", "open", "--files", m_a,       m_b,      ";", "mosaic", "set", "FeatherPercent",  "25", ";", "mosaic",
         "stitch", ";",    "mosaic",  "select",  "2",      ";", "mosaic", "set", "PanelBrightness", "40", ";", "mosaic",
         "save",   out,    ";",       "library", "mosaics"});
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0]["PanelCount"], 2);
    EXPECT_EQ(lines[0]["Panels"][0]["FileName"], "a.fits");
    EXPECT_EQ(lines[1]["FeatherPercent"], 25.0);
    EXPECT_TRUE(lines[2]["HasResult"].get<bool>());
    // The command line counts panels from 1 and the JSON from 0, so "select 2" gives index 1.
    EXPECT_EQ(lines[3]["SelectedPanelIndex"], 1);
    // Changing the brightness of the selected panel after the stitch shows up as one realtime
    // render; the recompose count is checked at the save.
    EXPECT_EQ(lines[4]["Counters"]["RealtimeRenders"], 1);
    EXPECT_TRUE(lines[4]["SelectedPanelHasTrim"].get<bool>());
    EXPECT_EQ(lines[5]["Status"], "Saved mosaic to m.fits.");
    EXPECT_EQ(lines[5]["Counters"]["Recomposes"], 1);
    // Reads the saved file itself, so the check does not depend on what hvvm says about it.
    EXPECT_EQ(FitsReader::ReadHeaderOnly(out).Header.at("OBJECT"), "Mosaic (2 panels)");
    ASSERT_EQ(lines[6]["MosaicCards"].size(), 1u);
    EXPECT_EQ(lines[6]["MosaicCards"][0]["Badge"], "2 panels");
    EXPECT_TRUE(lines[6]["MosaicCards"][0]["HasThumbnail"].get<bool>());
}

TEST_F(MosaicCommands, TheStitchedMosaicOpensInTheEditorAsAMosaic) {
    const auto lines = Hvvm({"mosaic", "open", "--files", m_a, m_b, ";", "mosaic", "stitch", ";", "mosaic",
                             "open-editor", ";", "editor", "state"});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2]["EditorOpen"], true) << lines[2]["Status"];
    // The editor command must reach the editor opened by the mosaic command before it, hence the
    // comparison of both titles.
    EXPECT_EQ(lines[3]["Title"], lines[2]["EditorTitle"]);
    EXPECT_EQ(lines[3]["Kind"], "mosaic") << lines[3].dump().substr(0, 300);
}

TEST_F(MosaicCommands, TheLayoutCanvasSitsInItsMarginAndSaysItsSummary) {
    const std::string png = (m_dir / "canvas.png").string();
    // The first canvas is asked for while the window has no panels, the second after two were
    // added and planned, so one run covers the empty and the laid-out case.
    const auto lines = Hvvm({"mosaic", "open", ";", "mosaic", "canvas", ";", "mosaic", "add", m_a, m_b, ";", "mosaic",
                             "plan", ";", "mosaic", "canvas", "--size", "884", "484", "--png", png, ";", "mosaic",
                             "state"});
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1]["Scale"], 0.0) << "no layout yet";
    EXPECT_EQ(lines[1]["Summary"], "");
    const Json& canvas = lines[4];
    const Json& layout = lines[5]["Layout"];
    ASSERT_TRUE(layout.is_object()) << lines[5];
    const double width = layout["Width"].get<double>();
    const double height = layout["Height"].get<double>();
    // The margins take 84 pixels from each dimension, leaving 800 x 400, and the smaller ratio
    // makes the layout fit both ways. A 1600 x 400 layout would get min(0.5, 1) = 0.5 and be
    // centred at offsets (884 - 800) / 2 = 42 and (484 - 200) / 2 = 142.
    const double scale = std::min((884 - 84) / width, (484 - 84) / height);
    EXPECT_DOUBLE_EQ(canvas["Scale"].get<double>(), scale);
    EXPECT_DOUBLE_EQ(canvas["OffsetX"].get<double>(), (884 - width * scale) / 2);
    EXPECT_DOUBLE_EQ(canvas["OffsetY"].get<double>(), (484 - height * scale) / 2);
    EXPECT_EQ(canvas["Panels"], 2);
    EXPECT_TRUE(canvas["Summary"].get<std::string>().starts_with(
        "Sky Footprint: " + std::to_string(layout["Width"].get<int>()) + " × " +
        std::to_string(layout["Height"].get<int>()) + " px  ("))
        << canvas["Summary"];
    EXPECT_TRUE(fs::is_regular_file(png));
}

TEST_F(MosaicCommands, AZoomedViewGetsASharpCropAndAWideOneDropsIt) {
    const std::string crop = (m_dir / "crop.png").string();
    const std::string preview = (m_dir / "preview.png").string();
    // The first view covers x 20 to 220 and y 10 to 110. Its margins are 30 and 15, so it grows to
    // x -10 to 250 and y -5 to 125; cutting off the negative parts leaves the 250 x 125 rectangle
    // expected below.
    const auto lines = Hvvm({"mosaic", "open", "--files", m_a, m_b, ";", "mosaic", "stitch", ";", "mosaic", "view",
                             "20", "10", "200", "100", "8", ";", "mosaic", "preview", "--png", preview, "--crop-png",
                             crop, ";", "mosaic", "view", "0", "0", "4000", "4000", "0.1"});
    ASSERT_EQ(lines.size(), 5u);
    const Json& zoomed = lines[2];
    EXPECT_EQ(zoomed["Counters"]["Crops"], 1);
    // Grown by 15 % each way and kept inside the picture: (-10, -5, 260, 130) clipped at the corner.
    EXPECT_EQ(zoomed["PreviewCropRect"], Json::array({0, 0, 250, 125})) << zoomed["PreviewCropRect"];
    EXPECT_TRUE(fs::is_regular_file(crop));
    EXPECT_TRUE(fs::is_regular_file(preview));
    // The wide view clears the rectangle, and the unchanged counter shows that no new crop was
    // made for it.
    EXPECT_EQ(lines[4]["PreviewCropRect"], Json::array({0, 0, 0, 0}));
    EXPECT_EQ(lines[4]["Counters"]["Crops"], 1);
}

// Two scanned targets of 4 and 3 luminance frames, added from the picker: neither is stacked until the stitch,
// which stacks both with 3 frames when "Match best frame count" is on.
TEST_F(MosaicCommands, ScannedTargetsWaitUnstackedAndAreStackedWithTheFewestFrames) {
    const fs::path night = m_folders.Root() / "panels";
    int index = 0;
    fs::create_directories(night);
    for (const auto& [target, count] : {std::pair<std::string, int>{"M 31 P1", 4}, {"M 31 P2", 3}}) {
        // The index runs on across both targets, 0 to 6, so no two exposures share one. substr(5)
        // skips "M 31 " and gives names such as P1_L_0.fits.
        for (int i = 0; i < count; ++i, ++index) {
            WriteNightExposure(night / (target.substr(5) + "_L_" + std::to_string(i) + ".fits"),
                               {.Index = index, .Cards = {{"FILTER", "L"}, {"OBJECT", target}}});
        }
    }
    // The state command sits between adding and stitching to catch the panels while they are still
    // pending; the scan has to come first because the picker's choices come from it.
    const auto lines = Hvvm({"scan",
                             night.string(),
                             ";",
                             "mosaic-sources",
                             ";",
                             "mosaic",
                             "open",
                             ";",
                             "mosaic",
                             "targets",
                             "--select-all",
                             "--add",
                             ";",
                             "mosaic",
                             "set",
                             "EqualizePanelFrameCounts",
                             "true",
                             ";",
                             "mosaic",
                             "state",
                             ";",
                             "mosaic",
                             "stitch"});
    ASSERT_EQ(lines.size(), 7u);
    const Json& choices = lines[1]["Choices"];
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0]["Subtitle"], "4 good frames");
    EXPECT_TRUE(choices[0]["SampleFramePath"].is_string()) << "a representative frame stands for the target";
    EXPECT_GT(choices[0]["PreviewWidth"].get<int>(), 0);
    const Json& added = lines[5];
    ASSERT_EQ(added["Panels"].size(), 2u);
    for (const Json& panel : added["Panels"]) {
        EXPECT_TRUE(panel["Pending"].get<bool>()) << panel["Title"];
        EXPECT_THAT(panel["FileName"].get<std::string>(), ::testing::EndsWith(" \u00b7 will stack on stitch"));
    }
    // With 4 and 3 luminance frames the cap is the smaller count, 3. Before the stitch it is only
    // planned, so StitchCaps is still null; afterwards it holds the cap that was used.
    EXPECT_EQ(added["FrameCaps"], (Json{{"L", 3}}));
    EXPECT_TRUE(added["StitchCaps"].is_null());
    const Json& stitched = lines[6];
    EXPECT_EQ(stitched["StitchCaps"], (Json{{"L", 3}})) << stitched["Status"];
    for (const Json& panel : stitched["Panels"]) {
        EXPECT_FALSE(panel["Pending"].get<bool>()) << panel["Title"] << ": stacked at the stitch";
        EXPECT_TRUE(fs::exists(panel["Path"].get<std::string>()));
    }
}

TEST_F(MosaicCommands, WithoutAScanThePickerOffersNothing) {
    // Selecting everything in an empty picker is not an error: the run succeeds and the button
    // text still asks for a selection.
    const auto lines = Hvvm({"mosaic", "open", ";", "mosaic", "targets", "--search", "M 31", "--select-all"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(lines[0]["TargetPickerOpen"].get<bool>());
    EXPECT_TRUE(lines[1]["TargetChoices"].empty());
    EXPECT_EQ(lines[1]["TargetSearchText"], "M 31");
    EXPECT_EQ(lines[1]["AddSelectedTargetsText"], "Select targets above");
    // Naming a target that is not offered does fail, unlike --select-all on an empty list.
    Hvvm({"mosaic", "open", ";", "mosaic", "targets", "--select", "target-osc:nothing"}, 1);
    EXPECT_NE(m_errors.find("no target target-osc:nothing"), std::string::npos) << m_errors;
    Hvvm({"workflow", "fine-tune"}, 1);
    EXPECT_NE(m_errors.find("no workflow window is open"), std::string::npos) << m_errors;
}

TEST_F(MosaicCommands, BadInputIsAClearErrorOrAFailedJob) {
    // A file that cannot be read is a failed job, not a failed command: hvvm exits with 0, the
    // window stays open with no panels, and the status carries the error.
    std::ofstream(m_dir / "notes.fits") << "not a picture";
    const auto lines = Hvvm({"mosaic", "open", "--files", (m_dir / "notes.fits").string()});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["PanelCount"], 0);
    EXPECT_TRUE(lines[0]["StatusIsError"].get<bool>());
    EXPECT_EQ(lines[0]["Status"].get<std::string>().rfind("Loading mosaic panels failed: ", 0), 0u);

    // This is a new process, so the window opened by the call above is gone and the command has
    // nothing to describe.
    Hvvm({"mosaic", "state"}, 1);
    EXPECT_NE(m_errors.find("no mosaic window is open"), std::string::npos) << m_errors;
    Hvvm({"mosaic", "open", ";", "mosaic", "set", "NoSuchOption", "1"}, 1);
    EXPECT_NE(m_errors.find("no option named NoSuchOption"), std::string::npos) << m_errors;
}

} // namespace
} // namespace halvorn::testing
