/*
 * Checks hvvm's general commands for reading properties, running commands and naming defaults, and
 * its painting of star fields. Commands that should succeed are chained in one process, so a later
 * one sees the state an earlier one left, and their JSON lines are read by position. Commands that
 * should be refused run one to a process, so that the exit code and the error text belong to that
 * command.
 */
#include "HvvmOutput.h"
#include "support/Process.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Reads the file unchanged, with no translation of line ends. A file that cannot be opened gives
// an empty string, which the size check in the star field test catches.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// get reads several names at once, lists as their items' properties and records as objects; run runs a command
// by name (a list's item by its index) and says whether it could; default names the reset values.
TEST(Hvvm, GetsListsAndRecordsRunsCommandsAndNamesDefaults) {
    const UserFolders folders;
    const auto result = RunProcess(
        HVVM_PATH, {"get", "Profiles", "SelectedProfile", "WelcomeVisible", ";", "run", "ShowWelcomeFeatureCommand", "2",
                    ";", "get", "WelcomeFeature", ";", "run", "DeleteProfileCommand", ";", "run",
                    "CloseWelcomeFeatureCommand", ";", "get", "HasWelcomeFeature", ";", "default", "HaloRatio",
                    "TrailPercentLimit", "Nothing"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 7U);
    const auto& values = lines[0]["Values"];
    ASSERT_EQ(values["Profiles"].size(), 4U);
    EXPECT_EQ(values["Profiles"][0]["Name"], "Perfect");
    EXPECT_EQ(values["Profiles"][3]["Label"], "Custom (unsaved)");
    EXPECT_EQ(values["SelectedProfile"]["Name"], "Balanced");
    EXPECT_EQ(values["WelcomeVisible"], true);
    EXPECT_EQ(lines[1]["Name"], "ShowWelcomeFeatureCommand");
    EXPECT_EQ(lines[1]["CouldRun"], true);
    EXPECT_EQ(lines[1]["IsError"], false);
    EXPECT_EQ(lines[2]["Value"]["Title"], "Workflows");
    EXPECT_EQ(lines[2]["Value"]["Details"].size(), 4U);
    // A command that cannot run is reported in its line and does not fail the process: the whole
    // chain still exits with 0. The selected profile is Balanced, one of the built-in ones.
    EXPECT_EQ(lines[3]["CouldRun"], false) << "a built-in profile is not deleted";
    EXPECT_EQ(lines[5]["Value"], false);
    // An unknown name given to "default" yields null, whereas "get" refuses one, as the table
    // below shows.
    EXPECT_EQ(lines[6], Json::parse(R"({"Defaults": [{"Name": "HaloRatio", "Value": 1.2},
        {"Name": "TrailPercentLimit", "Value": 16.0}, {"Name": "Nothing", "Value": null}]})"));

    struct Refused {
        std::vector<std::string> Args;
        std::string Error;
    };
    // The rows cover an unknown command, a property used as a command, an index one past the last
    // (8 where 0 to 7 exist), a good name followed by an unknown one, a missing height, and a
    // number with a letter after it, which must not be read as 8. The text is looked for anywhere
    // in the error output.
    for (const auto& [args, error] : std::vector<Refused>{
             {{"run", "NothingCommand"}, "No command 'NothingCommand'."},
             {{"run", "Profiles"}, "No command 'Profiles'."},
             {{"run", "ShowWelcomeFeatureCommand", "8"}, "takes the index of an item of WelcomeFeatures (0 to 7)"},
             {{"get", "Profiles", "Nowhere"}, "No property 'Nowhere'."},
             {{"star-field", "800"}, "usage: hvvm star-field W H"},
             {{"star-field", "8x", "600"}, "whole numbers from 0 to 8192, not '8x'"}}) {
        const auto failed = RunProcess(HVVM_PATH, args);
        EXPECT_EQ(failed.ExitCode, 1) << args[0];
        EXPECT_NE(failed.Errors.find(error), std::string::npos) << failed.Errors;
    }
}

// The star field of a size: as many stars as its area gives, within 40 and 400, the same picture every time.
TEST(Hvvm, PaintsTheStarFieldOfASize) {
    const UserFolders folders;
    const fs::path first = folders.Root() / "first.png";
    const fs::path second = folders.Root() / "second.png";
    const auto result = RunProcess(HVVM_PATH, {"star-field", "100", "100", ";", "star-field", "2000", "1200", ";",
                                               "star-field", "800", "600", "--png", first.string(), ";", "star-field",
                                               "800", "600", "--png", second.string(), ";", "star-field", "9", "600"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 5U);
    // 100 by 100 is too small an area for 40 stars and is raised to that floor, 2000 by 1200 is
    // cut to the ceiling of 400, and 800 by 600 falls between them with 92.
    EXPECT_EQ(lines[0]["Stars"], 40);
    EXPECT_EQ(lines[1]["Stars"], 400);
    EXPECT_EQ(lines[2]["Stars"], 92);
    EXPECT_GT(lines[2]["Halos"].get<int>(), 0);
    EXPECT_LT(lines[2]["Halos"].get<int>(), 92);
    // A width of 9 gives an empty field and not the floor of 40, and it is no error.
    EXPECT_EQ(lines[4], Json::parse(R"({"Stars": 0, "Halos": 0})"));
    EXPECT_FALSE(fs::exists(first.string() + ".part"));
    const std::string picture = Bytes(first);
    // The last byte read below is number 23, so this keeps the indexing inside the string.
    ASSERT_GT(picture.size(), 24U);
    EXPECT_EQ(picture.substr(1, 3), "PNG");
    // The header's width and height, big-endian after the signature and the header's length and type.
    const auto number = [&](std::size_t at) {
        // The signature takes 8 bytes, the length 4 and the type 4, which puts the width at 16 and
        // the height at 20. For 800 the bytes are 0, 0, 3, 32, and 3 * 256 + 32 = 800. The casts
        // matter because char may be signed, and a byte of 128 or more would then spread its sign
        // over the higher bits.
        return (std::uint8_t(picture[at]) << 24) | (std::uint8_t(picture[at + 1]) << 16) |
               (std::uint8_t(picture[at + 2]) << 8) | std::uint8_t(picture[at + 3]);
    };
    EXPECT_EQ(number(16), 800U);
    EXPECT_EQ(number(20), 600U);
    EXPECT_EQ(picture, Bytes(second));
}

} // namespace
} // namespace halvorn::testing
