/*
 * Checks that DropCopies removes a file only when another file has the same name and the same
 * bytes. Each test writes files with chosen bytes into a temporary folder, passes their paths in a
 * chosen order and compares two lists: the files that stay and the copies, each paired with the
 * file kept for it. The cases place differences at the ends of the compared stretches, and mix in
 * empty, missing and unreadable paths.
 */
#include "workflow/FrameFiles.h"

#include "support/TempDir.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace halvorn {

// GoogleTest finds this by the namespace of FileCopy, so it has to stand outside the unnamed
// namespace below.
void PrintTo(const FileCopy& copy, std::ostream* out) {
    *out << copy.ToString();
}

namespace {

namespace fs = std::filesystem;
using halvorn::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Binary mode keeps the bytes and the length exactly as given, which these comparisons rest on.
void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A frame's bytes: a header padded past the compared head, then pixels that differ by `pixel`.
std::string Frame(char pixel, std::size_t headerBytes = FrameFiles::HeadBytes + 2880) {
    // Two frames with different pixel characters thus have equal lengths and equal heads, and only
    // a comparison past the head tells them apart.
    return std::string(headerBytes, 'H') + std::string(5000, pixel);
}

class FrameCopies : public ::testing::Test {
protected:
    fs::path At(const std::string& relative) const { return m_root / relative; }

