/*
 * Runs the hvvm program as a child process and checks the JSON it prints for its star database
 * commands, first with a small database built on the spot, then with a file that is no database.
 * Commands joined by ";" share one process and print one line apiece, so a later line shows the
 * state that the earlier commands left.
 */
#include "HvvmOutput.h"
#include "solve/StarDatabaseBuilder.h"
#include "support/GeneratedSky.h"
#include "support/Process.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

class HvvmStarDatabase : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the two tests don't share these
    // folders.
    UserFolders m_folders;
};

TEST_F(HvvmStarDatabase, AFileInstallOpensTheDatabaseAndTheStateSaysSo) {
    const fs::path file = m_folders.Root() / "picked.vddb";
    StarDatabaseBuilder::Build(RandomSkyRegion({.RaDeg = 80, .DecDeg = -10, .RadiusDeg = 3, .Count = 300, .Seed = 2}),
                               {}, file);
    const auto result =
        RunProcess(HVVM_PATH, {"stardb", ";", "stardb", "install", file.string(), ";", "stardb", "status", ";", "state"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_TRUE(lines[0]["StarDbMissing"]);
    EXPECT_TRUE(lines[0]["HasStarDbPrompt"]);
    // With no database the version is JSON null, not an empty string; after the install it is text
    // starting with "file ".
    EXPECT_TRUE(lines[0]["Version"].is_null());
    EXPECT_EQ(lines[1]["Status"], "Star database installed.");
    EXPECT_FALSE(lines[1]["IsError"]);
    EXPECT_FALSE(lines[1]["StarDbMissing"]);
    EXPECT_TRUE(lines[1]["Version"].get<std::string>().starts_with("file ")) << lines[1].dump();
    EXPECT_EQ(lines[1]["ProgressValues"].size(), 0U) << "a file install reports no fraction";
    EXPECT_TRUE(lines[2]["IsAvailable"]);
    EXPECT_FALSE(lines[2]["HasStarDbPrompt"]);
    EXPECT_FALSE(lines[3]["StarDbMissing"]);
}

TEST_F(HvvmStarDatabase, ABadFileIsAnErrorAndWrongArgumentsFail) {
    const fs::path file = m_folders.Root() / "text.vddb";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the child process opens it.
    std::ofstream(file) << "not a database";
    const auto result = RunProcess(HVVM_PATH, {"stardb", "install", file.string()});
    // A file that can't be installed still exits with 0 and is reported through IsError in the
    // JSON; only the unknown subcommand below ends with exit code 1.
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(lines[0]["IsError"]);
    EXPECT_TRUE(lines[0]["StarDbMissing"]);
    EXPECT_EQ(RunProcess(HVVM_PATH, {"stardb", "unpack"}).ExitCode, 1);
}

} // namespace
} // namespace halvorn::testing
