/*
 * Checks how file names are sorted into frames, camera RAW files and processing products, and how
 * paths and folder lists are compared, split and remembered. All of it works on path text: no test
 * here creates a file. Tables drive the parameterised tests; every row carries its own expected
 * answer, and a lambda turns its Name into the test's suffix, so a Name must be unique in its
 * table and hold only letters, digits or underscores. The recent list is tested through a local
 * record type, because RememberRecent works on a vector of the caller's own records.
 */
#include "workflow/FrameFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorn {
namespace {

using ::testing::ElementsAre;

// One path with the answers expected for it. The frame question is asked twice because the
// FrameFiles constructor flag decides whether camera RAW extensions count: IMG_0001.CR2 gives
// false, then true. Product has one answer, as that question goes to a static method that never
// sees the flag.
struct NameCase {
    const char* Name;
    const char* Path;
    bool FrameWithoutRaw;
    bool FrameWithRaw;
    bool Product;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// NameCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.Path;
}

class FrameFileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FrameFileNames, AreFramesAndProductsByTheirNames) {
    const NameCase& c = GetParam();
    EXPECT_EQ(FrameFiles(false).IsFitsFile(c.Path), c.FrameWithoutRaw);
    EXPECT_EQ(FrameFiles(true).IsFitsFile(c.Path), c.FrameWithRaw);
    EXPECT_EQ(FrameFiles::IsProcessingProduct(c.Path), c.Product);
    // The fourth answer is derived, not listed: a file is scanned when it is a frame and not a
    // product. With RAW switched on, master_IMG_1.nef is a frame (true) but also a product (true),
    // so true && !true expects false.
    EXPECT_EQ(FrameFiles(true).IsScannableFrame(c.Path), c.FrameWithRaw && !c.Product);
}