    TempDir m_root;
};

TEST_F(FrameCopies, KeepsTheFirstPathInByteOrderOfFilesWithTheSameBytes) {
    Write(At("E/B/f.fits"), Frame('1'));
    Write(At("D/A/f.fits"), Frame('1'));
    Write(At("D/A/g.fits"), Frame('1'));
    // D/A/f.fits is named last but comes before E/B/f.fits in byte order, so it is the one kept.
    // g.fits has the same bytes under another name and is no copy.
    const auto result = FrameFiles::DropCopies({At("E/B/f.fits"), At("D/A/g.fits"), At("D/A/f.fits")});
    // The files that stay keep the order they were given in, so g comes before f.
    EXPECT_THAT(result.Files, ElementsAre(At("D/A/g.fits"), At("D/A/f.fits")));
    EXPECT_THAT(result.Copies, ElementsAre(FileCopy{.Copy = At("E/B/f.fits"), .Kept = At("D/A/f.fits")}));
}

TEST_F(FrameCopies, KeepsFilesWhoseNamesDifferInLetterCase) {
    Write(At("A/M31.fits"), Frame('1'));
    Write(At("B/m31.fits"), Frame('1'));
    // The bytes are equal, so only the letter case of the names keeps these two apart.
    const auto result = FrameFiles::DropCopies({At("A/M31.fits"), At("B/m31.fits")});
    EXPECT_THAT(result.Files, ElementsAre(At("A/M31.fits"), At("B/m31.fits")));
    EXPECT_THAT(result.Copies, IsEmpty());
}

// Two contents that differ somewhere. Name says where, and also names the test.
struct DifferenceCase {
    const char* Name;
    std::string First;
    std::string Second;
};

// Prints the short name instead of the contents, which can run past a megabyte.
void PrintTo(const DifferenceCase& c, std::ostream* out) {
    *out << c.Name;
}

class DifferentFiles : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(DifferentFiles, AreBothKept) {
    const TempDir root;
    Write(root / "A/f.xisf", GetParam().First);
    Write(root / "B/f.xisf", GetParam().Second);
    const auto result = FrameFiles::DropCopies({root / "A/f.xisf", root / "B/f.xisf"});
    EXPECT_THAT(result.Files, ElementsAre(root / "A/f.xisf", root / "B/f.xisf"));
    EXPECT_THAT(result.Copies, IsEmpty());
}

// Each row defeats one shortcut: equal starts with unequal lengths, a different first byte, a
// difference in the very last byte of the head, of a short file or of a long one. In the last row
// the header alone is 1048577 bytes, so the files agree for more than 1 MiB before their final
// byte differs.
INSTANTIATE_TEST_SUITE_P(
    Cases, DifferentFiles,
    ::testing::Values(DifferenceCase{"Lengths", Frame('1'), Frame('1') + "x"},
                      DifferenceCase{"InTheHead", "A" + Frame('1').substr(1), Frame('1')},
                      // An XISF header longer than the head: equal there, different pixels after it.
                      DifferenceCase{"PastTheHead", Frame('1'), Frame('2')},
                      DifferenceCase{"LastByteOfTheHead", std::string(FrameFiles::HeadBytes, 'a'),
                                     std::string(FrameFiles::HeadBytes - 1, 'a') + "b"},
                      DifferenceCase{"LastByteOfAFile", std::string(99, 'a') + "1", std::string(99, 'a') + "2"},
                      DifferenceCase{"LastByteOfAChunk", Frame('1', (1 << 20) + 1) + "z",
                                     Frame('1', (1 << 20) + 1) + "y"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FrameCopies, ComparesSmallFilesWhole) {
    Write(At("A/f.fits"), std::string(100, 'a'));
    Write(At("B/f.fits"), std::string(100, 'a'));
    Write(At("C/f.fits"), "");
    Write(At("D/f.fits"), "");
    // Four files share one name but form two groups by content, each with its own kept file. Empty
    // files count as equal to each other.
    const auto result = FrameFiles::DropCopies({At("A/f.fits"), At("B/f.fits"), At("C/f.fits"), At("D/f.fits")});
    EXPECT_THAT(result.Files, ElementsAre(At("A/f.fits"), At("C/f.fits")));
    EXPECT_THAT(result.Copies, ElementsAre(FileCopy{.Copy = At("B/f.fits"), .Kept = At("A/f.fits")},
                                           FileCopy{.Copy = At("D/f.fits"), .Kept = At("C/f.fits")}));
}

TEST_F(FrameCopies, PairsEveryCopyInThreeFoldersWithTheKeptFile) {
    // Written and listed with night3 first, so that the kept file cannot be chosen by age or
    // position.
    for (const char* folder : {"night3", "night1", "night2"}) {
        Write(At(fmt::format("{}/Light_001.fits", folder)), Frame('7'));
    }
    // Light_002 has the same name in two folders but different pixels, so both must stay.
    Write(At("night2/Light_002.fits"), Frame('8'));
    Write(At("night1/Light_002.fits"), Frame('9'));
    const auto result =
        FrameFiles::DropCopies({At("night3/Light_001.fits"), At("night2/Light_002.fits"), At("night2/Light_001.fits"),
                                At("night1/Light_001.fits"), At("night1/Light_002.fits")});
    EXPECT_THAT(result.Files,
                ElementsAre(At("night2/Light_002.fits"), At("night1/Light_001.fits"), At("night1/Light_002.fits")));
    // Both copies point straight at the night1 file, not at each other. They come out by path,
    // night2 before night3, although the input names night3 first.
    EXPECT_THAT(result.Copies,
                ElementsAre(FileCopy{.Copy = At("night2/Light_001.fits"), .Kept = At("night1/Light_001.fits")},
                            FileCopy{.Copy = At("night3/Light_001.fits"), .Kept = At("night1/Light_001.fits")}));
}

TEST_F(FrameCopies, NeverDropsAFileThatCannotBeRead) {
    Write(At("A/f.fits"), Frame('1'));
    Write(At("C/f.fits"), Frame('1'));
    // A folder with a frame's name exists but has no bytes to compare, so it must not be taken for
    // a copy.
    fs::create_directories(At("D/f.fits"));
    const auto result =
        FrameFiles::DropCopies({At("B/f.fits"), At("D/f.fits"), At("C/f.fits"), At("A/f.fits"), At("A/f.fits")});
    // The missing file, the folder and the path named twice all stay; the copy goes.
    EXPECT_THAT(result.Files, ElementsAre(At("B/f.fits"), At("D/f.fits"), At("A/f.fits"), At("A/f.fits")));
    // A/f.fits is listed twice and still gives only one pair: a path is not a copy of itself.
    EXPECT_THAT(result.Copies, ElementsAre(FileCopy{.Copy = At("C/f.fits"), .Kept = At("A/f.fits")}));
}

TEST_F(FrameCopies, LeavesAListWithoutCollidingNamesAsItIs) {
    // None of these files exists. The two that look alike differ in letter case, so no names
    // collide and the list has to come back unchanged.
    const std::vector<fs::path> files{At("A/missing_1.fits"), At("A/missing_2.fits"), At("B/Missing_1.fits")};
    const auto result = FrameFiles::DropCopies(files);
    EXPECT_EQ(result.Files, files);
    EXPECT_THAT(result.Copies, IsEmpty());
}

TEST_F(FrameCopies, FindsTheSameCopiesWhateverTheOrderOfReading) {
    std::vector<fs::path> files;
    std::vector<FileCopy> expected;
    for (int i = 0; i < 60; ++i) {
        const auto name = fmt::format("Light_{:03}.fits", i);
        // The pixel repeats every 20 files, so Light_000 and Light_020 have equal bytes but
        // different names and must not be paired.
        Write(At("A/" + name), Frame(static_cast<char>('a' + i % 20)));
        // Every third file in B gets 'A', a pixel no file in folder A has, so 20 of the 60 pairs
        // are not copies.
        Write(At("B/" + name), Frame(static_cast<char>(i % 3 == 0 ? 'A' : 'a' + i % 20)));
        // B goes in before A, so the kept file is the later one of each pair in the list.
        files.push_back(At("B/" + name));
        files.push_back(At("A/" + name));
        if (i % 3 != 0) {
            expected.push_back({.Copy = At("B/" + name), .Kept = At("A/" + name)});
        }
    }
    const auto result = FrameFiles::DropCopies(files);
    // Compares the order too: the 40 copies must come in the order of the names, however the
    // reading was shared out.
    EXPECT_EQ(result.Copies, expected);
    // 120 files less 40 copies leaves 80.
    EXPECT_EQ(result.Files.size(), files.size() - expected.size());
}

} // namespace
} // namespace halvorn
