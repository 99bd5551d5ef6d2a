/*
 * Drives hvvm from the outside and checks the answers of its view model commands: state, property
 * reads and writes, panel sizes, colours, folder picking and frame rows. Commands separated by ";"
 * run in order on the same view model, so a set is seen by the gets after it, and line N of the
 * output belongs to command N, counted from 0. Inserting a command therefore shifts the indexes of
 * the checks behind it. Several tests also read the settings file once the process has ended, to
 * show that a value was saved and not just held in memory.
 */
#include "HvvmOutput.h"
#include "support/Process.h"
#include "support/SmallLight.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

TEST(Hvvm, RunsSeveralCommandsOnOneViewModel) {
    // Built before the program starts and kept to the end of the test, because both the night
    // folder and the settings file read at the end are reached through it.
    const UserFolders folders;
    const fs::path night = folders.Root() / "night";
    for (const char* file : {"M31/a.fits", "Ha/b.fits", "Ha/c.fit"}) {
        // An ofstream doesn't create missing folders, so the parent has to exist first. Ha comes
        // round twice, which is fine: create_directories accepts a folder that is already there.
        fs::create_directories((night / file).parent_path());
        std::ofstream(night / file) << "x";
    }
    const auto result =
        RunProcess(HVVM_PATH, {"state", ";", "set", "CalculateMetrics", "true", ";", "night-map", "--night", "#808080",
                               ";", "filter-colour", "OIII 6.5nm", ";", "guess", "/data/M 31/frame_0001.fits", ";",
                               "picker", night.string(), "--filter", "h", "--tick", "Ha", "--accept"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_EQ(lines[0]["ProfileName"], "Balanced");
    EXPECT_EQ(lines[0]["UiScale"], 1.0);
    EXPECT_EQ(lines[0]["CacheSummary"], "empty");
    EXPECT_EQ(lines[0]["CrashVisible"], false);
    EXPECT_FALSE(lines[0].contains("Milliseconds"));
    EXPECT_EQ(lines[1]["Value"], true);
    // Night colours keep red only: the grey 80 80 80 becomes 78 00 00, so 128 turns into a red of
    // 120 while green and blue drop to 0.
    EXPECT_EQ(lines[2]["Colours"][0]["Mapped"], "#780000");
    EXPECT_EQ(lines[3]["Filters"][0]["Rank"], 5);
    // The test never creates this path, so the guess works from its text. The folder "M 31" gives
    // the target "M31", without the space.
    EXPECT_EQ(lines[4]["Frames"][0]["Target"], "M31");
    // Ha holds b.fits and c.fit, which makes two frames: both spellings of the extension count,
    // and a content of "x" is enough to be counted.
    EXPECT_EQ(lines[5]["SelectionSummary"], "1 folder · 2 frames");
    // The filter hides a row but doesn't remove it, so indexes into Rows stay valid while
    // filtering.
    EXPECT_EQ(lines[5]["Rows"][1]["Shown"], false);
    EXPECT_EQ(lines[5]["Accepted"], Json::array({(night / "Ha").string()}));
    std::ifstream settings(folders.SettingsFile());
    EXPECT_EQ(Json::parse(settings)["CalculateMetrics"], true);
}

TEST(Hvvm, ErrorsGoToStandardErrorWithExitCodeOne) {
    const UserFolders folders;
    // Two hex digits are neither the six nor the eight that a colour needs. Standard output must
    // stay empty on such an error, so that a reader of the JSON never gets half an answer.
    const auto result = RunProcess(HVVM_PATH, {"night-map", "#12"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_TRUE(result.Output.empty());
    EXPECT_NE(result.Errors.find("Not a colour: '#12' (write #RRGGBB or #AARRGGBB)."), std::string::npos);
    EXPECT_EQ(RunProcess(HVVM_PATH, {"set", "Status", "x"}).ExitCode, 1);
}

TEST(Hvvm, APanelsPropertyAnswersByItsPanelAndByItsPlainName) {
    const UserFolders folders;
    const auto result = RunProcess(HVVM_PATH, {"panels", ";", "set", "Settings.StackKeep", "true", ";", "get",
                                               "StackKeep", ";", "get", "Settings.StarRemovalChoices", ";", "get",
                                               "Header.HeaderOpen", ";", "get", "FrameCount"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 6U);
    std::map<std::string, int> sizes;
    for (const auto& panel : lines[0]["Panels"]) {
        // The map's operator[] adds a missing name with the value 0. A panel that isn't listed
        // thus shows up below as a size of 0 and fails a check for 7 or for more than 20.
        sizes[panel["Name"]] = panel["Properties"];
    }
    EXPECT_TRUE(sizes.contains("MainViewModel"));
    EXPECT_GT(sizes["Settings"], 20);
    EXPECT_EQ(sizes["Header"], 7);
    // nlohmann::json turns the inner pairs into an object because each begins with a string. The
    // comparison covers the whole object, so an additional key in the answer would fail it too.
    // The argument "true" comes back as a JSON boolean, not as text.
    EXPECT_EQ(lines[1], Json({{"Name", "Settings.StackKeep"}, {"Value", true}}));
    EXPECT_EQ(lines[2], Json({{"Name", "StackKeep"}, {"Value", true}}));
    EXPECT_EQ(lines[3]["Value"][2], "StarNet2");
    EXPECT_EQ(lines[4]["Value"], false);
    EXPECT_EQ(lines[5]["Value"], 0);
    std::ifstream settings(folders.SettingsFile());
    // The key in the file differs from the property's name: StackKeep is saved as KeepStacks.
    EXPECT_EQ(Json::parse(settings)["KeepStacks"], true);

    // Three ways to miss: an unknown panel, an unknown property of a known panel, and nothing
    // after the dot. The message repeats the whole name as typed, panel included.
    for (const char* name : {"Nowhere.StackKeep", "Settings.Nothing", "Settings."}) {
        const auto failed = RunProcess(HVVM_PATH, {"get", name});
        EXPECT_EQ(failed.ExitCode, 1) << name;
        EXPECT_NE(failed.Errors.find(std::string("No property '") + name + "'."), std::string::npos) << failed.Errors;
    }
    EXPECT_EQ(RunProcess(HVVM_PATH, {"set", "Header.HeaderTitle", "x"}).ExitCode, 1) << "read-only";

    const auto profile = RunProcess(HVVM_PATH, {"set", "Screening.ProfileName", "Perfect", ";", "state"});
    ASSERT_EQ(profile.ExitCode, 0) << profile.Errors;
    // Index 1 is the answer to state, which shows that the new profile reached the model and not
    // just the reply to set.
    EXPECT_EQ(JsonLines(profile.Output)[1]["ProfileName"], "Perfect");
    // Here the property exists and can be written, but the value is refused, so the message speaks
    // of the profile and not of the property.
    const auto unknown = RunProcess(HVVM_PATH, {"set", "Screening.ProfileName", "Nowhere"});
    EXPECT_EQ(unknown.ExitCode, 1);
    EXPECT_NE(unknown.Errors.find("There is no screening profile named \"Nowhere\"."), std::string::npos)
        << unknown.Errors;
}

TEST(Hvvm, PanelsListsTheEditorsModelAndEachOfItsPartsWithTheirSizes) {
    const UserFolders folders;
    const auto result = RunProcess(HVVM_PATH, {"panels"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 1U);
    std::map<std::string, int> sizes;
    for (const auto& panel : lines[0]["Panels"]) {
        sizes[panel["Name"]] = panel["Properties"];
    }
    // Asked before the size is read, because a missing "Editor" would be added with 0 and pass the
    // check for fewer than 50.
    ASSERT_TRUE(sizes.contains("Editor"));
    EXPECT_LT(sizes["Editor"], 50);
    // Exact counts change as soon as a property is added to or taken from the part, and have to be
    // updated with it. The ranges further down leave room for such changes.
    EXPECT_EQ(sizes["Editor.Steps"], 7);
    EXPECT_EQ(sizes["Editor.Inspector"], 17) << "the tab, the three tab flags and the thirteen cards";
    EXPECT_EQ(sizes["Editor.Sharpen"], 8);
    for (const char* part : {"Editor.Look", "Editor.View", "Editor.CanvasTools", "Editor.Saving", "Editor.Denoise",
                             "Editor.Frame", "Editor.SkyNotes", "Editor.OutsideTools", "Editor.Gradient",
                             "Editor.Colour", "Editor.Stamp"}) {
        // A failed ASSERT leaves the whole test, not just this round of the loop, so the parts
        // after a missing one are not checked.
        ASSERT_TRUE(sizes.contains(part)) << part;
        EXPECT_GT(sizes[part], 0) << part;
        EXPECT_LT(sizes[part], 60) << part;
    }
}

TEST(Hvvm, TheScanCardAndTheFrameCountsAnswerByTheirPanelAndByTheirPlainNames) {
    const UserFolders folders;
    // The order matters for sorting: SortDescending is read first to show its default of false,
    // then set to true, and only then is the direction text read, which must be the down arrow.
    const auto result = RunProcess(HVVM_PATH, {"set", "Scan.CalculateMetrics", "true", ";", "get", "Scan.IsRunning", ";",
                                               "get", "IsRunning", ";", "get", "CalculateMetrics", ";", "panels", ";",
                                               "get", "Frames.FrameCount", ";", "get", "SortDescending", ";", "set",
                                               "Frames.SortDescending", "true", ";", "get", "Frames.SortDirectionText",
                                               ";", "get", "Summary.SummaryFreesHeader", ";", "get", "HasStorage", ";",
                                               "get", "HasResults"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 12U);
    EXPECT_EQ(lines[0], Json({{"Name", "Scan.CalculateMetrics"}, {"Value", true}}));
    EXPECT_EQ(lines[1], Json({{"Name", "Scan.IsRunning"}, {"Value", false}}));
    EXPECT_EQ(lines[2], Json({{"Name", "IsRunning"}, {"Value", false}}));
    // Set as Scan.CalculateMetrics and read back without the panel, so both names lead to the same
    // value.
    EXPECT_EQ(lines[3], Json({{"Name", "CalculateMetrics"}, {"Value", true}}));
    std::map<std::string, int> sizes;
    for (const auto& panel : lines[4]["Panels"]) {
        sizes[panel["Name"]] = panel["Properties"];
    }
    EXPECT_EQ(sizes["Scan"], 16);
    EXPECT_EQ(sizes["Frames"], 57);
    EXPECT_EQ(sizes["Summary"], 22);
    EXPECT_GT(sizes["Preview"], 30);
    EXPECT_EQ(lines[5], Json({{"Name", "Frames.FrameCount"}, {"Value", 0}}));
    EXPECT_EQ(lines[6], Json({{"Name", "SortDescending"}, {"Value", false}})) << "a moved property keeps its plain name";
    EXPECT_EQ(lines[7], Json({{"Name", "Frames.SortDescending"}, {"Value", true}}));
    EXPECT_EQ(lines[8], Json({{"Name", "Frames.SortDirectionText"}, {"Value", "↓"}}));
    EXPECT_EQ(lines[9], Json({{"Name", "Summary.SummaryFreesHeader"}, {"Value", "FREES ▼"}}));
    EXPECT_EQ(lines[10], Json({{"Name", "HasStorage"}, {"Value", false}}));
    EXPECT_EQ(lines[11], Json({{"Name", "HasResults"}, {"Value", false}})) << "the list's results keep their plain name";
    std::ifstream settings(folders.SettingsFile());
    // Writing through the panel name saves under the plain key, the same one that the plain name
    // writes in the first test.
    EXPECT_EQ(Json::parse(settings)["CalculateMetrics"], true);
}

TEST(Hvvm, TheRailsFoldAndSearchAnswerByTheirPanelAndByTheirPlainNames) {
    const UserFolders folders;
    const auto result = RunProcess(HVVM_PATH, {"set",
                                               "Rail.IsRailFolded",
                                               "true",
                                               ";",
                                               "get",
                                               "IsRailFolded",
                                               ";",
                                               "set",
                                               "RailSearch",
                                               "m31",
                                               ";",
                                               "get",
                                               "Rail.HasRailSearch",
                                               ";",
                                               "get",
                                               "Rail.ShowRailStrip",
                                               ";",
                                               "panels",
                                               ";",
                                               "get",
                                               "Rail.HasSessions",
                                               ";",
                                               "get",
                                               "RailSearchHint",
                                               ";",
                                               "get",
                                               "Store.IsCleaningCache",
                                               ";",
                                               "get",
                                               "HasScanCache"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 10U);
    EXPECT_EQ(lines[0], Json({{"Name", "Rail.IsRailFolded"}, {"Value", true}}));
    EXPECT_EQ(lines[1], Json({{"Name", "IsRailFolded"}, {"Value", true}}));
    EXPECT_EQ(lines[2], Json({{"Name", "RailSearch"}, {"Value", "m31"}}));
    // HasRailSearch is never set here; it follows from the text "m31" that the command before it
    // stored.
    EXPECT_EQ(lines[3], Json({{"Name", "Rail.HasRailSearch"}, {"Value", true}}));
    // The rail is already folded at this point, so folding alone isn't enough to show the strip.
    EXPECT_EQ(lines[4], Json({{"Name", "Rail.ShowRailStrip"}, {"Value", false}})) << "no sessions, no place";
    std::map<std::string, int> sizes;
    for (const auto& panel : lines[5]["Panels"]) {
        sizes[panel["Name"]] = panel["Properties"];
    }
    EXPECT_EQ(sizes["Rail"], 27);
    EXPECT_EQ(sizes["Store"], 6);
    EXPECT_EQ(sizes["Open"], 0);
    EXPECT_EQ(sizes["Sky"], 29); // with CanSolve, the annotations menu's "Solve"
    // The rail's and the store's properties answer by their panel and by the plain names from before the panels.
    EXPECT_EQ(lines[6], Json({{"Name", "Rail.HasSessions"}, {"Value", false}}));
    EXPECT_EQ(lines[7], Json({{"Name", "RailSearchHint"}, {"Value", "Search folders"}}));
    EXPECT_EQ(lines[8], Json({{"Name", "Store.IsCleaningCache"}, {"Value", false}}));
    EXPECT_EQ(lines[9], Json({{"Name", "HasScanCache"}, {"Value", true}}));
    std::ifstream settings(folders.SettingsFile());
    // Another key that differs from its property: IsRailFolded is saved as RailFolded.
    EXPECT_EQ(Json::parse(settings)["RailFolded"], true);
}

} // namespace
} // namespace halvorn::testing

namespace halvorn::testing {
namespace {

TEST(Hvvm, RowsOfThreeFrames) {
    const UserFolders folders;
    const fs::path rosette = folders.Root() / "Rosette" / "frame_0001.fits";
    // Folder and file name disagree on purpose. The target is expected to be "M31", so the name
    // inside the file name wins over the folder; the Rosette frame has no such name and takes its
    // folder's.
    const fs::path capture = folders.Root() / "Andromeda Galaxy" / "Light_M 31_300.0s_Bin1_0002.fits";
    // Neither this folder nor the file is created, which makes the third row the failing one.
    const fs::path missing = folders.Root() / "missing" / "gone.fits";
    fs::create_directories(rosette.parent_path());
    fs::create_directories(capture.parent_path());
    WriteSmallLight(rosette, 1);
    WriteSmallLight(capture, 2);
    const auto result = RunProcess(HVVM_PATH, {"row", rosette.string(), capture.string(), missing.string()});
    // A file that can't be read doesn't fail the command: the exit code stays 0 and the error is
    // told in that file's row.
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    // The output is parsed as a whole, since one row command answers for all three paths in a
    // single document. Json::parse throws if other text follows it. The rows keep the order of the
    // arguments.
    const auto rows = Json::parse(result.Output)["Rows"];
    ASSERT_EQ(rows.size(), 3U);
    // Picks out the three fields that can be foretold from the path. The row is const, and
    // operator[] on a const object doesn't add a missing key but requires it to exist, so call
    // this only with rows that have all three.
    const auto fields = [](const Json& row) {
        return Json{{"ShortName", row["ShortName"]}, {"ListLabel", row["ListLabel"]}, {"Target", row["Target"]}};
    };
    // The number at the end of the file name becomes the short name: frame_0001 gives "#0001". A
    // name without a number, such as gone.fits below, keeps its stem.
    EXPECT_EQ(fields(rows[0]), Json({{"ShortName", "#0001"}, {"ListLabel", "#0001"}, {"Target", "Rosette"}}));
    EXPECT_EQ(fields(rows[1]), Json({{"ShortName", "#0002"}, {"ListLabel", "#0002"}, {"Target", "M31"}}));
    // A frame that was read has a percentage here, while the failed row has a plain "-".
    EXPECT_EQ(rows[1]["TrailPercent"].get<std::string>().back(), '%');
    EXPECT_NE(rows[0]["VerdictText"], "ERROR");
    // The failed row is compared as a whole, so a field added to such rows has to be added here as
    // well. VerdictTip is copied from the answer itself, which takes it out of this comparison;
    // its fixed beginning is checked separately afterwards. The three colours share the red
    // F85149, and the leading pairs 2A and 16 are alpha, 42 and 22 of 255.
    const Json failed = {{"Path", missing.string()},
                         {"ShortName", "gone"},
                         {"ListLabel", "gone"},
                         {"Target", "gone"},
                         {"Verdict", "unknown"},
                         {"VerdictText", "ERROR"},
                         {"VerdictMark", "!"},
                         {"VerdictTip", rows[2]["VerdictTip"]},
                         {"VerdictForeground", "#F85149"},
                         {"VerdictBackground", "#2AF85149"},
                         {"RowTint", "#16F85149"},
                         {"Reasons", Json::array()},
                         {"ReasonTags", ""},
                         {"WarningTags", ""},
                         {"TrailPercent", "-"},
                         {"Cloud", "-"},
                         {"CloudGlow", "-"},
                         {"Stars", "-"}};
    EXPECT_EQ(rows[2], failed);
    // Called with position 0, rfind can match only at the very start, so a result of 0 means that
    // the tip begins with this text. The rest of the tip is left open.
    EXPECT_EQ(rows[2]["VerdictTip"].get<std::string>().rfind("Could not be read: ", 0), 0U);
}

} // namespace
} // namespace halvorn::testing
