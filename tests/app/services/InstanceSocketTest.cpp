#include "services/InstanceSocket.h"

#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::ScopedVariable;
using halvorn::testing::TempDir;

// Without a runtime folder the sockets' folder is "Halvorn-<uid>" in the temporary folder, unless that name is
// anything but the user's own closed folder: then every start of the user picks the cache folder's instead.
class InstanceSocketFolder : public ::testing::Test {
protected:
    fs::path Shared() const { return m_temporary / ("Halvorn-" + std::to_string(geteuid())); }
    fs::path Own() const { return m_cache / "Halvorn" / "instance"; }

    TempDir m_temporary;
    TempDir m_cache;
    ScopedVariable m_runtime{"XDG_RUNTIME_DIR", std::nullopt};
    ScopedVariable m_tmpdir{"TMPDIR", m_temporary.Path().string()};
    ScopedVariable m_cacheHome{"XDG_CACHE_HOME", m_cache.Path().string()};
};

TEST_F(InstanceSocketFolder, TakesTheTemporaryFolderWhenItsNameIsFreeOrOurs) {
    EXPECT_EQ(InstanceSocket::Folder(), Shared());
    InstanceSocket::PrepareFolder(InstanceSocket::Folder());
    EXPECT_TRUE(InstanceSocket::IsPrivateFolder(Shared()));
    EXPECT_EQ(InstanceSocket::Folder(), Shared()); // the next start finds the same folder
}

// Each way the shared name can be taken: a file, a link, a folder left open (and, run as root, a folder of
// another user, the attack: that user could otherwise disable the hand-over).
TEST_F(InstanceSocketFolder, PassesOverATakenNameForTheCacheFolder) {
    const auto expectOwn = [&](const char* how) {
        EXPECT_EQ(InstanceSocket::Folder(), Own()) << how;
        InstanceSocket::PrepareFolder(InstanceSocket::Folder());
        EXPECT_TRUE(InstanceSocket::IsPrivateFolder(Own())) << how;
        fs::remove_all(Shared());
    };
    std::ofstream(Shared()) << "taken";
    expectOwn("a file");
    fs::create_directory_symlink(m_cache.Path(), Shared());
    expectOwn("a link to a folder");
    fs::create_directory(Shared());
    fs::permissions(Shared(), fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    expectOwn("a folder open to everyone");
    if (geteuid() == 0) {
        fs::create_directory(Shared());
        fs::permissions(Shared(), fs::perms::owner_all);
        ASSERT_EQ(chown(Shared().c_str(), 65534, 65534), 0);
        expectOwn("another user's folder");
    }
}

TEST_F(InstanceSocketFolder, ARuntimeFolderOfOursComesFirst) {
    const TempDir runtime;
    const ScopedVariable set{"XDG_RUNTIME_DIR", runtime.Path().string()};
    std::ofstream(Shared()) << "taken";
    EXPECT_EQ(InstanceSocket::Folder(), runtime / "Halvorn");
}

} // namespace
} // namespace halvorn::app
