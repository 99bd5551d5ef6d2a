/*
 * Feeds ReadJsonFile files that are missing, of the wrong kind, too large, nested too deep or
 * malformed, and compares the full message of each refusal. A second test reads good files, with
 * the settings limit and with the larger one for lists. Paths are made inside a temporary folder
 * while the test runs, so the table holds functions that build them and messages with a mark in
 * place of the path.
 */
#include "common/JsonFile.h"

#include "common/OperationErrors.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

struct FileCase {
    std::string Name;
    // Makes the file the case reads in the folder and gives its path.
    std::function<std::filesystem::path(const std::filesystem::path& folder)> Make;
    std::string Expected; // "@" stands for the path
};

// The stream is a temporary, so the file is flushed and closed before the path is returned and a
// reader sees all of the text.
std::filesystem::path Written(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

class JsonFileRefusal : public ::testing::TestWithParam<FileCase> {};

// Whatever a settings file holds or is, reading it ends at once with a sentence naming it: nothing waits on a
// FIFO, nothing grows without end from a device, and nothing walks a value nested without end.
TEST_P(JsonFileRefusal, EndsWithASentenceNamingTheFile) {
    const TempDir folder;
    const FileCase& row = GetParam();
    const std::filesystem::path path = row.Make(folder.Path());
    std::string expected;
    for (const char c : row.Expected) {
        // The path is known only now that the folder exists, so it is put in for each "@" here.
        expected += c == '@' ? path.string() : std::string(1, c);
    }
    EXPECT_THAT([&] { ReadJsonFile(path, "look file"); }, ThrowsMessage<std::runtime_error>(StrEq(expected)));
}

// The Name of a row becomes part of the test name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, JsonFileRefusal,
    ::testing::Values(
        FileCase{"Missing", [](const auto& folder) { return folder / "none.json"; }, "The look file @ does not exist."},
        FileCase{"Folder", [](const auto& folder) { return folder; }, "The look file @ is a folder, not a file."},
        FileCase{"Fifo",
                 [](const auto& folder) {
                     // Opening a FIFO to read blocks until a writer comes, and none does here: the
                     // kind of file has to be found out without such an open.
                     const std::filesystem::path fifo = folder / "look.fifo";
                     ::mkfifo(fifo.c_str(), 0600);
                     return fifo;
                 },
                 "The look file @ is not a regular file."},
        FileCase{"ZeroDevice", [](const auto&) { return std::filesystem::path("/dev/zero"); },
                 "The look file @ is not a regular file."},
        FileCase{"NullDevice", [](const auto&) { return std::filesystem::path("/dev/null"); },
                 "The look file @ is not a regular file."},
        FileCase{"TooLarge",
                 [](const auto& folder) {
                     // One byte over the limit. Blanks alone are not valid JSON either, so the
                     // message also shows that the size is judged before the text is parsed.
                     return Written(folder / "big.json", std::string(MostSettingsFileBytes + 1, ' '));
                 },
                 "The look file @ is larger than 4 MiB, too large for a look file."},
        FileCase{"NestedArrays",
                 [](const auto& folder) {
                     // The brackets match, so depth is the one reason to refuse this text, and its
                     // roughly 200,000 bytes stay well below the size limit.
                     return Written(folder / "deep.json", R"({"Brightness":)" + std::string(100'000, '[') +
                                                              std::string(100'000, ']') + "}");
                 },
                 "The look file @ is not valid JSON (it nests deeper than 64 levels)."},
        FileCase{"NestedObjects",
                 [](const auto& folder) {
                     // Each level takes five bytes to open and one to close, about 600,000 in all,
                     // so again the depth is refused and not the size.
                     std::string text;
                     for (int level = 0; level < 100'000; ++level) {
                         text += R"({"a":)";
                     }
                     return Written(folder / "deep.json", text + "1" + std::string(100'000, '}'));
                 },
                 "The look file @ is not valid JSON (it nests deeper than 64 levels)."},
        FileCase{"NumberOutOfRange",
                 [](const auto& folder) { return Written(folder / "range.json", R"({"blackClip": 1e400})"); },
                 "The look file @ is not valid JSON (a number is out of range)."},
        FileCase{"NotJson", [](const auto& folder) { return Written(folder / "text.json", "Brightness: 1"); },
                 "The look file @ is not valid JSON (error at byte 1)."}),
    [](const auto& info) { return info.param.Name; });

TEST(JsonFile, ASettingsFileIsReadWholeUpToItsLimit) {
    const TempDir folder;
    const std::string text = R"({"Brightness": 0.25, "Curve": [[0, 0], [1, 1]]})";
    const std::filesystem::path path = Written(folder / "look.json", text);
    // ReadSettingsFile gives back the text unchanged, while ReadJsonFile parses the same file.
    EXPECT_EQ(ReadSettingsFile(path, "look file"), text);
    EXPECT_EQ(ReadJsonFile(path, "look file")["Brightness"], 0.25);
    // A list written by another command may be larger than any settings file.
    const std::filesystem::path list =
        Written(folder / "stars.json", "[" + std::string(MostSettingsFileBytes, ' ') + "1]");
    // The file is three bytes over the settings limit, and the blanks between the brackets mean
    // nothing in JSON, so it is a list of one number. It is read when the list limit is passed and
    // refused under the default one.
    EXPECT_EQ(ReadJsonFile(list, "star list", MostJsonListBytes).size(), 1u);
    EXPECT_THROW(ReadJsonFile(list, "star list"), InvalidData);
}

} // namespace
} // namespace halvorn
