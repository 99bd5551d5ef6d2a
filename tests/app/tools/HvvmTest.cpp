/*
 * Runs the hvvm program as a separate process and checks its exit code, its two output streams and
 * the settings file it writes. One command line may hold several commands separated by ";", and
 * each prints one line of JSON, so an index into the parsed lines is the position of the command.
 */
#include "support/Process.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Json::parse throws on anything that is not JSON, so a stray message or blank line on standard
// output fails the test.
std::vector<Json> Lines(const std::string& output) {
    std::vector<Json> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(Json::parse(line));
    }
    return lines;
}

TEST(Hvvm, RunsSeveralCommandsOnOneViewModel) {
    const UserFolders folders;
    const fs::path night = folders.Root() / "night";
    // The files hold a single byte; the picker counts frames by file name, not by content.
    for (const char* file : {"M31/a.fits", "Ha/b.fits", "Ha/c.fit"}) {
        fs::create_directories((night / file).parent_path());
        std::ofstream(night / file) << "x";
    }
    const auto result =
        RunProcess(HVVM_PATH, {"state", ";", "set", "CalculateMetrics", "true", ";", "night-map", "--night", "#808080",
                               ";", "filter-colour", "OIII 6.5nm", ";", "guess", "/data/M 31/frame_0001.fits", ";",
                               "picker", night.string(), "--filter", "h", "--tick", "Ha", "--accept"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = Lines(result.Output);
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_EQ(lines[0]["ProfileName"], "Balanced");
    EXPECT_EQ(lines[0]["UiScale"], 1.0);
    EXPECT_EQ(lines[0]["CacheSummary"], "empty");
    EXPECT_EQ(lines[0]["CrashVisible"], false);
    EXPECT_FALSE(lines[0].contains("Milliseconds"));
    EXPECT_EQ(lines[1]["Value"], true);
    EXPECT_EQ(lines[2]["Colours"][0]["Mapped"], "#780000");
    EXPECT_EQ(lines[3]["Filters"][0]["Rank"], 5);
    EXPECT_EQ(lines[4]["Frames"][0]["Target"], "M31");
    // The filter "h" leaves Ha and hides M31, which is row 1. Ha holds b.fits and c.fit, hence two
    // frames, and the accepted path is absolute.
    EXPECT_EQ(lines[5]["SelectionSummary"], "1 folder · 2 frames");
    EXPECT_EQ(lines[5]["Rows"][1]["Shown"], false);
    EXPECT_EQ(lines[5]["Accepted"], Json::array({(night / "Ha").string()}));
    std::ifstream settings(folders.SettingsFile());
    EXPECT_EQ(Json::parse(settings)["CalculateMetrics"], true);
}

TEST(Hvvm, ErrorsGoToStandardErrorWithExitCodeOne) {
    const UserFolders folders;
    const auto result = RunProcess(HVVM_PATH, {"night-map", "#12"});
    EXPECT_EQ(result.ExitCode, 1);
    // Standard output stays empty on failure, so a caller that parses it never meets error text
    // there.
    EXPECT_TRUE(result.Output.empty());
    EXPECT_NE(result.Errors.find("Not a colour: '#12' (write #RRGGBB or #AARRGGBB)."), std::string::npos);
    EXPECT_EQ(RunProcess(HVVM_PATH, {"set", "Status", "x"}).ExitCode, 1);
}

} // namespace
} // namespace halvorn::testing
