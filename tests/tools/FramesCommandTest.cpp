/*
 * Builds a small tree of frame files, runs `hvtool frames` on it and checks how the files are
 * sorted into frames, products and copies. The files hold plain text, so names and bytes alone
 * decide the result. A helper turns the printed paths into paths relative to the root, which lets
 * the expectations ignore where the temporary folder lies. A second, parameterized suite checks
 * the error messages.
 */
#include "support/Process.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using namespace halvorn::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// The parent folders are created first because an ofstream does not create them. The stream is a
// temporary, so the file is closed when the statement ends, before hvtool can look at it.
void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

struct FramesOutput {
    std::vector<std::string> Frames{};
    std::vector<std::string> Products{};
    std::vector<std::pair<std::string, std::string>> Copies{}; // (copy, kept)
};

// Runs `hvtool frames` and gives its lists with paths relative to the root.
FramesOutput Frames(const fs::path& root, std::vector<std::string> arguments) {
    // The subcommand goes in front, so callers pass only folders and options.
    arguments.insert(arguments.begin(), "frames");
    const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    const auto json = nlohmann::json::parse(result.Output);
    // Works on the text of the paths without asking the file system, so hvtool must print them
    // with the same root spelling it was given.
    const auto relative = [&](const std::string& path) { return fs::path(path).lexically_relative(root).string(); };
    FramesOutput output;
    for (const auto& path : json.at("Frames")) {
        output.Frames.push_back(relative(path));
    }
    for (const auto& path : json.at("Products")) {
        output.Products.push_back(relative(path));
    }
    for (const auto& copy : json.at("Copies")) {
        output.Copies.emplace_back(relative(copy.at("Copy")), relative(copy.at("Kept")));
    }
    return output;
}

// Two nights: the second holds a copy of one frame of the first and a different frame of the same name as
// another; the first also holds a stack, a RAW file and a note.
class FramesCommand : public ::testing::Test {
protected:
    FramesCommand() {
        Write(m_root / "night1/Light_001.fits", std::string(9000, '1'));
        Write(m_root / "night1/Light_002.fits", std::string(9000, '2'));
        Write(m_root / "night1/M31_stacked.fits", "stack");
        Write(m_root / "night1/IMG_0001.CR2", "raw");
        Write(m_root / "night1/notes.txt", "notes");
        Write(m_root / "night1/flats/Flat_001.fits", "flat");
        // Byte for byte the same as the frame of that name in night1, which makes it a copy.
        Write(m_root / "night2/Light_001.fits", std::string(9000, '1'));
        // Has the same name, the same 9000 bytes in length and the same first 8999 bytes as the
        // one in night1. Only the last byte differs, so neither name, size nor the start of the
        // file is enough to call it a copy.
        Write(m_root / "night2/Light_002.fits", std::string(8999, '2') + "x");
    }

    std::string At(const std::string& relative) const { return (m_root / relative).string(); }

    TempDir m_root;
};

TEST_F(FramesCommand, ListsTheFramesAScanReadsWithoutProductsAndCopies) {
    // Although night2 is named first, the file kept of the equal pair is the one in night1. The
    // note must turn up in no list.
    const auto output = Frames(m_root.Path(), {At("night2"), At("night1"), "--subfolders"});
    EXPECT_THAT(output.Frames,
                UnorderedElementsAre("night2/Light_002.fits", "night1/Light_001.fits", "night1/Light_002.fits",
                                     "night1/IMG_0001.CR2", "night1/flats/Flat_001.fits"));
    // The folders' order holds in the list.
    EXPECT_THAT(output.Frames.front(), HasSubstr("night2/"));
    EXPECT_THAT(output.Products, ElementsAre("night1/M31_stacked.fits"));
    EXPECT_THAT(output.Copies,
                ElementsAre(std::pair<std::string, std::string>("night2/Light_001.fits", "night1/Light_001.fits")));
}

TEST_F(FramesCommand, LeavesSubfoldersAndRawFilesOutWhenAsked) {
    // Without --subfolders the flat is left out, and --no-raw drops the CR2 file. Light_001 has no
    // twin inside night1, so there are no copies.
    const auto output = Frames(m_root.Path(), {At("night1"), "--no-raw"});
    EXPECT_THAT(output.Frames, UnorderedElementsAre("night1/Light_001.fits", "night1/Light_002.fits"));
    EXPECT_THAT(output.Copies, IsEmpty());
}

struct FailureCase {
    const char* Name;
    std::vector<std::string> Arguments;
    const char* Message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.Name;
}

class FramesCommandFailure : public ::testing::TestWithParam<FailureCase> {};

// Errors go to standard error only: standard output must stay empty, so that a caller never parses
// half a result.
TEST_P(FramesCommandFailure, SaysWhyOnStandardError) {
    const ProcessResult result = RunProcess(HVTOOL_PATH, GetParam().Arguments);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_THAT(result.Output, IsEmpty());
    EXPECT_THAT(result.Errors, HasSubstr(GetParam().Message));
}

// The lambda names each case from its Name field, giving for example
// Cases/FramesCommandFailure.SaysWhyOnStandardError/NoFolder. GoogleTest requires these names to
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FramesCommandFailure,
    ::testing::Values(FailureCase{"NoFolder", {"frames", "--subfolders"}, "usage: hvtool frames DIR..."},
                      FailureCase{"UnknownOption", {"frames", "/tmp", "--deep"}, "unknown option '--deep'"},
                      FailureCase{"MissingFolder",
                                  {"frames", "/nonexistent/halvorn-frames"},
                                  "Could not read the folder /nonexistent/halvorn-frames: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace halvorn
