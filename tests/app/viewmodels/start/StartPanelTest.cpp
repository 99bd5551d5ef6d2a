/*
 * Checks the start page: when its placeholder gives way to other content, which gallery side it
 * remembers, and how its list of recent folders is kept and reopened. The panel works on a real
 * settings saver and scan panel, while the rest of the window is replaced by callbacks that read
 * the flags in `m_shown` or count calls. Saved choices are checked by running the posted work with
 * `RunPosted` and then loading the settings again.
 */
#include "viewmodels/start/StartPanel.h"

#include "../ManualServices.h"
#include "settings/AppSettings.h"
#include "support/UserFolders.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/scan/ScanPanel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// What else the content area shows, as the page's rule reads it.
struct Shown {
    // All false means an empty content area. The order of the fields matters, as one case fills
    // them by position: {true, true, false, false} is results plus a running scan.
    bool Results = false;
    bool Running = false;
    bool Stack = false;
    bool Library = false;
};

// The panel over the settings saver and a scan panel of its own; the page's inputs are plain flags and the
// shared state, whose scan runs as the flags say.
class StartPanelTest : public ::testing::Test {
protected:
    StartPanel::Needs Needs() { return Needs(m_saver); }
    // Takes the saver as an argument so a test can build a second panel over newly loaded
    // settings, as after a restart.
    StartPanel::Needs Needs(SettingsSaver& saver) {
        return {.Settings = saver,
                .Status =
                    [this](const QString& text, bool isError) {
                        m_status = text;
                        m_isError = isError;
                    },
                .Scan = m_scan,
                .ScanFolders = [this] { ++m_scans; },
                .HasResults = [this] { return m_shown.Results; },
                .State = m_state,
                .StackShown = [this] { return m_shown.Stack; },
                .LibraryView = [this] { return m_shown.Library; }};
    }

    // Creates a real directory, because reopening a recent entry checks that its folders exist.
    fs::path Folder(const std::string& name) {
        const fs::path folder = m_folders.Root() / name;
        fs::create_directories(folder);
        return folder;
    }

    // Declared first, so it is set up before the settings and removed after everything that uses
    // them.
    testing::UserFolders m_folders;
    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    ScanPanel m_scan{m_saver, m_services};
    Shown m_shown;
    PanelState m_state; // the scan's run, set from m_shown
    QString m_status;
    bool m_isError = false;
    int m_scans = 0;
};

struct PlaceholderCase {
    const char* Name;
    Shown Content;
    bool Shows;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const PlaceholderCase& row, std::ostream* out) {
    *out << row.Name;
}

class StartPanelPlaceholder : public StartPanelTest, public ::testing::WithParamInterface<PlaceholderCase> {};

// Each case goes from empty to its content and back to empty, so both directions of the rule are
// covered.
TEST_P(StartPanelPlaceholder, ShowsOnlyWhileNothingElseIs) {
    StartPanel panel(Needs());
    ASSERT_TRUE(panel.ShowEmptyPlaceholder());
    QSignalSpy changed(&panel, &StartPanel::ShowEmptyPlaceholderChanged);
    m_shown = GetParam().Content;
    m_state.SetScanRunning(m_shown.Running, false);
    panel.UpdatePlaceholder();
    EXPECT_EQ(panel.ShowEmptyPlaceholder(), GetParam().Shows);
    // The signal must follow a real change: one when the page hides, none for the "nothing" case,
    // where the value stays true.
    EXPECT_EQ(changed.count(), GetParam().Shows ? 0 : 1);
    m_shown = {};
    m_state.SetScanRunning(false, false);
    panel.UpdatePlaceholder();
    EXPECT_TRUE(panel.ShowEmptyPlaceholder()) << "the page comes back once the content area is empty again";
}

INSTANTIATE_TEST_SUITE_P(Content, StartPanelPlaceholder,
                         ::testing::Values(PlaceholderCase{"nothing", {}, true},
                                           PlaceholderCase{"results", {.Results = true}, false},
                                           PlaceholderCase{"a scan starting", {.Running = true}, false},
                                           PlaceholderCase{"a shown stack", {.Stack = true}, false},
                                           PlaceholderCase{"a library view", {.Library = true}, false},
                                           PlaceholderCase{"a scan with results", {true, true, false, false},
                                                           false}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "a scan starting" becomes "a_scan_starting".
                             std::string name = info.param.Name;
                             for (char& letter : name) {
                                 // The cast is needed because `std::isalnum` is undefined for
                                 // negative values, which a plain char can hold.
                                 letter = std::isalnum(static_cast<unsigned char>(letter)) ? letter : '_';
                             }
                             return name;
                         });

