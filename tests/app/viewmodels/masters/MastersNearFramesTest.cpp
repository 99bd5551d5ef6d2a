/*
 * Checks how the folders around a set of lights are picked and then searched for masters.
 * PlacesNear turns the frames' folders and the remembered folders into an ordered list of places,
 * each with or without its subfolders, and FindNear searches that list, adds what it finds to the
 * library and returns how many were new. The tests write small master files into a temporary tree
 * and ask the library which paths it knows. A search leaves its mark in the MastersNearFrames
 * object, so a second call in the same test behaves differently from the first.
 */
#include "viewmodels/masters/MastersNearFrames.h"

#include "../../../stores/MasterFixture.h"
#include "stores/MasterLibrary.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using testing::WriteMaster;

class MastersNearFramesTest : public ::testing::Test {
protected:
    std::string Folder(const std::string& relative) {
        fs::create_directories(m_dir / relative);
        return (m_dir / relative).string();
    }

    // Declared first because the library's database lies inside it: the folder exists before the
    // library is built, and the library is gone before the folder is destroyed.
    halvorn::testing::TempDir m_dir;
    MasterLibrary m_library{m_dir / "scans.db"};
    MastersNearFrames m_near;
};

TEST_F(MastersNearFramesTest, CalibrationNamesIgnoreCase) {
    // The word may stand anywhere in the name and in any case, as in "Flats 2024" and
    // "MasterLight". Plain target, date and frame names must not match, or the folders of the
    // lights would be searched as calibration folders.
    for (const char* name : {"Darks", "Flats 2024", "BIAS", "offsets", "Calibration", "MasterLight"}) {
        EXPECT_TRUE(MastersNearFrames::IsCalibrationName(name)) << name;
    }
    for (const char* name : {"M 94", "Lights", "2025-03-26", "M94_0001"}) {
        EXPECT_FALSE(MastersNearFrames::IsCalibrationName(name)) << name;
    }
}

TEST_F(MastersNearFramesTest, WalksUpToTheTargetFoldersCalibrationFolders) {
    const std::string night = Folder("M94/2025-03-26");
    WriteMaster(m_dir / "M94/Darks/dark_10s.fits", {{"IMAGETYP", "Master Dark"}});
    WriteMaster(m_dir / "M94/Flats 2024/L/flat_L.fits", {{"IMAGETYP", "Master Flat"}});
    WriteMaster(m_dir / "M94/Other/flat_R.fits", {{"IMAGETYP", "Master Flat"}});
    const auto places = MastersNearFrames::PlacesNear({night}, {});
    // Only the first three places are fixed. Going further up from the target folder may add more,
    // depending on where the temporary folder lies.
    ASSERT_GE(places.size(), 3u);
    // The night's own folder comes first and without subfolders. The calibration folders beside
    // it, found one level up, are searched in depth.
    EXPECT_EQ(places[0], (MastersNearFrames::Place{.Folder = night, .Recursive = false}));
    EXPECT_EQ(places[1], (MastersNearFrames::Place{.Folder = (m_dir / "M94/Darks").string(), .Recursive = true}));
    EXPECT_EQ(places[2],
              (MastersNearFrames::Place{.Folder = (m_dir / "M94/Flats 2024").string(), .Recursive = true}));

    // The two are the dark and the flat in the subfolder L, which is reached because "Flats 2024"
    // is recursive. The flat in "Other" is a proper master too, but its folder's name keeps it
    // out.
    EXPECT_EQ(m_near.FindNear(m_library, places), 2);
    EXPECT_TRUE(m_library.Knows((m_dir / "M94/Darks/dark_10s.fits").string()));
    EXPECT_FALSE(m_library.Knows((m_dir / "M94/Other/flat_R.fits").string()));
    // Every place was searched once this run: a second card finds nothing new, and does not look again.
    WriteMaster(m_dir / "M94/Darks/dark_20s.fits", {{"IMAGETYP", "Master Dark"}});
    EXPECT_EQ(m_near.FindNear(m_library, MastersNearFrames::PlacesNear({night}, {})), 0);
    EXPECT_FALSE(m_library.Knows((m_dir / "M94/Darks/dark_20s.fits").string()));
}

TEST_F(MastersNearFramesTest, AmongTheLightsOnlyCalibrationNamesAreClassified) {
    // The night's folder has a calibration name itself, so it qualifies both as the folder of the
    // frames and as a calibration folder.
    const std::string night = Folder("Flats night");
    WriteMaster(m_dir / "Flats night/master_dark_10s.fits", {{"IMAGETYP", "Master Dark"}});
    WriteMaster(m_dir / "Flats night/M94_0001.fits", {{"IMAGETYP", "Master Dark"}});
    WriteMaster(m_dir / "Flats night/sub/flat_L.fits", {{"IMAGETYP", "Master Flat"}});
    const auto places = MastersNearFrames::PlacesNear({night}, {});
    // A frames' folder with a calibration name is searched once, and not with its subfolders.
    EXPECT_EQ(std::ranges::count_if(places, [&](const auto& place) { return place.Folder == night; }), 1);
    // Among the lights the file name decides before the header does: M94_0001.fits says it is a
    // master dark but is passed over.
    EXPECT_EQ(m_near.FindNear(m_library, places), 1);
    EXPECT_TRUE(m_library.Knows((m_dir / "Flats night/master_dark_10s.fits").string()));
    EXPECT_FALSE(m_library.Knows((m_dir / "Flats night/M94_0001.fits").string()));
    EXPECT_FALSE(m_library.Knows((m_dir / "Flats night/sub/flat_L.fits").string()));
}

TEST_F(MastersNearFramesTest, RememberedFoldersThatWereDeletedAreSkipped) {
    const std::string night = Folder("lights");
    WriteMaster(m_dir / "library/bias.fits", {{"IMAGETYP", "Master Bias"}});
    const auto places =
        MastersNearFrames::PlacesNear({night}, {(m_dir / "gone").string(), (m_dir / "library").string()});
    // Remembered folders come after the ones found near the frames and are searched with their
    // subfolders. The missing one is dropped while the list is made, so the search has no
    // unreadable folder to deal with.
    EXPECT_EQ(places.back(), (MastersNearFrames::Place{.Folder = (m_dir / "library").string(), .Recursive = true}));
    EXPECT_TRUE(std::ranges::none_of(places, [&](const auto& place) { return place.Folder == (m_dir / "gone").string(); }));
    EXPECT_EQ(m_near.FindNear(m_library, places), 1);
}

} // namespace
} // namespace halvorn::app
