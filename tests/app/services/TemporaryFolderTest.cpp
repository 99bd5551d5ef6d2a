#include "services/TemporaryFolder.h"

#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using testing::ScopedVariable;
using testing::TempDir;

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// The one test that moves the temporary folder: the values before the first move are remembered for the life of
// the process, so every step of the story runs here in order.
TEST(TemporaryFolder, MovesTheTemporaryFolderAndPutsItBack) {
    TempDir root;
    const auto before = (root / "system-tmp").string();
    ScopedVariable tmpdir("TMPDIR", before);
    ScopedVariable tmp("TMP", std::nullopt);
    ScopedVariable temp("TEMP", "C:\\Temp");

    // A blank text before any move captures the values and writes the same ones back.
    EXPECT_EQ(TemporaryFolder::Apply(" \t"), std::nullopt);
    EXPECT_EQ(Variable("TMPDIR"), before);
    EXPECT_EQ(Variable("TMP"), std::nullopt);
    EXPECT_EQ(Variable("TEMP"), "C:\\Temp");

    // A folder that cannot hold files is refused with the system's reason, and nothing changes.
    std::ofstream(root / "plain-file") << "x";
    const auto unusable = (root / "plain-file" / "scratch").string();
    EXPECT_EQ(TemporaryFolder::Apply(unusable), "Cannot use " + unusable + ": Not a directory");
    EXPECT_EQ(Variable("TMPDIR"), before);
    EXPECT_EQ(Variable("TMP"), std::nullopt);
    EXPECT_EQ(Variable("TEMP"), "C:\\Temp");

    // A usable folder is made, proved with a probe that does not stay, and set in all three variables.
    const auto scratch = (root / "fast disk" / "scratch").string();
    EXPECT_EQ(TemporaryFolder::Apply(scratch), std::nullopt);
    EXPECT_TRUE(fs::is_directory(scratch));
    EXPECT_TRUE(fs::is_empty(scratch));
    EXPECT_EQ(Variable("TMPDIR"), scratch);
    EXPECT_EQ(Variable("TMP"), scratch);
    EXPECT_EQ(Variable("TEMP"), scratch);
    EXPECT_EQ(fs::temp_directory_path(), scratch);

    // An empty text puts back the values from before the first move; the variable that was absent is again.
    EXPECT_EQ(TemporaryFolder::Apply(""), std::nullopt);
    EXPECT_EQ(Variable("TMPDIR"), before);
    EXPECT_EQ(Variable("TMP"), std::nullopt);
    EXPECT_EQ(Variable("TEMP"), "C:\\Temp");
}

TEST(TemporaryFolder, TellsTheFreeSpaceOfTheDiskThatWouldHoldTheFolder) {
    TempDir root;
    const auto free = TemporaryFolder::FreeBytes(root.Path().string());
    EXPECT_GT(free, 0);
    // A folder not made yet is measured on the disk of its nearest existing parent.
    EXPECT_GT(TemporaryFolder::FreeBytes((root / "not" / "yet").string()), 0);
    EXPECT_GT(TemporaryFolder::FreeBytes("relative-folder"), 0);
}

TEST(TemporaryFolder, WritesGigabytesWithAtMostOneDecimal) {
    QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::pair<std::int64_t, const char*> cases[] = {
        {1610612736, "1.5 GB"},
        {1073741824, "1 GB"},
        {0, "0 GB"},
        {1717986918, "1.6 GB"},
        {500, "0 GB"},
        {53687091200, "50 GB"},
        {1127428916, "1.1 GB"},
        {1395864371200, "1300 GB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(TemporaryFolder::Gigabytes(bytes), text) << bytes;
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TemporaryFolder::Gigabytes(1610612736), "1,5 GB");
    QLocale::setDefault(previous);
}

TEST(TemporaryFolder, RecognisesOutOfSpaceErrorsOnlyFromTheFileSystem) {
    EXPECT_TRUE(TemporaryFolder::IsOutOfSpace(std::system_error(ENOSPC, std::generic_category(), "write")));
    EXPECT_TRUE(TemporaryFolder::IsOutOfSpace(std::system_error(EDQUOT, std::generic_category())));
    EXPECT_TRUE(TemporaryFolder::IsOutOfSpace(
        fs::filesystem_error("copy", "/a", std::make_error_code(std::errc::no_space_on_device))));
    EXPECT_TRUE(TemporaryFolder::IsOutOfSpace(std::ios_base::failure("There is not enough space on the disk")));
    EXPECT_TRUE(TemporaryFolder::IsOutOfSpace(std::ios_base::failure("DISK FULL")));
    EXPECT_FALSE(TemporaryFolder::IsOutOfSpace(std::system_error(EACCES, std::generic_category())));
    EXPECT_FALSE(TemporaryFolder::IsOutOfSpace(std::runtime_error("No space left on device")));
    EXPECT_FALSE(TemporaryFolder::IsOutOfSpace(std::invalid_argument("disk full")));
}

} // namespace
} // namespace halvorn::app
