#include "process/tools/ToolFolder.h"

#include "common/ProgramSpawn.h"
#include "common/ScratchOwner.h"
#include "support/ProcessAlive.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::ScopedVariable;
using halvorn::testing::TempDir;

// A run's folder as a killed program leaves it: its lock file there but held by nobody.
fs::path AbandonedFolder(const fs::path& temporary, const std::string& name) {
    const fs::path folder = temporary / name;
    fs::create_directory(folder);
    std::ofstream(folder / std::string(ScratchOwner::LockName));
    std::ofstream(folder / "in.fits") << "the picture sent";
    return folder;
}

TEST(ToolFolder, IsPrivateLockedAndGoesWithItsRun) {
    const TempDir dir;
    const ScopedVariable tmpdir("TMPDIR", dir.Path().string());
    fs::path path;
    {
        const ToolFolder folder("veldrin-gx-");
        path = folder.Path();
        EXPECT_EQ(path.parent_path(), dir.Path());
        EXPECT_EQ(path.filename().string().size(), std::string("veldrin-gx-").size() + 12);
        EXPECT_EQ(folder.RunMark(), path.filename().string());
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // A second run of this program leaves the first one's folder alone: its lock is held.
        const ToolFolder other("veldrin-rc-");
        EXPECT_TRUE(fs::exists(path));
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(ToolFolder, TheNextRunEndsWhatAKilledRunLeftAndRemovesItsFolder) {
    const TempDir dir;
    const ScopedVariable tmpdir("TMPDIR", dir.Path().string());
    const fs::path left = AbandonedFolder(dir.Path(), "veldrin-deepsnr-0123456789ab");
    const fs::path unlocked = dir.Path() / "veldrin-gx-ba9876543210"; // no lock: not known to be ours
    fs::create_directory(unlocked);
    const fs::path stranger = AbandonedFolder(dir.Path(), "other-0123456789ab");
    // A process of the killed run, out of its group and session, that carries the run's mark.
    const pid_t lingering = SpawnProgram("/bin/sleep", {"100"}, {}, {}, {.DieWithUs = false,
                                                                           .RunMark = left.filename().string()});
    const pid_t unmarked = SpawnProgram("/bin/sleep", {"100"}, {}, {}, {});
    {
        const ToolFolder next("veldrin-starnet2-");
        int status = 0;
        EXPECT_EQ(::waitpid(lingering, &status, 0), lingering);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_FALSE(fs::exists(left));
        EXPECT_TRUE(fs::exists(unlocked));
        EXPECT_TRUE(fs::exists(stranger));
        EXPECT_TRUE(testing::ProcessAlive(unmarked));
    }
    ::kill(unmarked, SIGKILL);
    ::waitpid(unmarked, nullptr, 0);
}

} // namespace
} // namespace halvorn
