/*
 * Checks the annotation view and the layout of its close-ups by running hvvm and reading the JSON
 * line that each command prints. The first test takes a stack through opening, setting, showing,
 * laying out, saving and clearing in one process, where each step works on what the earlier ones
 * left. The second lays out close-ups from a file of marks alone, with no picture. Both end with a
 * refused value, run as a process of its own because it has to exit with 1.
 */
#include "HvvmOutput.h"
#include "support/PlacedStack.h"
#include "support/Process.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A stack opened, placed by its cards, given close-ups, shown, laid out and saved, as a user drives the view.
TEST(HvvmAnnotate, OpensPlacesClosesUpAndSavesAStack) {
    const UserFolders folders;
    const fs::path stack = folders.Root() / "M87.fits";
    WritePlacedStack(stack, 900, 600);
    const fs::path shown = folders.Root() / "shown.png";
    const fs::path saved = folders.Root() / "saved.jpg";
    // "annotate-set" takes pairs of name and value, and a dotted name reaches into a list:
    // InsetObjects.0.Chosen is the Chosen of the first object. Unticking it here is what takes the
    // layout from six tiles to five.
    const auto result = RunProcess(HVVM_PATH, {"annotate-open", stack.string(), ";", "annotate-set", "InsetsOn", "true",
                                               "InsetObjects.0.Chosen", "false", "NotesMarkColour", "Gold", ";",
                                               "annotate-show", shown.string(), ";", "annotate-layout", ";",
                                               "annotate-save", saved.string(), ";", "annotate-clear"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 6U);
    const Json& opened = lines[0];
    EXPECT_EQ(opened["Solved"], true);
    EXPECT_EQ(opened["CanSave"], true);
    // The name comes from the stack's own: M87.fits gives M87, then "_annotated.jpg".
    EXPECT_EQ(opened["SuggestedName"], "M87_annotated.jpg");
    EXPECT_EQ(opened["PictureWidth"], 900);
    EXPECT_NEAR(opened["ScaleArcsec"].get<double>(), 10, 1e-6);
    // Must hold before index 6 is read: the seventh object is the first one left unticked on
    // opening.
    ASSERT_GT(opened["InsetObjects"].size(), 6U);
    EXPECT_EQ(opened["InsetObjects"][6]["Chosen"], false);
    EXPECT_EQ(lines[1]["InsetObjects"][0]["Chosen"], false);
    // With the close-ups on, the shown picture is wider than the stack's 900 pixels, while the
    // layout below keeps the stack's height of 600.
    EXPECT_GT(lines[2]["ShownWidth"].get<int>(), 900);
    EXPECT_TRUE(fs::exists(shown));
    EXPECT_EQ(lines[3]["Height"], 600);
    EXPECT_EQ(lines[3]["Tiles"].size(), 5U) << "six ticked at first, one unticked";
    EXPECT_EQ(lines[4]["Note"], "Saved saved.jpg.");
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_EQ(lines[5]["HasPicture"], false);

    const auto refused = RunProcess(HVVM_PATH, {"annotate-set", "Zoom", "2"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Errors.find("no Notes or Inset member"), std::string::npos) << refused.Errors;
}

// The close-ups' layout for marks given as JSON, in panel order, under a style set field by field.
TEST(HvvmAnnotate, LaysOutCloseUpsForMarksGivenAsJson) {
    const UserFolders folders;
    const fs::path marks = folders.Root() / "marks.json";
    // The unnamed stream closes at the end of this statement, so the marks are on disk before hvvm
    // reads them. NGC 5195 is second in the file and lower down, but further left (X 50 against
    // 100), so its place in the result shows which order was used.
    std::ofstream(marks) << R"([{"Label": "M 51 Whirlpool Galaxy", "CommonName": "Whirlpool Galaxy", "Detail": "G",
        "X": 100, "Y": 100, "SizePx": 40, "MajorArcmin": 11.2, "Magnitude": 8.4},
        {"Label": "NGC 5195", "Detail": "G", "X": 50, "Y": 900, "SizePx": 20, "MajorArcmin": 5.8}])";
    const auto result = RunProcess(HVVM_PATH, {"insets-layout", "3000", "2000", "--marks", marks.string(), "--set",
                                               "Side=Bottom", "--set", "HeadingOn=false"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const Json line = JsonLines(result.Output).at(0);
    EXPECT_EQ(line["Layout"]["Width"], 3000);
    EXPECT_EQ(line["Layout"]["Unit"], 20.0);
    EXPECT_EQ(line["Layout"]["Tiles"].size(), 2U);
    EXPECT_EQ(line["Layout"]["Heading"][1], line["Layout"]["Heading"][3]) << "no heading, no band";
    EXPECT_EQ(line["InOrder"]["Order"][0]["Name"], "NGC 5195") << "left first below the picture";
    // The name is the label without the common name: "M 51 Whirlpool Galaxy" becomes "M 51".
    EXPECT_EQ(line["InOrder"]["Order"][1]["Name"], "M 51");

    // The size and marks are the ones that worked above, so the refusal comes from the value of
    // Side.
    const auto refused =
        RunProcess(HVVM_PATH, {"insets-layout", "3000", "2000", "--marks", marks.string(), "--set", "Side=Middle"});
    EXPECT_EQ(refused.ExitCode, 1);
}

} // namespace
} // namespace halvorn::testing
