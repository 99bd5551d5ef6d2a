/*
 * Checks how MasterScanner walks a folder tree, tells a calibration master from its header cards
 * and file name, and adds up a scan. The table of rules writes one file per row and compares the
 * whole answer of Classify, reason text included. The walk tests collect paths through Listed,
 * while the scan tests look at the counts, masters and refusals that Scan returns. Each test
 * builds its own tree in a TempDir, so none depends on what another left behind.
 */
#include "MasterFixture.h"

#include "support/TempDir.h"

#include "stores/MasterScanner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::TempDir;
using testing::Cards;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::WriteMaster;

// The files the walk yields, relative to the root.
std::vector<std::string> Listed(const fs::path& root) {
    std::vector<std::string> listed;
    // The callback answers true for each path, which lets the walk run on to its own end. Paths
    // are kept in the order they arrive, because the tests check that order too.
    MasterScanner::Files(root, 0, [&](const fs::path& path) {
        listed.push_back(path.lexically_relative(root).string());
        return true;
    });
    return listed;
}

// One row of the rule table: a file to write and the answer Classify must give. Where Kind is
// empty, Reason is not compared.
struct ClassifyCase {
    // Becomes the suffix of the test's name, so GoogleTest needs it unique and made of letters,
    // digits and underscores only.
    std::string Name;
    std::string FileName;
    Cards Header;
    std::optional<MasterKind> Kind; // none: not a master
    std::string Reason;
};

// GoogleTest finds this by argument-dependent lookup and names the row in failure messages;
// without it the struct would be printed as raw bytes.
void PrintTo(const ClassifyCase& row, std::ostream* out) {
    *out << row.Name;
}

class MasterClassify : public ::testing::TestWithParam<ClassifyCase> {};

// Writes a file with the row's name and cards, then classifies it from disk, so both sources of
// evidence are in play at once.
TEST_P(MasterClassify, TellsTheKindFromTypeAndName) {
    const auto& row = GetParam();
    TempDir dir;
    const auto path = dir / row.FileName;
    WriteMaster(path, row.Header);
    const auto found = MasterScanner::Classify(path);
    if (!row.Kind) {
        EXPECT_EQ(found, std::nullopt);
        return;
    }
    // Ends the test on an empty answer, before the next line dereferences it.
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, (FoundMaster{.Path = path.string(), .Kind = *row.Kind, .Reason = row.Reason}));
}

// A calibration type alone is not enough: "Dark Frame" gives nothing by itself but a dark with
// NCOMBINE 25, and a count of 2 suffices where 1 does not. A count that is no number is passed
// over, so STACKCNT "many" gives way to NCOMBINE 12. Dark flat in the name wins over a Flat or
// Dark type, while a type such as "Master Light" or "Snapshot" overrules a name that says master.
// Short words count only as whole tokens: "mb_gain100" is a bias, "cmbx_stacked" is nothing.
INSTANTIATE_TEST_SUITE_P(
    Rules, MasterClassify,
    ::testing::Values(
        ClassifyCase{"MasterInTheNameNoType", "masterDark_300s.fits", {}, MasterKind::Dark, "dark from file name"},
        ClassifyCase{"SingleDarkFrame", "Dark_001.fits", {{"IMAGETYP", "Dark Frame"}}, std::nullopt, ""},
        ClassifyCase{"DarkFrameOf25",
                     "Dark_001.fits",
                     {{"IMAGETYP", "Dark Frame"}, {"NCOMBINE", "25"}},
                     MasterKind::Dark,
                     "dark from IMAGETYP"},
        ClassifyCase{"NameSaysDarkFlatOverFlatType",
                     "MasterFlat_darkflat.fits",
                     {{"IMAGETYP", "Flat"}},
                     MasterKind::DarkFlat,
                     "dark flat from file name"},
        ClassifyCase{"NameSaysDarkFlatOverDarkType",
                     "FlatDark_stack.fits",
                     {{"IMAGETYP", "Dark"}},
                     MasterKind::DarkFlat,
                     "dark flat from file name"},
        ClassifyCase{"TypeSaysDarkFlat",
                     "calib_01.fits",
                     {{"IMAGETYP", "Dark Flat"}, {"STACKCNT", "20"}},
                     MasterKind::DarkFlat,
                     "dark flat from IMAGETYP"},
        ClassifyCase{"MasterLightIsNone", "MasterDark.fits", {{"IMAGETYP", "Master Light"}}, std::nullopt, ""},
        ClassifyCase{"SnapshotIsNone", "MasterFlat.fits", {{"IMAGETYP", "Snapshot"}}, std::nullopt, ""},
        ClassifyCase{"BiasFrameOfTwo",
                     "b.fits",
                     {{"IMAGETYP", "Bias Frame"}, {"STACKCNT", "2"}},
                     MasterKind::Bias,
                     "bias from IMAGETYP"},
        ClassifyCase{"OffsetType",
                     "b.fits",
                     {{"IMAGETYP", "Offset"}, {"STACKCNT", "2"}},
                     MasterKind::Bias,
                     "bias from IMAGETYP"},
        ClassifyCase{"FrameTypeReadAsImageType",
                     "x.fits",
                     {{"FRAMETYP", "Flat"}, {"NFRAMES", "30"}},
                     MasterKind::Flat,
                     "flat from IMAGETYP"},
        ClassifyCase{"EmptyImageTypeHidesFrameType",
                     "x_stacked.fits",
                     {{"IMAGETYP", ""}, {"FRAMETYP", "Flat"}},
                     std::nullopt,
                     ""},
        ClassifyCase{"ShortTokenMb", "mb_gain100.fits", {{"NFRAMES", "50"}}, MasterKind::Bias, "bias from file name"},
        ClassifyCase{"ShortWordOnlyAsToken", "cmbx_stacked.fits", {}, std::nullopt, ""},
        ClassifyCase{"CamelCaseTokens", "IntegrationFlat_Ha.fits", {}, MasterKind::Flat, "flat from file name"},
        ClassifyCase{"UnparsedCountPassedOver",
                     "Flat_001.fits",
                     {{"IMAGETYP", "Flat"}, {"STACKCNT", "many"}, {"NCOMBINE", "12"}},
                     MasterKind::Flat,
                     "flat from IMAGETYP"},
        ClassifyCase{
            "OneFrameIsNoMaster", "Flat_001.fits", {{"IMAGETYP", "Flat"}, {"NCOMBINE", "1"}}, std::nullopt, ""},
        ClassifyCase{"NothingSaysCalibration", "M31_stacked.fits", {}, std::nullopt, ""}),
    [](const auto& info) { return info.param.Name; });