// The inner block destroys the first panel before the second is built, so the choice can reach the
// second one only through the saved settings.
TEST_F(StartPanelTest, TheGallerySideIsSavedAndKeptAfterARestart) {
    {
        StartPanel panel(Needs());
        EXPECT_TRUE(panel.StartShowsProjects());
        EXPECT_TRUE(panel.ShowStartProjectsHint());
        EXPECT_FALSE(panel.HasRecentStacks());
        QSignalSpy changed(&panel, &StartPanel::GalleryChanged);
        EXPECT_TRUE(panel.SetStartGalleryCommand()->Run(QStringLiteral("stacks")));
        EXPECT_TRUE(panel.StartShowsStacks());
        EXPECT_FALSE(panel.StartShowsProjects());
        EXPECT_FALSE(panel.ShowStartProjectsHint()) << "the projects' hint belongs to the projects side";
        EXPECT_EQ(changed.count(), 1);
        // Runs the posted save; the settings are loaded from storage just below and must already
        // hold the choice.
        m_services.RunPosted();
    }
    AppSettings stored = AppSettings::Load();
    EXPECT_TRUE(stored.StartShowsRecentStacks);
    SettingsSaver storedSaver(stored, m_services);
    StartPanel restarted(Needs(storedSaver));
    EXPECT_TRUE(restarted.StartShowsStacks());
    restarted.SetStartGallery(QStringLiteral("anything else"));
    EXPECT_TRUE(restarted.StartShowsProjects()) << "any other text chooses the projects";
}

TEST_F(StartPanelTest, ARecentEntryReopensItsFoldersOrSaysWhichAreGone) {
    const fs::path m31 = Folder("M31");
    const fs::path m33 = Folder("M33");
    StartPanel panel(Needs());
    EXPECT_FALSE(panel.HasRecentFolders());
    panel.RememberRecent(QString::fromStdString(m31.string() + "; " + m33.string()), true, 12);
    panel.RememberRecent(QString::fromStdString(m31.string()), false, 5);
    ASSERT_EQ(panel.RecentFolders().size(), 2);
    // The newest entry comes first, so the pair of folders remembered before the single one is now
    // at index 1.
    const QVariantMap both = panel.RecentFolders()[1].toMap();
    EXPECT_EQ(both.value("Folders").toStringList(),
              (QStringList{QString::fromStdString(m31.string()), QString::fromStdString(m33.string())}));
    EXPECT_TRUE(both.value("Subfolders").toBool());
    for (const char* member : {"Title", "Location", "Detail", "Tip"}) {
        EXPECT_FALSE(both.value(member).toString().isEmpty()) << member;
    }

    panel.OpenRecent(1);
    EXPECT_EQ(m_scan.FolderPath().toStdString(), m31.string() + "; " + m33.string());
    EXPECT_TRUE(m_scan.ScanSubfolders());
    EXPECT_EQ(m_scans, 1);

    // One of the two folders is enough to stop the whole entry, and the message names just the
    // missing one.
    fs::remove_all(m33);
    panel.OpenRecent(1);
    EXPECT_EQ(m_scans, 1) << "a folder that has gone scans nothing";
    EXPECT_TRUE(m_isError);
    EXPECT_EQ(m_status.toStdString(), "Folder not found: " + m33.string() + " - is the drive connected?");

    // The list holds indexes 0 and 1, so -1 and 2 lie just outside on either side. Both calls must
    // do nothing.
    for (int outside : {-1, 2}) {
        panel.OpenRecent(outside);
        panel.ForgetRecent(outside);
    }
    EXPECT_EQ(m_scans, 1);
    EXPECT_EQ(panel.RecentFolders().size(), 2);
}

TEST_F(StartPanelTest, ForgettingAnEntryLeavesTheFolderAndSavesTheList) {
    const fs::path m31 = Folder("M31");
    StartPanel panel(Needs());
    panel.RememberRecent(QString::fromStdString(m31.string()), false, 5);
    QSignalSpy changed(&panel, &StartPanel::RecentFoldersChanged);
    panel.ForgetRecent(0);
    EXPECT_FALSE(panel.HasRecentFolders());
    EXPECT_EQ(changed.count(), 1);
    // The list in memory is already empty here; running the posted work is what brings the stored
    // copy into line.
    m_services.RunPosted();
    EXPECT_TRUE(AppSettings::Load().RecentFolders.empty());
    EXPECT_TRUE(fs::is_directory(m31));
}

TEST_F(StartPanelTest, TheListIsReadAgainFromTheSettings) {
    StartPanel panel(Needs());
    // Added straight to the settings, behind the panel's back, so the panel keeps its old list
    // until it is told to refresh.
    m_settings.RecentFolders.push_back(RecentFolder{.Path = "/data/M42", .Frames = 3});
    EXPECT_FALSE(panel.HasRecentFolders()) << "read at its refresh, not at each look";
    panel.RefreshRecentFolders();
    ASSERT_TRUE(panel.HasRecentFolders());
    EXPECT_EQ(panel.RecentFolders()[0].toMap().value("Path").toString(), "/data/M42");
}

} // namespace
} // namespace halvorn::app
