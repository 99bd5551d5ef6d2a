/*
 * Checks which files List finds in folders, in what form it returns them and how it stops or
 * fails. The fixture builds one small tree, and the tests call List on it with other folders,
 * links, skip tests and stop tokens. The skip test also serves as a hook into a running listing:
 * it can ask for a stop or delete a folder between two files. Apart from the first folder given,
 * the order of files is mostly left open, as a folder yields its entries in no fixed order.
 */
#include "workflow/FrameFiles.h"

#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stop_token>
#include <system_error>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// The content is no complete frame, so a file can only be listed for its name.
void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "SIMPLE";
}

// The listed paths relative to the root, so expectations stay short.
std::vector<std::string> Relative(const std::vector<fs::path>& paths, const fs::path& root) {
    std::vector<std::string> relative;
    for (const auto& path : paths) {
        // Every listed path must be full, even when the folder was given as a relative one.
        EXPECT_TRUE(path.is_absolute()) << path;
        // Works on the text of the path alone, so a link keeps its own name and is not replaced by
        // its target.
        relative.push_back(path.lexically_relative(root).string());
    }
    return relative;
}

// A night folder: frames in it and in a subfolder, a hidden frame, files that are not frames, and a product (which
// listing keeps: products are the caller's to filter).
class FrameListing : public ::testing::Test {
protected:
    // Needs a file system that tells letter case apart: otherwise M31.fits and m31.fits would be
    // one file and the counts below would be short.
    FrameListing() {
        for (const char* name : {"M31.fits", "m31.fits", ".hidden.fit", "notes.txt", "m31.fits.fz", "pp_m31.fits",
                                 "IMG_1.CR2", "flats/Flat_1.xisf", "flats/flat.json", "flats/deep/Flat_2.fts"}) {
            Touch(m_root / name);
        }
    }

    std::vector<std::string> List(bool subfolders, bool includeRaw = false) const {
        return Relative(FrameFiles(includeRaw).List({m_root.Path()}, subfolders), m_root.Path());
    }

    TempDir m_root;
};

TEST_F(FrameListing, FindsTheFrameFilesOfTheFolderOnly) {
    // Two names differing only in letter case are two files.
    EXPECT_THAT(List(false), UnorderedElementsAre("M31.fits", "m31.fits", ".hidden.fit", "pp_m31.fits"));
    // Raw files are added to the others and do not replace them.
    EXPECT_THAT(List(false, true),
                UnorderedElementsAre("M31.fits", "m31.fits", ".hidden.fit", "pp_m31.fits", "IMG_1.CR2"));
}

TEST_F(FrameListing, FindsTheFramesOfEveryFolderBelowWithSubfolders) {
    EXPECT_THAT(List(true), UnorderedElementsAre("M31.fits", "m31.fits", ".hidden.fit", "pp_m31.fits",
                                                 "flats/Flat_1.xisf", "flats/deep/Flat_2.fts"));
}

TEST_F(FrameListing, ListsAFileOnceWhenItsSubfolderIsChosenToo) {
    // The same folder in two spellings, with its parent in between. Flats comes first, so its two
    // files lead the list, and neither the parent nor the second spelling may list them again: 2 +
    // 4 = 6.
    const auto listed = FrameFiles(false).List({m_root / "flats", m_root.Path() / "." / "", m_root / "flats/"}, true);
    ASSERT_EQ(listed.size(), 6u);
    EXPECT_EQ(listed[0], m_root / "flats/Flat_1.xisf");
    EXPECT_EQ(listed[1], m_root / "flats/deep/Flat_2.fts");
    EXPECT_THAT(Relative(listed, m_root.Path()),
                UnorderedElementsAre("M31.fits", "m31.fits", ".hidden.fit", "pp_m31.fits", "flats/Flat_1.xisf",
                                     "flats/deep/Flat_2.fts"));
}

TEST_F(FrameListing, MakesRelativeFoldersFull) {
    // The current folder belongs to the whole process, so it is put back before the results are
    // checked.
    const fs::path before = fs::current_path();
    fs::current_path(m_root / "flats");
    // Seen from flats, the second path leads back to flats itself. The results must hold no ".."
    // steps, or the relative paths compared below would differ.
    const auto listed = FrameFiles(false).List({"deep", "../flats/deep/.."}, false);
    fs::current_path(before);
    EXPECT_THAT(Relative(listed, m_root.Path()), ElementsAre("flats/deep/Flat_2.fts", "flats/Flat_1.xisf"));
}

