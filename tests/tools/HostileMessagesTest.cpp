/*
 * Feeds hvtool unreadable, missing or oddly named input and checks that the first line of its
 * error output is a short, printable sentence. The fixture fills a new folder with the bad files
 * for each case, the table gives the arguments and the expected start of the message, and one test
 * body runs them all. An "@" in the table becomes the folder's path just before use, since that
 * path is not known when the table is built.
 */
#include "pictures/FitsWriter.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

// A JSON key that would clear the screen and ring the bell if echoed, followed by 100,000 more characters.
const std::string HostileKey = "\\u001b[2J\\u0007" + std::string(100'000, 'k');

// One command line that has to fail. The message is compared by its start alone, because its end
// may be a very long key or the system's own wording.
struct HostileCase {
    std::string Name;
    std::vector<std::string> Arguments; // "@" stands for the test's folder
    std::string Expected;               // the start of the message, "@" again for the folder
};

class HostileMessages : public ::testing::TestWithParam<HostileCase> {
protected:
    // Prepares the inputs the table refers to. The two JSON files have the same content and differ
    // in which command reads them; the file holds the escapes as text, so the control characters
    // appear only once the JSON is parsed.
    HostileMessages() {
        std::ofstream(m_folder / "key.json") << "{\"" << HostileKey << "\": 1}";
        std::ofstream(m_folder / "look.json") << "{\"" << HostileKey << "\": 1}";
        // A folder passed where a file is expected exists and can be named, so it needs a refusal
        // of its own, apart from the one for a missing path.
        std::filesystem::create_directory(m_folder / "folder");
        // Opening and closing the stream leaves a file of zero bytes, too short for any FITS
        // header.
        std::ofstream(m_folder / "empty.fits").close();
        // One good picture, so that cases about a look or a master fail on that and not on the
        // light they are given.
        const std::vector<float> plane(64 * 64, 0.1f);
        const std::vector<std::span<const float>> planes{plane};
        FitsWriter::WritePlanes((m_folder / "picture.fits").string(), planes, 64, 64);
    }

    std::string Resolved(const std::string& text) const { return InFolder(text, m_folder.Path()); }

    // Declared as a member, the folder exists before the constructor body writes into it and lasts
    // until the test is over.
    TempDir m_folder;
};

// Whatever a file or an argument holds, the message has no control character, stays a line long, and names the file in a sentence rather than in a library's words.
TEST_P(HostileMessages, AreCleanSentences) {
    const HostileCase& row = GetParam();
    std::vector<std::string> arguments;
    for (const std::string& argument : row.Arguments) {
        arguments.push_back(Resolved(argument));
    }
    const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_NE(result.ExitCode, 0);
    // The first line is the message; an unknown command's usage lines may follow it.
    const std::size_t end = result.Errors.find('\n');
    // Without a newline the position is npos and substr would take the whole text, so the test
    // stops here.
    ASSERT_NE(end, std::string::npos) << result.Errors;
    const std::string message = result.Errors.substr(0, end);
    // The cast matters where char is signed: a byte of a UTF-8 character such as 0xE2 would be
    // negative, count as less than 0x20 and be taken for a control character.
    EXPECT_TRUE(std::none_of(message.begin(), message.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        << message;
    // The key alone is over 100,000 characters long, so this holds only if the message shortens
    // it.
    EXPECT_LT(message.size(), 2000u);
    // The expected text gets the same replacement of "@" as the arguments, so both name the same
    // folder.
    EXPECT_TRUE(message.starts_with(Resolved(row.Expected))) << message;
    // Words from the standard library's own exception texts, which would show that such a text was
    // passed on unchanged.
    for (const char* jargon : {"basic_filebuf", "filesystem error", "ios_base"}) {
        EXPECT_EQ(message.find(jargon), std::string::npos) << message;
    }
}

// The expected texts show that control characters are dropped, not replaced: the key starts with
// "[2Jkkk" once its escape and bell are gone, and the unknown command is left as "]0;title". Name
// forms the test's name and must be unique, without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileMessages,
    ::testing::Values(HostileCase{"CropOptionKey",
                                  {"crop-resolve", "640", "480", "--options", "@/key.json"},
                                  "There is no crop option [2Jkkk"},
                      HostileCase{"CropOptionsFolder",
                                  {"crop-resolve", "640", "480", "--options", "@/folder"},
                                  "The crop options file @/folder is a folder, not a file."},
                      HostileCase{"LookKey",
                                  {"render", "@/picture.fits", "@/out.png", "--look", "@/look.json"},
                                  "A look has no field '[2Jkkk"},
                      HostileCase{"LookFolder",
                                  {"render", "@/picture.fits", "@/out.png", "--look", "@/folder"},
                                  "The look file @/folder is a folder, not a file."},
                      HostileCase{"PointPairsFolder",
                                  {"fit-transform", "@/folder"},
                                  "The point pairs file @/folder is a folder, not a file."},
                      HostileCase{"TileMediansFolder",
                                  {"skypoly", "@/folder"},
                                  "The tile medians file @/folder is a folder, not a file."},
                      HostileCase{"StarListFolder",
                                  {"register", "--stars", "@/folder", "@/folder"},
                                  "The star list @/folder is a folder, not a file."},
                      HostileCase{"MissingPicture",
                                  {"render", "@/none.fits", "@/out.png"},
                                  "Could not use @/none.fits: No such file"},
                      HostileCase{"EmptyReference",
                                  {"stack", "@/empty.fits", "@/picture.fits", "--out", "@/stack.fits"},
                                  "The reference frame @/empty.fits could not be read: "},
                      HostileCase{"MissingReference",
                                  {"stack", "@/none.fits", "@/picture.fits", "--out", "@/stack.fits"},
                                  "The reference frame @/none.fits could not be read: No such file or directory"},
                      HostileCase{"EmptyMaster",
                                  {"stack", "@/picture.fits", "--out", "@/stack.fits", "--flat", "@/empty.fits"},
                                  "The flat master @/empty.fits could not be read: Truncated FITS header"},
                      HostileCase{"UnknownCommand", {"\x1b]0;title\x07"}, "hvtool: unknown command ']0;title'"}),
    [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace halvorn
