/*
 * Takes hvtool association through status, register, status, unregister and status, each as its
 * own process. The steps build on one another, since each status reports what the command before
 * it left on disk. UserFolders points the per-user folders at a temporary one, so the account's
 * real file associations are not the ones meant.
 */
#include "support/Process.h"
#include "support/UserFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using namespace halvorn::testing;
using ::testing::HasSubstr;

nlohmann::json Association(const std::vector<std::string>& arguments) {
    const auto result = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    // After a failed run the output is not parsed. The null value returned lets the caller's
    // lookup give null, so its comparison fails without an exception.
    return result.ExitCode == 0 ? nlohmann::json::parse(result.Output) : nlohmann::json();
}

TEST(AssociationCommand, RegistersReportsAndUnregistersTheProgramGiven) {
    const UserFolders folders;
    // A named desktop may have its own list of default programs that goes before the general one,
    // so the variable is removed.
    const ScopedVariable desktop("XDG_CURRENT_DESKTOP", std::nullopt);
    // The folder name holds a space, so the path must survive being written into the entry.
    const auto program = folders.Root() / "my programs" / "veldrin";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\n";

    EXPECT_EQ(Association({"association", "status"})["IsDefault"], false);
    EXPECT_EQ(Association({"association", "register", "--exe", program.string()})["Message"], "FITS files open with Veldrin.");
    const auto status = Association({"association", "status"});
    EXPECT_EQ(status["IsDefault"], true);
    EXPECT_TRUE(fs::exists(status["Entry"].get<std::string>()));
    EXPECT_EQ(Association({"association", "unregister"})["Ok"], true);
    EXPECT_EQ(Association({"association", "status"})["IsDefault"], false);

    // A program that does not exist must be refused.
    const auto missing = RunProcess(HVTOOL_PATH, {"association", "register", "--exe", "/nowhere/veldrin"});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_EQ(missing.Errors, "Could not tell where Veldrin is installed.\n");
}

} // namespace
} // namespace halvorn