TEST_F(FrameListing, FollowsLinksToFilesButNeverLinksToFolders) {
    // This link leads back to the root: following it would go round in circles.
    fs::create_symlink(m_root.Path(), m_root / "flats/deep/loop");
    fs::create_symlink(m_root / "flats/Flat_1.xisf", m_root / "linked.fits");
    // A link with a frame's name but no file behind it is left out without an error.
    fs::create_symlink(m_root / "gone.fits", m_root / "dangling.fits");
    // A frame's name does not turn a linked folder into a file, and the flats must not be listed a
    // second time through it.
    fs::create_directory_symlink(m_root / "flats", m_root / "folder.fits");
    // linked.fits and Flat_1.xisf are the same file on disk but two paths, so both are listed.
    EXPECT_THAT(List(true), UnorderedElementsAre("M31.fits", "m31.fits", ".hidden.fit", "pp_m31.fits", "linked.fits",
                                                 "flats/Flat_1.xisf", "flats/deep/Flat_2.fts"));
}

TEST_F(FrameListing, PassesOverWhatTheSkipTestNames) {
    std::vector<fs::path> askedFolders;
    const auto listed =
        FrameFiles(false).List({m_root.Path()}, true, {}, [&](const fs::path& file, const fs::path& folder) {
            askedFolders.push_back(folder);
            // Tests only the folder directly above the file, so flats/deep/Flat_2.fts stays in.
            return file.parent_path().filename() == "flats";
        });
    EXPECT_THAT(Relative(listed, m_root.Path()),
                UnorderedElementsAre("M31.fits", "m31.fits", ".hidden.fit", "pp_m31.fits", "flats/deep/Flat_2.fts"));
    // Asked once for each of the six frame files, including the skipped one, but not for notes.txt
    // or other files that are no frames.
    EXPECT_EQ(askedFolders.size(), 6u);
    for (const auto& folder : askedFolders) {
        // The second argument is the folder List was given, not the subfolder in which the file
        // lies.
        EXPECT_EQ(folder, m_root.Path());
    }
}

TEST_F(FrameListing, ReturnsNothingWhenAlreadyCancelled) {
    std::stop_source stop;
    stop.request_stop();
    // The missing folder would make List throw, so an empty result shows that it was not opened
    // after the stop.
    EXPECT_THAT(FrameFiles(false).List({m_root.Path(), m_root / "missing"}, true, stop.get_token()), ElementsAre());
}

TEST_F(FrameListing, KeepsWhatWasFoundWhenCancelledOnTheWay) {
    std::stop_source stop;
    const auto listed =
        FrameFiles(false).List({m_root.Path()}, true, stop.get_token(), [&](const fs::path&, const fs::path&) {
            stop.request_stop();
            return false;
        });
    EXPECT_EQ(listed.size(), 1u);
}

TEST_F(FrameListing, FailsNamingAMissingFolder) {
    const fs::path missing = m_root / "missing";
    EXPECT_THAT(
        [&] {
            // The first folder can be read, but one that cannot makes the whole call fail instead
            // of giving a partial list.
            FrameFiles(false).List({m_root.Path(), missing}, false);
        },
        ::testing::ThrowsMessage<std::system_error>(HasSubstr("Could not read the folder " + missing.string())));
    // A file given in place of a folder fails in the same way.
    EXPECT_THAT([&] { FrameFiles(false).List({m_root / "M31.fits"}, false); }, ::testing::Throws<std::system_error>());
}

TEST_F(FrameListing, FailsNamingASubfolderGoneBeforeItIsRead) {
    // The folder's own files are taken before its subfolders are opened.
    const fs::path flats = m_root / "flats";
    // Runs for each of the root's frame files. Only the first call removes anything: remove_all
    // does nothing for a path already gone.
    const auto removeFlats = [&](const fs::path&, const fs::path&) {
        fs::remove_all(flats);
        return false;
    };
    EXPECT_THAT([&] { FrameFiles(false).List({m_root.Path()}, true, {}, removeFlats); },
                ::testing::ThrowsMessage<std::system_error>(
                    HasSubstr("Could not read the folder " + flats.string() + ": No such file or directory")));
}

TEST_F(FrameListing, FailsNamingAnUnreadableSubfolder) {
    // File permissions do not hold the superuser back, so the failure expected below would not
    // come.
    if (geteuid() == 0) {
        GTEST_SKIP() << "the superuser reads every folder";
    }
    const fs::path locked = m_root / "flats/deep";
    fs::permissions(locked, fs::perms::none);
    // Without subfolders the locked folder is never opened, so it does no harm.
    EXPECT_THAT(List(false), UnorderedElementsAre("M31.fits", "m31.fits", ".hidden.fit", "pp_m31.fits"));
    EXPECT_THAT([&] { List(true); },
                ::testing::ThrowsMessage<std::system_error>(HasSubstr("Could not read the folder " + locked.string())));
    // Gives the rights back, as the file in the locked folder could not be deleted without them.
    fs::permissions(locked, fs::perms::owner_all);
}

} // namespace
} // namespace halvorn
