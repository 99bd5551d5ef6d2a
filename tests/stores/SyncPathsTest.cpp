/*
 * Checks how the per-user folders are resolved from HOME, the XDG variables and the user-dirs.dirs
 * file. Each test first points the environment into its own temporary directory and then asks
 * SyncPaths, so the variables must be set before the call. The root differs from test to test, so
 * an answer remembered from an earlier test in the same process would not match.
 */
#include "stores/SyncPaths.h"

#include "stores/ScanCache.h"

#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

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
    EXPECT_TRUE(fs::is_directory(root / "share"));
    EXPECT_FALSE(fs::exists(root / "cfg" / "Halvorn"));
    EXPECT_FALSE(fs::exists(root / "share" / "Halvorn"));
}

TEST(SyncPaths, WithoutUsableVariablesTheFoldersLieUnderHome) {
    TempDir home;
    ScopedVariable homeVariable("HOME", home.Path().string());
    // Unset, empty and relative are three separate ways for a variable to be unusable, and they
    // must all give the same default. The XDG rules call for absolute paths, so "relative/path" is
    // ignored rather than resolved against the working directory.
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
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional((home / "d").string())}) {
        // Run once with the default location and once with the variable set, where the database is
        // expected at d/Halvorn/scans.db under the temporary home.
        ScopedVariable data("XDG_DATA_HOME", value);
        EXPECT_EQ(ScanCache::DefaultPath(), SyncPaths::LocalDirectory() / "scans.db") << value.value_or("(unset)");
    }
}

// The documents folder is the one xdg-user-dirs names in the configuration folder, as the desktop's file manager
// shows it; a missing file, line or usable value leaves ~/Documents.
TEST(SyncPaths, TheDocumentsFolderIsTheOneTheUserDirectoriesName) {
    TempDir home;
    ScopedVariable homeVariable("HOME", home.Path().string());
    ScopedVariable config("XDG_CONFIG_HOME", (home / "cfg").string());
    // The space in the name shows that a value is not cut at the first blank, with or without
    // quotes around it.
    const auto elsewhere = home / "elsewhere docs";
    struct Case {
        std::optional<std::string> file;
        fs::path expected;
    };
    // In order: no file, a $HOME value after another key, a commented line before the real one, a
    // value without quotes, a relative value that is refused, and a file that lacks the documents
    // key.
    const Case cases[] = {
        {std::nullopt, home / "Documents"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", home / "Papers"},
        {"# XDG_DOCUMENTS_DIR=\"$HOME/Commented\"\nXDG_DOCUMENTS_DIR=\"" + elsewhere.string() + "\"\n", elsewhere},
        {"XDG_DOCUMENTS_DIR=" + elsewhere.string() + "\n", elsewhere},
        {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", home / "Documents"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", home / "Documents"},
    };
    for (const auto& [file, expected] : cases) {
        // Starting from an empty configuration folder keeps the file of the previous case from
        // answering for this one.
        fs::remove_all(home / "cfg");
        fs::create_directories(home / "cfg");
        if (file) {
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before UserFolder reads it.
            std::ofstream(home / "cfg" / "user-dirs.dirs") << *file;
        }
        EXPECT_EQ(SyncPaths::UserFolder(SyncPaths::SpecialFolder::Documents), expected) << file.value_or("(no file)");
        // The lookup also creates the folder it names, since nothing else in the test makes these
        // directories.
        EXPECT_TRUE(fs::is_directory(expected)) << expected;
    }
}

} // namespace
} // namespace halvorn::app
