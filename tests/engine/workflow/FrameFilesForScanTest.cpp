/*
 * Checks how ForScan turns a mix of folders and single files into the frames to scan, the products
 * set aside and the copies dropped. The fixture lays out one night folder with many kinds of
 * names, and each test calls ForScan on it with other inputs or switches. Since the files hold no
 * real pictures, frames and products have to be told apart by name.
 */
#include "workflow/FrameFiles.h"

#include "support/FitsFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using namespace halvorn::testing;

// A night folder of frames of every kind of name, with a subfolder of flats and files that are no frames.
class FrameFilesForScan : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_root / "night" / "flats");
        // Each file holds its own name, so that none is a copy of another.
        for (const char* name :
             {"b.fits", "a.FIT", "c.fts", "d.xisf", "e.cr2", "f.fits.fz", "notes.txt", "g.tif", "master_dark.fits"}) {
            WriteBytes(m_root / "night" / name, name);
        }
        WriteBytes(m_root / "night" / "flats" / "flat.fits", "x");
        fs::create_directories(m_root / "night" / "frames.fits"); // a folder is never a frame
    }

    // Without a name this is the night folder itself.
    fs::path Night(const std::string& name = {}) const {
        return name.empty() ? m_root / "night" : m_root / "night" / name;
    }

    TempDir m_root;
};

TEST_F(FrameFilesForScan, AFolderGivesItsFrameFilesInNameOrderWithoutProducts) {
    const ScanFiles scan = FrameFiles(true).ForScan({Night()}, false);
    // Suffixes match in either letter case, as a.FIT shows. The compressed file, the text file and
    // the .tif are left out when only their folder is named.
    EXPECT_EQ(scan.Frames, (std::vector<fs::path>{Night("a.FIT"), Night("b.fits"), Night("c.fts"), Night("d.xisf"),
                                                  Night("e.cr2")}));
    // A product is not lost but handed back in its own list.
    EXPECT_EQ(scan.Products, std::vector<fs::path>{Night("master_dark.fits")});
    // Without raw files e.cr2 drops out, which leaves four of the five.
    EXPECT_EQ(FrameFiles(false).ForScan({Night()}, false).Frames.size(), 4U);
}

TEST_F(FrameFilesForScan, SubfoldersAreListedOnlyWhenAskedFor) {
    const auto files = FrameFiles(true).ForScan({Night()}, true).Frames;
    // Stops the test here if the count is wrong, as the next line reads the sixth element.
    ASSERT_EQ(files.size(), 6U);
    EXPECT_EQ(files[5], Night("flats/flat.fits"));
    EXPECT_EQ(FrameFiles(true).ForScan({Night()}, false).Frames.size(), 5U);
}

TEST_F(FrameFilesForScan, AFileNamedStandsForItselfAndEachFileIsListedOnce) {
    // The same file spelled relative to the current folder, for the last check of this test.
    const fs::path relative = fs::relative(Night("f.fits.fz"));
    // A file named by itself is taken even where a folder's listing would pass it over (f.fits.fz)
    // or where it does not exist (missing.fits). The later b.fits and the second f.fits.fz are
    // already in the list, so they add nothing.
    const auto files =
        FrameFiles(true)
            .ForScan({Night("f.fits.fz"), Night("missing.fits"), Night(), Night("b.fits"), Night("f.fits.fz")}, false)
            .Frames;
    EXPECT_EQ(files, (std::vector<fs::path>{Night("f.fits.fz"), Night("missing.fits"), Night("a.FIT"), Night("b.fits"),
                                            Night("c.fts"), Night("d.xisf"), Night("e.cr2")}));
    // Two spellings of one file count once, and the spelling given first is the one returned.
    EXPECT_EQ(FrameFiles(true).ForScan({relative, Night("f.fits.fz")}, false).Frames, std::vector<fs::path>{relative});
}

TEST_F(FrameFilesForScan, ACopyInAnotherFolderIsScannedOnce) {
    fs::create_directories(m_root / "backup");
    fs::copy_file(Night("b.fits"), m_root / "backup" / "b.fits");
    const ScanFiles scan = FrameFiles(true).ForScan({Night(), m_root / "backup"}, false);
    // Six frame files are found in the two folders, and one goes as a copy.
    EXPECT_EQ(scan.Frames.size(), 5U);
    ASSERT_EQ(scan.Copies.size(), 1U);
    // Of two copies the path first in byte order is kept.
    EXPECT_EQ(scan.Copies[0], (FileCopy{.Copy = Night("b.fits"), .Kept = m_root / "backup" / "b.fits"}));
}

} // namespace
} // namespace halvorn