// The name alone would say dark, yet a file that cannot be read as FITS gets no kind. A missing
// file gives the same empty answer instead of an exception.
TEST(MasterScanner, AFileThatIsNoFitsIsNoMaster) {
    TempDir dir;
    halvorn::testing::WriteBytes(dir / "MasterDark.fits", "not a FITS file at all");
    EXPECT_EQ(MasterScanner::Classify(dir / "MasterDark.fits"), std::nullopt);
    EXPECT_EQ(MasterScanner::Classify(dir / "gone_MasterDark.fits"), std::nullopt);
}

TEST(MasterScanner, ListsFourLevelsDownAndNeverFive) {
    TempDir dir;
    fs::path folder = dir.Path();
    for (int level = 0; level <= 5; ++level) {
        // The file is written before the path goes one folder deeper, so levelN lies N folders
        // below the root. That puts level4 on the last level listed and level5 just past it.
        WriteMaster(folder / fmt::format("level{}.fits", level));
        folder /= fmt::format("sub{}", level + 1);
    }
    EXPECT_THAT(Listed(dir.Path()), ElementsAre("level0.fits", "sub1/level1.fits", "sub1/sub2/level2.fits",
                                                "sub1/sub2/sub3/level3.fits", "sub1/sub2/sub3/sub4/level4.fits"));
}

TEST(MasterScanner, ListsFilesBeforeSubfoldersInCaseFreeOrder) {
    TempDir dir;
    for (const char* name :
         {"C.fits", "b.fits", "a/z.fits", "B/y.FITS", "c/x.fts", "d.xisf", "e.fz", "f.tif", "g.FIT", "B/a.fits"})
        WriteMaster(dir / name);
    EXPECT_THAT(Listed(dir.Path()),
                ElementsAre("b.fits", "C.fits", "d.xisf", "g.FIT", "a/z.fits", "B/a.fits", "B/y.FITS", "c/x.fts"));
}

TEST(MasterScanner, NeverFollowsALinkToAFolder) {
    TempDir dir;
    WriteMaster(dir / "darks/MasterDark.fits");
    // This link leads back to the root, so a walk that followed it would meet the same folders
    // again. The second link would list the dark once more under "again".
    fs::create_directory_symlink(dir.Path(), dir / "darks/loop");
    fs::create_directory_symlink(dir / "darks", dir / "again");
    EXPECT_THAT(Listed(dir.Path()), ElementsAre("darks/MasterDark.fits"));
}

