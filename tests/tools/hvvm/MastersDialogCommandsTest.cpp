/*
 * Drives hvvm's masters dialog and the workflow commands around it: choosing masters, starting,
 * cancelling, preparing, and opening the workflow window. Each run begins a new process, so a run
 * that needs the frames scans the night first and chains its other commands with ";". Output is
 * read by command position, and a command that fails adds no JSON line, so the line count shows
 * how far a run got. Choices travel as a JSON object from role to master kind to path, where an
 * empty path means that no master is to be used.
 */
#include "HvvmOutput.h"
#include "support/Process.h"
#include "support/SmallLight.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A night of Ha and OIII frames of one target, no stacks made yet.
class HvvmMastersDialog : public ::testing::Test {
protected:
    // Writes three frames per filter, Ha_0 to Ha_2 and OIII_0 to OIII_2. The seed keeps counting
    // across both filters, from 1 to 6, so no two files share one.
    HvvmMastersDialog() : m_night(m_folders.Root() / "night") {
        fs::create_directories(m_night);
        int seed = 1;
        for (const char* filter : {"Ha", "OIII"}) {
            for (int i = 0; i < 3; ++i) {
                WriteSmallLight(m_night / (std::string(filter) + "_" + std::to_string(i) + ".fits"),
                                static_cast<std::uint64_t>(seed++), {},
                                {{"IMAGETYP", "Light Frame"},
                                 {"OBJECT", "Pelican"},
                                 {"FILTER", filter},
                                 {"EXPTIME", "300"},
                                 {"DATE-OBS", "2024-03-09T23:30:00"}});
            }
        }
    }

    // Declared ahead of m_night because the night's path is built from its root.
    UserFolders m_folders;
    fs::path m_night;
};

TEST_F(HvvmMastersDialog, StartHandsBackTheExplicitChoicesAndCancelNothing) {
    // The last of the five commands is meant to fail. The four before it have already printed
    // their lines, so one run covers Start, Cancel and the refusal of an unlisted dark.
    const auto run = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "workflow-stacks", "--target", "Pelican", ";",
                                            "masters-dialog", "--target", "Pelican", "--pick", "H", "dark", "none",
                                            "--frame-set", "O", "7", "--start", ";", "masters-dialog", "--target",
                                            "Pelican", "--cancel", ";", "masters-dialog", "--target", "Pelican",
                                            "--pick", "H", "dark", "/no/such.fits"});
    ASSERT_NE(run.ExitCode, 0) << "a master the list does not offer is refused";
    EXPECT_NE(run.Errors.find("the dark list has no /no/such.fits"), std::string::npos) << run.Errors;
    const auto lines = JsonLines(run.Output);
    ASSERT_EQ(lines.size(), 4U) << run.Output;
    const Json& rows = lines[1]["Rows"];
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0]["Role"], "H");
    EXPECT_EQ(rows[0]["Name"], "Ha");
    EXPECT_EQ(rows[1]["Name"], "OIII");
    EXPECT_EQ(rows[0]["Darks"][0]["Display"], "Automatic: none found");
    EXPECT_EQ(rows[0]["Darks"][1]["Display"], "None");
    const Json& started = lines[2];
    EXPECT_EQ(started["Title"], "Masters for the stacks");
    EXPECT_EQ(started["Intro"].get<std::string>().rfind("The workflows start by stacking these filters.", 0), 0U);
    // The run asked for frame set 7, but the last index this row can take is 1.
    EXPECT_EQ(started["Rows"][1]["FrameSetIndex"], 1) << "clamped";
    EXPECT_EQ(started["PerNight"], nullptr);
    // Only H appears, with an empty path for "none". O had its frame set changed but no master
    // picked, so it stays out of the result and remains automatic.
    EXPECT_EQ(started["Result"], (Json{{"H", {{"Dark", ""}}}}));
    EXPECT_EQ(lines[3]["Result"], nullptr);
}

} // namespace
} // namespace halvorn::testing

namespace halvorn::testing {
namespace {

TEST_F(HvvmMastersDialog, PreparingGivesTheTargetsWorkflowsOrSaysWhyNot) {
    // The --masters text has the same shape as the dialog's Result in the test above, here saying
    // that H is stacked without a dark.
    const auto run = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "workflow-prepare", "--target", "Pelican",
                                            "--masters", R"({"H": {"Dark": ""}})", ";", "workflow-prepare",
                                            "--target", "Nowhere"});
    // The unknown target does not make the run fail: it is reported inside the JSON line through
    // IsError and Status, with a null Setup.
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const auto lines = JsonLines(run.Output);
    ASSERT_EQ(lines.size(), 3U) << run.Output;
    const Json& prepared = lines[1];
    EXPECT_EQ(prepared["IsError"], false);
    EXPECT_EQ(prepared["Setup"]["Target"], "Pelican");
    ASSERT_FALSE(prepared["Setup"]["Workflows"].empty());
    EXPECT_TRUE(prepared["Setup"]["StackFiles"].empty());
    // The setup names a temporary directory, but preparing must not create it yet.
    EXPECT_FALSE(fs::exists(prepared["Setup"]["TemporaryDirectory"].get<std::string>())) << "only prepared";
    EXPECT_EQ(lines[2]["Setup"], nullptr);
    EXPECT_EQ(lines[2]["IsError"], true);
    EXPECT_EQ(lines[2]["Status"], "Nowhere has no filters for a workflow (it needs R, G and B, Ha and OIII, or a color "
                                  "camera's frames).");
}

} // namespace
} // namespace halvorn::testing

