/*
 * Checks the static path helpers of FileDialogGuard as text in, answer out, without opening a
 * dialog. A table of folder changes pins which ones count as crashing, and two plain tests cover
 * turning typed text into a path and falling back to a folder that exists. Of the three, the last
 * alone creates a folder on disk.
 */
#include "window/FileDialogGuard.h"

#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace halvorn::app {
namespace {

// Name becomes the end of the generated test's name, so it must be unique in the table and hold
// letters, digits or underscores only.
struct ChangeCase {
    const char* Name;
    const char* From;
    const char* To;
    bool Crashes;
};

// GoogleTest finds this by argument lookup, so it has to stay in ChangeCase's namespace; without
// it a failure shows raw bytes.
void PrintTo(const ChangeCase& change, std::ostream* out) {
    *out << change.From << " -> " << change.To;
}

class FileDialogGuardChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(FileDialogGuardChange, KnowsTheChangesOfFolderQtCrashesOn) {
    EXPECT_EQ(FileDialogGuard::ChangeCrashes(QString::fromUtf8(GetParam().From), QString::fromUtf8(GetParam().To)),
              GetParam().Crashes);
}

// "/tmp/sx/pics" and "/pics/x/pics" both end in "/pics", yet only the first is expected to crash:
// in the second the text already occurs at position 0.
INSTANTIATE_TEST_SUITE_P(
    Folders, FileDialogGuardChange,
    ::testing::Values(
        // The editor's case: a full path joined to the stacks folder, then that path typed with Ctrl+L.
        ChangeCase{"JoinedPathToItsEnd", "/home/u/.local/share/Halvorn/stacks/home/u/pics", "/home/u/pics", true},
        ChangeCase{"TrailingSeparator", "/a/pics/", "/a/pics", true},
        ChangeCase{"SuffixFolder", "/tmp/sx/pics", "/pics", true}, ChangeCase{"Up", "/a/b/c", "/a/b", false},
        ChangeCase{"Down", "/a/b", "/a/b/c", false}, ChangeCase{"Sideways", "/a/b", "/a/c", false},
        ChangeCase{"ToTheRoot", "/a/b", "/", false}, ChangeCase{"FromTheRoot", "/", "/a", false},
        ChangeCase{"Same", "/a/b", "/a/b", false}, ChangeCase{"FirstPlaceCounts", "/pics/x/pics", "/pics", false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FileDialogGuard, ResolvesWhatIsTypedAsTheUserMeansIt) {
    const QString folder = QStringLiteral("/data/stacks");
    EXPECT_EQ(FileDialogGuard::Resolve(QStringLiteral("m94.png"), folder), QStringLiteral("/data/stacks/m94.png"));
    EXPECT_EQ(FileDialogGuard::Resolve(QStringLiteral("/home/u/m94.png"), folder), QStringLiteral("/home/u/m94.png"))
        << "a full path is the path, not joined to the folder";
    EXPECT_EQ(FileDialogGuard::Resolve(QStringLiteral("  /home/u//pics/ "), folder), QStringLiteral("/home/u/pics"));
    EXPECT_EQ(FileDialogGuard::Resolve(QStringLiteral("file:///home/u/m%2094.png"), folder),
              QStringLiteral("/home/u/m 94.png"));
    EXPECT_EQ(FileDialogGuard::Resolve(QStringLiteral("~/m94.png"), folder), QDir::homePath() + "/m94.png");
    EXPECT_EQ(FileDialogGuard::Resolve(QStringLiteral("../m94.jpg"), folder), QStringLiteral("/data/m94.jpg"));
    // Blanks alone give an empty path, not the folder itself.
    EXPECT_EQ(FileDialogGuard::Resolve(QStringLiteral("   "), folder), QString());
}

TEST(FileDialogGuard, HandsOnlyFoldersThatExist) {
    halvorn::testing::TempDir root;
    std::filesystem::create_directories(root / "frames");
    const QString frames = QString::fromStdString((root / "frames").string());
    const QString fallback = QStringLiteral("/fallback");
    EXPECT_EQ(FileDialogGuard::ExistingFolder(frames, fallback), frames);
    EXPECT_EQ(FileDialogGuard::ExistingFolder(frames + "/", fallback), frames);
    // pics, u and home are all missing, so the answer climbs three levels to frames.
    EXPECT_EQ(FileDialogGuard::ExistingFolder(frames + "//home/u/pics", fallback), frames)
        << "the nearest folder that is there";
    EXPECT_EQ(FileDialogGuard::ExistingFolder(QString(), fallback), fallback);
    // A relative path takes the fallback, which is returned as given though the test never creates
    // it.
    EXPECT_EQ(FileDialogGuard::ExistingFolder(QStringLiteral("relative/folder"), fallback), fallback);
}

} // namespace
} // namespace halvorn::app
