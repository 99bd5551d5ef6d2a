/*
 * Writes real files in a temporary folder through AtomicFile's plain and private writers and reads
 * them back with Text. The tests pin down the state on disk afterwards: the target holds exactly
 * the new content, the ".part" file beside it is gone, and a failure arrives as std::system_error.
 */
#include "stores/AtomicFile.h"

#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

std::string Text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNoPart) {
    testing::TempDir folder;
    const fs::path path = folder / "app.json";
    // The old content is longer than the new one, so a write over it without truncation would
    // leave a tail and fail the comparison.
    std::ofstream(path) << "an older and longer content";
    AtomicFile::Write(path, "{}\n");
    EXPECT_EQ(Text(path), "{}\n");
    EXPECT_FALSE(fs::exists(folder / "app.json.part"));
}

TEST(AtomicFile, APrivateFileIsTheUsersAloneFromItsPartOn) {
    testing::TempDir folder;
    const fs::path path = folder / "sync-token.json";
    // A part file left by someone else, open to all, is not reused.
    std::ofstream(folder / "sync-token.json.part") << "stale";
    // Opening an existing file keeps its mode, so writing into this one would carry 0777 through
    // the rename and fail the 0600 check below.
    fs::permissions(folder / "sync-token.json.part", fs::perms::all);
    AtomicFile::WritePrivate(path, "secret");
    EXPECT_EQ(Text(path), "secret");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(folder / "sync-token.json.part"));
}

TEST(AtomicFile, AFailedWriteNamesThePathAndLeavesNothing) {
    testing::TempDir folder;
    // The parent folder does not exist, and the message must name the target the caller asked for,
    // not the part file.
    const fs::path nowhere = folder / "missing" / "app.json";
    EXPECT_THAT([&] { AtomicFile::Write(nowhere, "{}"); },
                ThrowsMessage<std::system_error>(StrEq("Could not write " + nowhere.string() +
                                                       ": No such file or directory")));
    // The rename over a folder with something in it fails after the part was written: the part goes too.
    const fs::path taken = folder / "taken";
    fs::create_directories(taken / "inside");
    EXPECT_THROW(AtomicFile::Write(taken, "{}"), std::system_error);
    EXPECT_FALSE(fs::exists(folder / "taken.part"));
}

} // namespace
} // namespace halvorn::app
