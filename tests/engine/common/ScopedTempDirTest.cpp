/*
 * Checks a temporary folder that lives as long as its object: made in TMPDIR under the given
 * prefix and 12 hex digits, open to its owner alone, and removed with its contents by the
 * destructor.
 */
#include "common/ScopedTempDir.h"

#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::ScopedVariable;
using halvorn::testing::TempDir;

TEST(ScopedTempDir, MakesAPrivateFolderInTmpdirAndRemovesItWithItsContents) {
    const TempDir tmp;
    const ScopedVariable tmpdir("TMPDIR", tmp.Path().string());
    fs::path made;
    {
        const ScopedTempDir folder("veldrin-gx-");
        // Kept outside the block, as the folder's object is gone by the time its removal is
        // checked.
        made = folder.Path();
        EXPECT_EQ(made.parent_path(), tmp.Path());
        EXPECT_TRUE(std::regex_match(made.filename().string(), std::regex("veldrin-gx-[0-9a-f]{12}")))
            << made.filename();
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
        // A file in a subfolder means the removal has to be recursive; a plain remove fails on a
        // folder that is not empty.
        fs::create_directories(made / "inner");
        std::ofstream(made / "inner" / "in.fits") << "data";
    }
    EXPECT_FALSE(fs::exists(made));
}

TEST(ScopedTempDir, TwoFoldersNeverShareAName) {
    const ScopedTempDir first("veldrin-rc-");
    const ScopedTempDir second("veldrin-rc-");
    EXPECT_NE(first.Path(), second.Path());
    EXPECT_TRUE(fs::is_directory(first.Path()));
    EXPECT_TRUE(fs::is_directory(second.Path()));
}

TEST(ScopedTempDir, AFolderThatCannotBeMadeFails) {
    // /proc takes no new folders, so creation fails even for root.
    const ScopedVariable tmpdir("TMPDIR", "/proc/no-such-folder");
    EXPECT_THROW(ScopedTempDir("veldrin-gx-"), fs::filesystem_error);
}

} // namespace
} // namespace halvorn
