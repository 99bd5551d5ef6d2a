/*
 * Checks that a scratch folder is deleted only when it truly lies inside the store's temporary
 * folder. Each case gets a fresh tree with a store, a neighbour whose name begins the same way, an
 * outside folder and links that lead to it. The test then compares the returned answer with what
 * is left on disk.
 */
#include "viewmodels/workflow/ScratchFolder.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

struct FolderCase {
    std::string Name;
    std::string Folder; // under the test's folder
    std::string Root;
    // Serves as both the expected return value and whether the folder has to be gone afterwards.
    bool Deleted;
};

class ScratchFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ScratchFolderTest, DeletesOnlyAFolderInsideTheStoresTemporaryFolder) {
    const FolderCase& c = GetParam();
    testing::TempDir dir;
    fs::create_directories(dir / "store/M 31/flow");
    fs::create_directories(dir / "store-other/M 31");
    fs::create_directories(dir / "outside");
    std::ofstream(dir / "outside/keep.txt") << "kept";
    std::ofstream(dir / "store/M 31/flow/cache.fits") << "x";
    fs::create_directory_symlink(dir / "outside", dir / "store/link");
    // This link lies within the folder that the "Inside" case deletes, so the check on keep.txt
    // shows that the link is removed without following it.
    fs::create_directory_symlink(dir / "outside", dir / "store/M 31/inner-link");
    // An empty name is not joined to dir, as that would name the test's own folder instead of an
    // empty path.
    const fs::path folder = c.Folder.empty() ? fs::path() : dir / c.Folder;
    // symlink_status looks at the link itself, not at its target, so "store/link" counts as
    // existing and has to survive its case.
    const bool existed = !folder.empty() && fs::exists(fs::symlink_status(folder));
    EXPECT_EQ(DeleteScratchFolder(folder, dir / c.Root), c.Deleted);
    if (existed) {
        EXPECT_EQ(fs::exists(fs::symlink_status(folder)), !c.Deleted);
    }
    EXPECT_TRUE(fs::exists(dir / "outside/keep.txt"));
    EXPECT_TRUE(fs::exists(dir / "store"));
}

// "store-other" begins with "store" as text but is a different folder, and "store/../outside"
// begins inside the store but ends outside it, so comparing the start of the paths would get both
// wrong.
INSTANTIATE_TEST_SUITE_P(Folders, ScratchFolderTest,
                         ::testing::Values(FolderCase{"Inside", "store/M 31", "store", true},
                                           FolderCase{"Empty", "", "store", false},
                                           FolderCase{"TheRootItself", "store", "store", false},
                                           FolderCase{"ANeighbourWithTheSamePrefix", "store-other/M 31", "store", false},
                                           FolderCase{"Outside", "outside", "store", false},
                                           FolderCase{"ALinkInside", "store/link", "store", false},
                                           FolderCase{"Missing", "store/none", "store", false},
                                           FolderCase{"ClimbingOut", "store/../outside", "store", false}),
                         [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace halvorn::app
