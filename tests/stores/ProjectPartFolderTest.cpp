#include "stores/projects/ProjectPartFolder.h"

#include "common/ScratchOwner.h"
#include "stores/projects/ProjectStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::TempDir;

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Until the save is complete its folder is hidden and no project; then it takes the name at once, with its
// description naming it.
TEST(ProjectPartFolder, ANewProjectAppearsOnlyWhenComplete) {
    const TempDir root;
    const ProjectStore store(root.Path());
    ProjectPartFolder part(store);
    EXPECT_TRUE(part.Path().filename().string().starts_with(ProjectPartFolder::Prefix));
    WriteText(part.Path() / "picture.fits", "layer");
    EXPECT_TRUE(store.Listing().Projects.empty());
    EXPECT_TRUE(store.Listing().Refused.empty());
    const fs::path folder = part.Publish("M31", ProjectData{});
    EXPECT_EQ(folder, root / "M31");
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"picture.fits", "project.json"}));
    EXPECT_EQ(ProjectStore::Load(folder).Name, "M31");
    EXPECT_EQ(Names(root.Path()), std::vector<std::string>{"M31"});
}

// A name taken while the save wrote (another save, a folder the user made) is not written over.
TEST(ProjectPartFolder, ANameTakenMeanwhileGivesTheNextFreeOne) {
    const TempDir root;
    const ProjectStore store(root.Path());
    ProjectPartFolder part(store);
    WriteText(root / "M31" / "mine.txt", "the user's");
    const fs::path folder = part.Publish("M31", ProjectData{});
    EXPECT_EQ(folder, root / "M31 (2)");
    EXPECT_EQ(ProjectStore::Load(folder).Name, "M31 (2)");
    EXPECT_EQ(Names(root / "M31"), std::vector<std::string>{"mine.txt"});
}

// A save that fails leaves nothing: the next save takes the name it wanted.
TEST(ProjectPartFolder, AFailedSaveLeavesNoFolder) {
    const TempDir root;
    const ProjectStore store(root.Path());
    {
        ProjectPartFolder part(store);
        WriteText(part.Path() / "inputs" / "L.fits", "a copied stack");
    }
    EXPECT_TRUE(Names(root.Path()).empty());
    EXPECT_EQ(store.NewFolder("NewOne"), root / "NewOne");
}

// A save killed on the way leaves its hidden folder with a lock nobody holds, or (killed while naming it) with
// none and an owner that is gone; the next start removes both and nothing else.
TEST(ProjectPartFolder, FoldersOfStoppedSavesAreReclaimed) {
    const TempDir root;
    const ProjectStore store(root.Path());
    const fs::path locked = root / (std::string(ProjectPartFolder::Prefix) + "1-0123456789ab");
    WriteText(locked / std::string(ScratchOwner::LockName), "");
    WriteText(locked / "inputs" / "L.fits", "a copied stack");
    std::optional<ProjectPartFolder> running(std::in_place, store);
    WriteText(root / "M31" / "project.json", R"({"format": "veldrin-project"})");
    WriteText(root / "M31" / "picture.fits.part", "half a layer");
    EXPECT_EQ(ProjectPartFolder::ReclaimAbandoned(root.Path()), 1);
    EXPECT_FALSE(fs::exists(locked));
    EXPECT_TRUE(fs::is_directory(running->Path())) << "a save still running keeps its folder";
    EXPECT_TRUE(fs::exists(root / "M31" / "picture.fits.part")) << "a project's own files wait for its next save";
    running.reset();
    EXPECT_EQ(Names(root.Path()), std::vector<std::string>{"M31"});
}

// The part files a killed re-save left go with the project's next save, and nothing else of the project does.
TEST(ProjectPartFolder, APartFileOfAStoppedSaveGoesWithTheNextSave) {
    const TempDir root;
    const fs::path folder = root / "M31";
    for (const char* name : {"picture.fits", "picture.fits.part", "project.json", "project.json.part",
                             "inputs/L.fits", "inputs/L.fits.part"}) {
        WriteText(folder / name, name);
    }
    fs::create_directories(folder / "kept.part");
    ProjectStore::RemovePartFiles(folder);
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"inputs", "kept.part", "picture.fits", "project.json"}));
    EXPECT_EQ(Names(folder / "inputs"), std::vector<std::string>{"L.fits"});
}

} // namespace
} // namespace halvorn::app
