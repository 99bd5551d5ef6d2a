/*
 * Checks where the program keeps its per-user files, by pointing HOME and the XDG variables at
 * temporary folders and comparing the paths SyncPaths gives. The environment belongs to the whole
 * process, so the tests change it through ScopedVariable objects, made before a path is asked for.
 */
#include "shell/SyncPaths.h"

#include "stores/ScanCache.h"

#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using testing::ScopedVariable;
using testing::TempDir;

TEST(SyncPaths, FoldersFollowTheXdgVariables) {
    TempDir root;
    ScopedVariable config("XDG_CONFIG_HOME", (root / "cfg").string());
    ScopedVariable data("XDG_DATA_HOME", (root / "share").string());
    EXPECT_EQ(SyncPaths::Directory(), root / "cfg" / "Halvorn");
    EXPECT_EQ(SyncPaths::LocalDirectory(), root / "share" / "Halvorn");
    // The per-user folders are made when missing; the program's own folders are left to their writers.
    EXPECT_TRUE(fs::is_directory(root / "cfg"));
    // The folder checks depend on the two calls above: root starts without cfg and share, and
    // asking for the paths makes them.
    EXPECT_TRUE(fs::is_directory(root / "share"));
    EXPECT_FALSE(fs::exists(root / "cfg" / "Halvorn"));
    EXPECT_FALSE(fs::exists(root / "share" / "Halvorn"));
}

TEST(SyncPaths, WithoutUsableVariablesTheFoldersLieUnderHome) {
    TempDir home;
    ScopedVariable homeVariable("HOME", home.Path().string());
    // Unset, empty and relative values count as not given. With "relative/path" the answer is
    // still home/.config/Halvorn, not a folder that would move with the working directory.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("relative/path")}) {
        ScopedVariable config("XDG_CONFIG_HOME", value);
        ScopedVariable data("XDG_DATA_HOME", value);
        EXPECT_EQ(SyncPaths::Directory(), home / ".config" / "Halvorn") << value.value_or("(unset)");
        EXPECT_EQ(SyncPaths::LocalDirectory(), home.Path() / ".local" / "share" / "Halvorn");
    }
    EXPECT_EQ(SyncPaths::UserFolder(SyncPaths::SpecialFolder::RoamingData), home / ".config");
}

// The command-line tool finds the scan database without Qt; it must be the file the program uses.
TEST(SyncPaths, TheScanDatabaseLiesInTheLocalDataFolder) {
    TempDir home;
    ScopedVariable homeVariable("HOME", home.Path().string());
    // The second value covers the set variable: with home/d both sides must give
    // home/d/Halvorn/scans.db, so a default built from HOME alone would fail.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional((home / "d").string())}) {
        ScopedVariable data("XDG_DATA_HOME", value);
        EXPECT_EQ(ScanCache::DefaultPath(), SyncPaths::LocalDirectory() / "scans.db") << value.value_or("(unset)");
    }
}

} // namespace
} // namespace halvorn::app
