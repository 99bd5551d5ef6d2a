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
class FrameFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_root / "night" / "flats");
        for (const char* name : {"b.fits", "a.FIT", "c.fts", "d.xisf", "e.cr2", "f.fits.fz", "notes.txt", "g.tif"}) {
            WriteBytes(m_root / "night" / name, "x");
        }
        WriteBytes(m_root / "night" / "flats" / "flat.fits", "x");
        fs::create_directories(m_root / "night" / "frames.fits"); // a folder is never a frame
    }

    fs::path Night(const std::string& name = {}) const {
        return name.empty() ? m_root / "night" : m_root / "night" / name;
    }

    TempDir m_root;
};

TEST_F(FrameFilesTest, AFolderGivesItsFrameFilesInNameOrder) {
    EXPECT_EQ(FrameFiles::List({Night()}, false),
              (std::vector<fs::path>{Night("a.FIT"), Night("b.fits"), Night("c.fts"), Night("d.xisf"),
                                     Night("e.cr2")}));
}

TEST_F(FrameFilesTest, SubfoldersAreListedOnlyWhenAskedFor) {
    const auto files = FrameFiles::List({Night()}, true);
    ASSERT_EQ(files.size(), 6U);
    EXPECT_EQ(files[5], Night("flats/flat.fits"));
}

TEST_F(FrameFilesTest, AFileNamedStandsForItselfAndEachFileIsListedOnce) {
    const fs::path relative = fs::relative(Night("f.fits.fz"));
    const auto files =
        FrameFiles::List({Night("f.fits.fz"), Night("missing.fits"), Night(), Night("b.fits"), Night("f.fits.fz")},
                         false);
    EXPECT_EQ(files, (std::vector<fs::path>{Night("f.fits.fz"), Night("missing.fits"), Night("a.FIT"),
                                            Night("b.fits"), Night("c.fts"), Night("d.xisf"), Night("e.cr2")}));
    EXPECT_EQ(FrameFiles::List({relative, Night("f.fits.fz")}, false), std::vector<fs::path>{relative});
}

} // namespace
} // namespace halvorn
