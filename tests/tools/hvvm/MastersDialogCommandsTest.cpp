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

    UserFolders m_folders;
    fs::path m_night;
};

TEST_F(HvvmMastersDialog, StartHandsBackTheExplicitChoicesAndCancelNothing) {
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
    EXPECT_EQ(started["Rows"][1]["FrameSetIndex"], 1) << "clamped";
    EXPECT_EQ(started["PerNight"], nullptr);
    EXPECT_EQ(started["Result"], (Json{{"H", {{"Dark", ""}}}}));
    EXPECT_EQ(lines[3]["Result"], nullptr);
}

} // namespace
} // namespace halvorn::testing

namespace halvorn::testing {
namespace {

TEST_F(HvvmMastersDialog, PreparingGivesTheTargetsWorkflowsOrSaysWhyNot) {
    const auto run = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "workflow-prepare", "--target", "Pelican",
                                            "--masters", R"({"H": {"Dark": ""}})", ";", "workflow-prepare",
                                            "--target", "Nowhere"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const auto lines = JsonLines(run.Output);
    ASSERT_EQ(lines.size(), 3U) << run.Output;
    const Json& prepared = lines[1];
    EXPECT_EQ(prepared["IsError"], false);
    EXPECT_EQ(prepared["Setup"]["Target"], "Pelican");
    ASSERT_FALSE(prepared["Setup"]["Workflows"].empty());
    EXPECT_TRUE(prepared["Setup"]["StackFiles"].empty());
    EXPECT_FALSE(fs::exists(prepared["Setup"]["TemporaryDirectory"].get<std::string>())) << "only prepared";
    EXPECT_EQ(lines[2]["Setup"], nullptr);
    EXPECT_EQ(lines[2]["IsError"], true);
    EXPECT_EQ(lines[2]["Status"], "Nowhere has no filters for a workflow (it needs R, G and B, Ha and OIII, or a color "
                                  "camera's frames).");
}

} // namespace
} // namespace halvorn::testing