// Extensions and name prefixes appear in mixed letter case (.FITS, .Fit, BKG_) because case must
// not matter here, unlike in PathComparer. The last four rows form two pairs: the same file name
// is a product inside a folder called Stacks or stacks and an ordinary frame directly under
// /night, so for these names the parent folder does decide.
INSTANTIATE_TEST_SUITE_P(Cases, FrameFileNames,
                         ::testing::Values(NameCase{"UpperCaseFits", "/night/M31_Light_001.FITS", true, true, false},
                                           NameCase{"Fts", "/night/m31.fts", true, true, false},
                                           NameCase{"Fit", "/night/m31.Fit", true, true, false},
                                           NameCase{"Xisf", "/night/m31.XISF", true, true, false},
                                           // A tile-compressed file is listed only under a frame extension.
                                           NameCase{"CompressedFz", "/night/m31.fits.fz", false, false, false},
                                           NameCase{"Picture", "/night/m31.png", false, false, false},
                                           NameCase{"NoExtension", "/night/fits", false, false, false},
                                           NameCase{"RawOnlyWhenSwitchedOn", "/night/IMG_0001.CR2", false, true, false},
                                           NameCase{"Dng", "/night/img_0002.dng", false, true, false},
                                           NameCase{"PreprocessedPrefix", "/night/pp_light_001.fits", true, true, true},
                                           NameCase{"RegisteredPrefix", "/night/r_m31.fit", true, true, true},
                                           NameCase{"BackgroundPrefix", "/night/BKG_m31.fits", true, true, true},
                                           NameCase{"Stacked", "/night/M31_stacked.fits", true, true, true},
                                           NameCase{"Master", "/night/MasterDark_300s.fits", true, true, true},
                                           NameCase{"DarkFlatKind", "/night/mdf-120s.xisf", true, true, true},
                                           NameCase{"BadPixelMap", "/night/bpm-ha.fits", true, true, true},
                                           NameCase{"SessionProduct", "/night/m31-session_1.fits", true, true, true},
                                           // A kind prefix counts only with its hyphen; "Mastiff" is not "master".
                                           NameCase{"KindWithoutHyphen", "/night/md_300s.fits", true, true, false},
                                           NameCase{"Mastiff", "/night/Mastiff.fits", true, true, false},
                                           // Only the file name is looked at, never its folders.
                                           NameCase{"ProductWordInFolder", "/masters/stacked/pp_/light.fits", true,
                                                    true, false},
                                           NameCase{"RawProduct", "/night/master_IMG_1.nef", false, true, true},
                                           // Stacks the program made are never graded as frames.
                                           NameCase{"KeptStack", "/night/Stacks/M94_IRCUT_stack.fits", true, true,
                                                    true},
                                           NameCase{"TemporaryStack", "/d/Halvorn/stacks/BA7816BF8F01CFEA.fits", true,
                                                    true, true},
                                           NameCase{"StackNameElsewhere", "/night/M94_IRCUT_stack.fits", true, true,
                                                    false},
                                           NameCase{"DigestElsewhere", "/night/BA7816BF8F01CFEA.fits", true, true,
                                                    false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FrameFiles, PathComparerTellsLetterCaseApart) {
    EXPECT_FALSE(PathComparer::Equals("/data/M31.fits", "/data/m31.FITS"));
    EXPECT_TRUE(PathComparer::Equals("/data/M31.fits", "/data/M31.fits"));
    // The call operator is a "less than" for ordered containers. 'M' (77) sorts before 'm' (109),
    // so one direction is true and the other false; were both false, a set or map would treat the
    // two paths as one key.
    EXPECT_TRUE(PathComparer()("/data/M31.fits", "/data/m31.fits"));
    EXPECT_FALSE(PathComparer()("/data/m31.fits", "/data/M31.fits"));
}

struct UnderCase {
    const char* Name;
    const char* Path;
    const char* Root;
    bool Under;
};

class PathUnder : public ::testing::TestWithParam<UnderCase> {};

TEST_P(PathUnder, IsTheRootOrBelowItComparedExactly) {
    EXPECT_EQ(PathComparer::IsUnder(GetParam().Path, GetParam().Root), GetParam().Under);
}

// SameStem rules out a bare prefix test: "/astro/M31b" begins with "/astro/M31", but the next
// character is not a slash. With "/" as root the separator is already there, so adding another
// would match nothing. An empty root contains no path, although every string starts with the empty
// one.
INSTANTIATE_TEST_SUITE_P(Cases, PathUnder,
                         ::testing::Values(UnderCase{"Itself", "/astro/M31", "/astro/M31", true},
                                           UnderCase{"TrailingSlash", "/astro/M31/a", "/astro/M31/", true},
                                           UnderCase{"Below", "/astro/M31/Ha/x", "/astro", true},
                                           UnderCase{"SameStem", "/astro/M31b", "/astro/M31", false},
                                           UnderCase{"OtherCase", "/Astro/M31", "/astro", false},
                                           UnderCase{"FileSystemRoot", "/astro", "/", true},
                                           UnderCase{"EmptyRoot", "/astro", "", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FrameFiles, SplitFoldersTrimsAndDropsEmptyPartsAndExactRepeats) {
    // Blanks and line breaks around a part go, blank parts vanish, and the second "/data/A" is
    // dropped while the first keeps its place. "/data/a" stays because repeats are compared with
    // letter case.
    EXPECT_THAT(FrameFiles::SplitFolders("/data/A; ;\r\n /data/B ;;/data/A;/data/a\t"),
                ElementsAre("/data/A", "/data/B", "/data/a"));
    EXPECT_THAT(FrameFiles::SplitFolders(""), ElementsAre());
    EXPECT_THAT(FrameFiles::SplitFolders(" ;\n"), ElementsAre());
    // Only the ends of a part are trimmed; a blank inside a path belongs to the folder's name.
    EXPECT_THAT(FrameFiles::SplitFolders("/data/with blank"), ElementsAre("/data/with blank"));
}

struct SameFoldersCase {
    const char* Name;
    const char* Left;
    const char* Right;
    bool Same;
};

// The quotes make empty and blank lists visible in a failure message, as in "" vs " ; ".
void PrintTo(const SameFoldersCase& c, std::ostream* out) {
    *out << '"' << c.Left << "\" vs \"" << c.Right << '"';
}

class SameFolders : public ::testing::TestWithParam<SameFoldersCase> {};

TEST_P(SameFolders, ComparesTheSetsOfFolders) {
    const SameFoldersCase& c = GetParam();
    EXPECT_EQ(FrameFiles::SameFolders(c.Left, c.Right), c.Same);
    // Asked both ways round, so that a check of one side only is caught: every folder of "/d/A" is
    // in "/d/A;/d/B", but not the reverse.
    EXPECT_EQ(FrameFiles::SameFolders(c.Right, c.Left), c.Same);
}

// A trailing slash does not make another folder, so "/d/A;/d/A/" counts as the single folder
// "/d/A". The list " ; " holds no folder at all and therefore equals the empty one.
INSTANTIATE_TEST_SUITE_P(Cases, SameFolders,
                         ::testing::Values(SameFoldersCase{"OrderAndTrailingSlash", "/d/A/;/d/B", "/d/B\n/d/A", true},
                                           SameFoldersCase{"LetterCase", "/d/A;/d/B", "/d/b;/d/a", false},
                                           SameFoldersCase{"Subset", "/d/A", "/d/A;/d/B", false},
                                           SameFoldersCase{"OneFolderWrittenTwice", "/d/A;/d/A/", "/d/A", true},
                                           SameFoldersCase{"Root", "/", "/", true},
                                           SameFoldersCase{"BothEmpty", "", " ; ", true},
                                           SameFoldersCase{"OneEmpty", "", "/d/A", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The settings' record has this shape; a plain number stands for the scan's local time.
struct Recent {
    // The order of the fields matters: the tests fill the record by position as path, subfolders,
    // scan time and frame count.
    std::string Path{};
    bool Subfolders = false;
    int Scanned = 0;
    int Frames = 0;

    // ElementsAre compares whole records through this, so an entry that moved but kept an old
    // count or flag fails the test.
    bool operator==(const Recent&) const = default;
};

TEST(FrameFiles, RememberRecentMovesTheSameFolderSetToTheFrontWithItsNewScan) {
    std::vector<Recent> recent{{"/d/M33", false, 1, 10}, {"/d/B;/d/A/", false, 2, 20}, {"/d/C", true, 3, 30}};
    // "/d/B;/d/A/" names the same set as "/d/A;/d/B", so the second entry is replaced by a new one
    // in front, with the new spelling, true, 9 and 99. The different Subfolders value does not
    // make it a separate entry, and the other two keep their order.
    FrameFiles::RememberRecent(recent, "/d/A;/d/B", true, 9, 99);
    EXPECT_THAT(recent, ElementsAre(Recent{"/d/A;/d/B", true, 9, 99}, Recent{"/d/M33", false, 1, 10},
                                    Recent{"/d/C", true, 3, 30}));
}

TEST(FrameFiles, RememberRecentKeepsTwelveEntries) {
    std::vector<Recent> recent;
    for (int i = 1; i <= 12; ++i) {
        FrameFiles::RememberRecent(recent, "/d/" + std::to_string(i), false, i, i);
    }
    ASSERT_EQ(recent.size(), 12u);
    FrameFiles::RememberRecent(recent, "/d/new", false, 13, 13);
    // Has to be an ASSERT, since front() and back() on an empty vector are undefined.
    ASSERT_EQ(recent.size(), 12u);
    EXPECT_EQ(recent.front().Path, "/d/new");
    EXPECT_EQ(recent.back().Path, "/d/2"); // the oldest, "/d/1", fell off
}

} // namespace
} // namespace halvorn