namespace halvorn::testing {
namespace {

// "workflow open" asks the dialog first when the target has stacks to make, as the main window does.
TEST_F(HvvmMastersDialog, OpeningTheWorkflowsTakesTheDialogsEditsOrOpensNothingWhenCancelled) {
    // The dark lies outside the scanned night folder, so the dialog can learn of it only through
    // --add-files in the second run.
    const fs::path dark = m_folders.Root() / "masters" / "master_dark.fits";
    fs::create_directories(dark.parent_path());
    WriteSmallLight(dark, 99, {}, {{"IMAGETYP", "Master Dark"}, {"EXPTIME", "300"}});
    const auto run = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "workflow", "open", "--target", "Pelican",
                                            "--masters-cancel", "--pick", "H", "dark", "none", ";", "workflow",
                                            "state"});
    EXPECT_EQ(run.ExitCode, 1) << "no workflow window after Cancel";
    EXPECT_NE(run.Errors.find("no workflow window is open"), std::string::npos) << run.Errors;
    const auto cancelled = JsonLines(run.Output);
    // The lines are those of the scan and of the cancelled open; "workflow state" failed and
    // printed none.
    ASSERT_EQ(cancelled.size(), 2U) << run.Output;
    EXPECT_EQ(cancelled[1]["Opened"], false);
    EXPECT_EQ(cancelled[1]["Question"], nullptr);
    EXPECT_EQ(cancelled[1]["Masters"]["Result"], nullptr);
    // The pick is applied although --masters-cancel stands before it in the arguments, which shows
    // that cancelling drops the result and not the edits made on the way.
    EXPECT_EQ(cancelled[1]["Masters"]["Rows"][0]["Dark"]["Display"], "None") << "the edit reached the dialog";

    // Adding the file puts it on the dark list, so the pick by path is accepted; a path that is
    // not on the list is refused, as other tests here check.
    const auto opened = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "workflow", "open", "--target",
                                               "Pelican", "--add-files", dark.string(), "--pick", "H", "dark",
                                               dark.string(), "--pick", "O", "dark", "none", ";", "workflow",
                                               "state"});
    ASSERT_EQ(opened.ExitCode, 0) << opened.Errors;
    const auto lines = JsonLines(opened.Output);
    ASSERT_EQ(lines.size(), 3U) << opened.Output;
    EXPECT_EQ(lines[1]["Opened"], true);
    EXPECT_EQ(lines[1]["Masters"]["Result"], (Json{{"H", {{"Dark", dark.string()}}}, {"O", {{"Dark", ""}}}}));
    EXPECT_EQ(lines[1]["Masters"]["Note"], "Added 1 master: 1 dark, 0 flat, 0 dark flat, 0 bias.");
    // The state command runs in the same process as the open and must therefore describe the very
    // window it opened.
    EXPECT_EQ(lines[2]["Title"], lines[1]["Title"]);
    EXPECT_FALSE(lines[2]["Items"].empty()) << "the target's workflows are open";
}

TEST_F(HvvmMastersDialog, OpeningTheWorkflowsRefusesEditsItCannotApply) {
    // Pairs the extra arguments of one run with a piece of text that its error output must
    // contain.
    struct Refused {
        std::vector<std::string> Edits;
        std::string Error;
    };
    // One bad edit per run keeps the errors apart: an unlisted master, an unknown role, a frame
    // set that is not a number, a night copy without its role, a pick with too few values, and a
    // cancel combined with --inputs.
    for (const auto& [edits, error] : std::vector<Refused>{
             {{"--pick", "H", "dark", "/no/such.fits"}, "the dark list has no /no/such.fits"},
             {{"--pick", "S", "dark", "none"}, "the dialog has no row of S"},
             {{"--frame-set", "H", "many"}, "not a number: many"},
             {{"--night-copy", "2024-03-09"}, "needs --per-night ROLE first"},
             {{"--pick", "H", "dark"}, "usage: hvvm workflow open"},
             {{"--masters-cancel", "--inputs", "/nowhere/inputs.json"}, "not for --inputs"}}) {
        std::vector<std::string> args{"scan", m_night.string(), ";", "workflow", "open", "--target", "Pelican"};
        args.insert(args.end(), edits.begin(), edits.end());
        const auto run = RunProcess(HVVM_PATH, args);
        EXPECT_EQ(run.ExitCode, 1) << edits.front();
        EXPECT_NE(run.Errors.find(error), std::string::npos) << run.Errors;
        // The single line is the scan's, so the refused open printed no result of its own.
        EXPECT_EQ(JsonLines(run.Output).size(), 1U) << "nothing opened: " << run.Output;
    }
    // Without a scan in this run there are no stacks to ask masters for, so --masters-cancel is
    // refused instead of being ignored.
    const auto stacked = RunProcess(HVVM_PATH, {"workflow", "open", "--target", "Pelican", "--masters-cancel"});
    EXPECT_EQ(stacked.ExitCode, 1);
    EXPECT_NE(stacked.Errors.find("asks for no masters"), std::string::npos) << stacked.Errors;
}

} // namespace
} // namespace halvorn::testing
