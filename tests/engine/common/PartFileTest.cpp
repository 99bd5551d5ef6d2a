/*
 * Checks that a file is either replaced by a finished one or left alone: new content goes to a
 * part file beside the target, and a rename puts it in place. WriteThroughPart does this around a
 * callback; PartFile splits it into writing, Commit and clean-up on destruction, so several files
 * can be prepared before the first is placed. A failure while writing or renaming leaves no part
 * behind.
 */
#include "common/PartFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace halvorn {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a text
// mismatch.
std::string Text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the bytes are written out before the
// file is renamed.
void Put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(PartFile, WritesUnderThePartNameAndRenamesOverTheOlderFile) {
    testing::TempDir folder;
    const fs::path path = folder / "picture.tif";
    Put(path, "older");
    WriteThroughPart(path, [&](const fs::path& part) {
        EXPECT_EQ(part, folder / "picture.tif.part");
        EXPECT_EQ(Text(path), "older") << "the older file stays whole while the new one is written";
        Put(part, "newer");
    });
    EXPECT_EQ(Text(path), "newer");
    EXPECT_FALSE(fs::exists(PartPathOf(path)));
}

TEST(PartFile, AFailedWriteKeepsTheOlderFileAndLeavesNoPart) {
    testing::TempDir folder;
    const fs::path path = folder / "project.json";
    Put(path, "older");
    EXPECT_THROW(WriteThroughPart(path,
                                  [&](const fs::path& part) {
                                      Put(part, "half");
                                      throw std::runtime_error("The disk is full.");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(Text(path), "older");
    EXPECT_FALSE(fs::exists(PartPathOf(path)));

    // A rename that cannot happen (the path is a folder with something in it) fails the same way.
    const fs::path taken = folder / "taken";
    fs::create_directories(taken / "inside");
    // The callback succeeds, so the error comes from the rename, and the part already written must
    // still be removed.
    EXPECT_THROW(WriteThroughPart(taken, [&](const fs::path& part) { Put(part, "x"); }), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(PartPathOf(taken)));
}

TEST(PartFile, AGroupCommitsTogetherAndWhatIsNotCommittedGoes) {
    testing::TempDir folder;
    {
        PartFile picture(folder / "picture.fits");
        // This one is never committed, so its destructor at the closing brace must remove its
        // part.
        PartFile stars(folder / "stars.fits");
        Put(picture.Part(), "picture");
        Put(stars.Part(), "stars");
        EXPECT_FALSE(fs::exists(folder / "picture.fits")) << "nothing is in place before its commit";
        picture.Commit();
        EXPECT_EQ(Text(folder / "picture.fits"), "picture");
    }
    EXPECT_FALSE(fs::exists(folder / "stars.fits"));
    EXPECT_FALSE(fs::exists(folder / "stars.fits.part"));
    EXPECT_FALSE(fs::exists(folder / "picture.fits.part"));
}

TEST(PartFile, WritersOfOneFileEachHaveTheirOwnPart) {
    testing::TempDir folder;
    const fs::path path = folder / "cone.json";
    // The tag goes between the file name and .part. With one shared part name, the second writer
    // would overwrite the first's text before either commit.
    PartFile first(path, "10-1");
    PartFile second(path, "10-2");
    EXPECT_EQ(first.Part(), folder / "cone.json.10-1.part");
    EXPECT_NE(first.Part(), second.Part());
    Put(first.Part(), "first");
    Put(second.Part(), "second");
    second.Commit();
    first.Commit();
    EXPECT_EQ(Text(path), "first") << "the last commit wins, whole";
}

} // namespace
} // namespace halvorn
