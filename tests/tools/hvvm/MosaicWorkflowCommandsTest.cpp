/*
 * Runs hvvm once as a child process on a generated two-panel mosaic and checks the JSON it prints.
 * The fixture writes the FITS frames into a temporary user folder, and the test passes several
 * commands in one argument list, separated by ";" arguments. They share one process and one set of
 * folders, so the stacks made by the first mosaic stitch are there for the workflow commands after
 * it. The test reads the printed lines by position, so adding or moving a command shifts the
 * indexes below.
 */
#include "HvvmOutput.h"
#include "support/GeneratedNight.h"
#include "support/Process.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Two panels of M 94, three Ha and three OIII exposures each of the one generated field on the same TAN solution:
// the panels overlap whole, which is enough for them to be stacked and stitched as a mosaic.
class HvvmMosaicWorkflow : public ::testing::Test {
protected:
    HvvmMosaicWorkflow() : m_nights(m_folders.Root() / "m94") {
        fs::create_directories(m_nights);
        // The index runs on across panels and filters, so the twelve exposures get 0 to 11 and no
        // two share one. The first OIII frame of panel 2, for instance, gets 9.
        int index = 0;
        for (int panel = 1; panel <= 2; ++panel) {
            for (const std::string filter : {"Ha", "OIII"}) {
                for (int i = 0; i < 3; ++i, ++index) {
                    // Among the cards, FILTER and OBJECT alone vary. The panels are told apart by
                    // the number in OBJECT, while the solution stays fixed at 0.00021667 degrees,
                    // about 0.78 arcseconds, a pixel and without rotation.
                    WriteNightExposure(
                        m_nights / ("p" + std::to_string(panel) + "_" + filter + "_" + std::to_string(i) + ".fits"),
                        {.Index = index,
                         .Cards = {{"FILTER", filter},
                                   {"OBJECT", "M 94 Panel " + std::to_string(panel)},
                                   {"CTYPE1", "RA---TAN"},
                                   {"CTYPE2", "DEC--TAN"},
                                   {"CRVAL1", "192.72"},
                                   {"CRVAL2", "41.12"},
                                   {"CRPIX1", "192.5"},
                                   {"CRPIX2", "192.5"},
                                   {"CD1_1", "-0.00021667"},
                                   {"CD1_2", "0"},
                                   {"CD2_1", "0"},
                                   {"CD2_2", "0.00021667"}}});
                }
            }
        }
    }

    // Must stay declared before m_nights, whose initializer calls Root() on it.
    UserFolders m_folders;
    fs::path m_nights;
};

// The order of the commands carries the test: the restacking stitch makes the stacks, the first
// open finds them and asks, and the second open gives the answer. The S request comes last because
// it is meant to fail.
TEST_F(HvvmMosaicWorkflow, EveryPanelIsStackedOnceStitchedAndTheStoredStacksAreOfferedNextTime) {
    const auto run = RunProcess(HVVM_PATH, {"scan",
                                            m_nights.string(),
                                            ";",
                                            "workflow-prepare",
                                            "--target",
                                            "M 94 Panel 1",
                                            ";",
                                            "workflow-input",
                                            "mosaic",
                                            "H",
                                            "--target",
                                            "M 94 Panel 1",
                                            "--restack",
                                            "--repeat",
                                            ";",
                                            "workflow",
                                            "open",
                                            "--target",
                                            "M 94 Panel 1",
                                            ";",
                                            "workflow",
                                            "open",
                                            "--target",
                                            "M 94 Panel 1",
                                            "--answer",
                                            "use",
                                            ";",
                                            "workflow-input",
                                            "mosaic",
                                            "S",
                                            "--target",
                                            "M 94 Panel 1"});
    // The exit code comes from the closing request for filter S, which none of the frames has. The
    // five commands before it have printed their lines by then, so six commands give five lines.
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Errors.find("Fewer than 2 mosaic panels have enough frames for filter 'S'."), std::string::npos)
        << run.Errors;
    const auto lines = JsonLines(run.Output);
    // An ASSERT, because the lines are indexed up to 4 from here on.
    ASSERT_EQ(lines.size(), 5U) << run.Output;

    // The command named Panel 1 alone, yet the setup is for the group of both panels.
    EXPECT_EQ(lines[1]["Setup"]["Target"], "M 94 (2 panels)") << lines[1];

    // Indexing a const Json requires the key to exist; unlike on a non-const one, a missing key is
    // not added as null.
    const Json& mosaic = lines[2];
    EXPECT_EQ(mosaic["Name"], "M 94 \u00b7 H mosaic");
    EXPECT_EQ(mosaic["Panels"], 2);
    EXPECT_EQ(mosaic["Planes"], 1);
    EXPECT_GE(mosaic["Width"].get<int>(), 300);
    // Progress has to rise through the stitch and end at exactly 1.0, a value a double holds
    // without rounding, so plain equality will do.
    EXPECT_EQ(mosaic["FractionsRise"], true);
    EXPECT_EQ(mosaic["LastFraction"], 1.0);
    ASSERT_FALSE(mosaic["Texts"].empty());
    EXPECT_EQ(mosaic["Texts"][0], "Panel 1/2 (M 94 Panel 1 \u00b7 Ha): ensuring stack\u2026");
    // Counts the texts that announce a Ha stacking. One filter in two panels gives 2; a higher
    // count would mean that a panel was stacked more than once in the same stitch.
    int stacked = 0;
    for (const Json& text : mosaic["Texts"]) {
        stacked += text.get<std::string>().starts_with("Stacking Ha (") ? 1 : 0;
    }
    EXPECT_EQ(stacked, 2) << "each panel stacked anew once";
    // The window's next stitch takes the new stacks: stacking again once is not stacking again on every stitch.
    for (const Json& text : mosaic["Repeated"]["Texts"]) {
        EXPECT_FALSE(text.get<std::string>().starts_with("Stacking")) << text;
    }
    EXPECT_EQ(mosaic["Repeated"]["Width"], mosaic["Width"]) << "on the first stitch's canvas";

    // Without --answer the open stops at the question: nothing is opened, and the question's texts
    // are printed instead.
    const Json& asked = lines[3];
    EXPECT_EQ(asked["Opened"], false);
    ASSERT_TRUE(asked["Question"].is_object()) << asked;
    EXPECT_EQ(asked["Question"]["Title"], "Use the stacks you have?");
    EXPECT_EQ(asked["Question"]["Use"], "Use these stacks");
    EXPECT_EQ(asked["Question"]["Again"], "Stack again");
    // Looks for Panel 2 although the command named Panel 1, so the list of stacks has to cover the
    // whole mosaic. A stack stands on its own line, indented by two spaces.
    EXPECT_NE(asked["Question"]["Message"].get<std::string>().find("\n  M 94 Panel 2 \u00b7 Ha: "), std::string::npos)
        << asked["Question"]["Message"];

    const Json& opened = lines[4];
    EXPECT_EQ(opened["Opened"], true) << opened;
    // The answer "use" keeps the stored stacks, so the workflow opens without asking for new ones.
    EXPECT_EQ(opened["StackAgain"], false);
    EXPECT_NE(opened["Title"].get<std::string>().find("M 94 (2 panels)"), std::string::npos) << opened["Title"];
    EXPECT_FALSE(opened["Items"].empty());
}

} // namespace
} // namespace halvorn::testing