TEST(MasterScanner, StopsAfterSixHundredFiles) {
    TempDir dir;
    for (int i = 0; i < 700; ++i)
        WriteMaster(dir / fmt::format("light_{:04}.fits", i));
    // Neither name nor header marks these files as calibration, so each one looked at is also
    // skipped. Of the 700 files the scan looks at 600 and leaves the last 100 uncounted.
    const auto scan = MasterScanner::Scan(dir.Path());
    EXPECT_EQ(scan, (MasterScan{.Masters = {}, .FilesLooked = 600, .Skipped = 600}));
}

TEST(MasterScanner, CountsMastersAndSkippedInListingOrder) {
    TempDir dir;
    WriteMaster(dir / "MasterFlat_Ha.fits");
    WriteMaster(dir / "notes.fits", {{"IMAGETYP", "Light Frame"}});
    WriteMaster(dir / "darks/MasterDark_300s.fits");
    // The name says bias, but the text breaks off inside the first header card, so the file counts
    // as looked at and skipped.
    halvorn::testing::WriteBytes(dir / "darks/broken_masterbias.fits", "SIMPLE  =");
    // Four files are looked at: two masters, one light frame and one broken file. The flat comes
    // first because files in the root are listed before those in subfolders.
    const auto scan = MasterScanner::Scan(dir.Path());
    EXPECT_EQ(scan.FilesLooked, 4);
    EXPECT_EQ(scan.Skipped, 2);
    EXPECT_THAT(scan.Masters,
                ElementsAre(FoundMaster{(dir / "MasterFlat_Ha.fits").string(), MasterKind::Flat, "flat from file name"},
                            FoundMaster{(dir / "darks/MasterDark_300s.fits").string(), MasterKind::Dark,
                                        "dark from file name"}));
}

// Masters by their headers whose files end before their pixels do are skipped and listed with the reason.
TEST(MasterScanner, RefusesMastersWithoutTheirPixels) {
    TempDir dir;
    WriteMaster(dir / "MasterBias.fits");
    WriteMaster(dir / "MasterDark.fits");
    fs::resize_file(dir / "MasterDark.fits", 2880); // the header alone
    WriteMaster(dir / "MasterFlat.fits");
    // Fifty bytes beyond the 2880-byte header leave the pixel data begun but not finished, the
    // case between no pixels and all 96 bytes.
    fs::resize_file(dir / "MasterFlat.fits", 2880 + 50);
    const auto scan = MasterScanner::Scan(dir.Path());
    EXPECT_EQ(scan.FilesLooked, 3);
    // Refused masters count as skipped too: three files looked at, less one good master, leaves
    // two.
    EXPECT_EQ(scan.Skipped, 2);
    ASSERT_EQ(scan.Masters.size(), 1u);
    EXPECT_EQ(scan.Masters[0].Path, (dir / "MasterBias.fits").string());
    EXPECT_THAT(scan.Refused,
                ElementsAre(RefusedMaster{(dir / "MasterDark.fits").string(),
                                          "it holds 0 of the 96 bytes of pixels its header announces"},
                            RefusedMaster{(dir / "MasterFlat.fits").string(),
                                          "it holds 50 of the 96 bytes of pixels its header announces"}));
}

TEST(MasterScanner, PassesOverAFolderItCannotOpen) {
    TempDir dir;
    // A root that does not exist gives an empty scan, not an error.
    EXPECT_EQ(MasterScanner::Scan(dir / "missing"), MasterScan{});
    // Permission bits do not hold back the superuser, so the shut folder would be read and the
    // counts below would differ.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser opens every folder";
    WriteMaster(dir / "open/MasterDark.fits");
    WriteMaster(dir / "shut/MasterBias.fits");
    WriteMaster(dir / "shut/inner/MasterFlat.fits");
    fs::permissions(dir / "shut", fs::perms::none);
    const auto scan = MasterScanner::Scan(dir.Path());
    // The rights come back before the checks, since a failing ASSERT_EQ returns at once and would
    // leave the folder shut.
    fs::permissions(dir / "shut", fs::perms::owner_all);
    // Only the file in "open" is reached; the shut folder hides its own file and the one in
    // "inner", and neither is counted.
    EXPECT_EQ(scan.FilesLooked, 1);
    ASSERT_EQ(scan.Masters.size(), 1u);
    EXPECT_EQ(scan.Masters[0].Path, (dir / "open/MasterDark.fits").string());
}

TEST(MasterScanner, AStopRequestEndsTheScanWithNothing) {
    TempDir dir;
    WriteMaster(dir / "MasterDark.fits");
    std::stop_source stop;
    // The stop is requested before the scan starts, so the outcome does not depend on timing. The
    // caller gets an exception and no partial result.
    stop.request_stop();
    EXPECT_THROW(MasterScanner::Scan(dir.Path(), stop.get_token()), std::runtime_error);
}

} // namespace
} // namespace halvorn::app
