/*
 * Tests how the store panel loads stored frames into the list and how it forgets them, with its
 * surroundings replaced by callbacks that record into fixture fields. A test that needs stored
 * frames calls Store before Make, because Make settles the panel's first work on what the database
 * then holds. Later calls start work that finishes in Settle, so the state before and after it can
 * be compared. m_generation numbers the states of the list, which lets the panel notice that a
 * load has been overtaken by a clear.
 */
#include "viewmodels/store/StorePanel.h"

#include "../ManualServices.h"
#include "settings/AppSettings.h"
#include "stores/FileIdentity.h"
#include "stores/ScanCache.h"
#include "stores/ScanDbFixture.h"
#include "support/UserFolders.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// The panel over a scan database in empty user folders (or none), with a frame list and prompts the test plays.
class StorePanelTest : public ::testing::Test {
protected:
    // The runner is shut down before the cache is disposed of, so that background work is not left
    // using a closed database. The check is needed because TryOpen may give no cache.
    ~StorePanelTest() override {
        m_runner.Shutdown();
        if (m_cache) {
            m_cache->Dispose();
        }
    }

    // The cache is passed as a plain pointer and stays owned by the fixture; null means there is
    // no database. The callbacks capture the fixture, so the panel must go before it, as a local
    // of the test body does.
    std::unique_ptr<StorePanel> Make(ScanCache* cache) {
        auto panel = std::make_unique<StorePanel>(
            m_saver, cache,
            StorePanel::Needs{
                .Runner = m_runner,
                .Status =
                    [this](const QString& text, bool isError) {
                        m_status = text;
                        m_isError = isError;
                    },
                .Confirm =
                    [this](const QString& title, const QString&, std::function<void()> action, const QString&) {
                        // The action is kept, not run: the prompt counts as unanswered until the
                        // test calls m_confirm.
                        m_asked = title;
                        m_confirm = std::move(action);
                    },
                .State = m_state,
                .ClearList =
                    [this] {
                        // Hands back the new generation, which a load can later compare with
                        // ListGeneration to see whether the list is still the one it cleared.
                        ++m_cleared;
                        return ++m_generation;
                    },
                .ListGeneration = [this] { return m_generation; },
                .ShowStored =
                    [this](std::vector<FrameResult> records, std::function<void(std::size_t)> shown) {
                        // Answers within the call with the number of records taken, so the load
                        // can finish in the same round.
                        m_shown = std::move(records);
                        shown(m_shown.size());
                    },
                .ReloadHistory =
                    [this](std::function<void()> then) {
                        // The continuation runs at once, so whatever the panel does after the
                        // reload is not held up.
                        ++m_historyLoads;
                        then();
                    },
                .Regrade = [this] { ++m_regrades; }});
        // Finishes the work begun by building the panel, so tests can read CacheSummary straight
        // after Make.
        m_services.Settle();
        return panel;
    }

    // A stored frame whose file is on disk (or was: the file is removed again).
    void Store(const std::string& name, bool keepFile) {
        const fs::path path = m_folders.Root() / "night" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "frame";
        // The identity is taken from the file on disk, so the file has to be written first, even
        // when it is removed again below.
        m_cache->Put(testing::MeasuredRecord(path.string()), false, *FileIdentity::Of(path));
        if (!keepFile) {
            m_cache->Flush(); // stored while the file is there
            fs::remove(path);
        }
    }

    QString NightFolder() const { return QString::fromStdString((m_folders.Root() / "night").string()); }

    // The user folders come first, so they are in place before TryOpen looks for the database
    // further down, and they are removed after everything that uses them.
    halvorn::testing::UserFolders m_folders;
    halvorn::testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    AsyncRunner m_runner{m_services.Services()};
    std::unique_ptr<ScanCache> m_cache = ScanCache::TryOpen();
    QString m_status;
    bool m_isError = false;
    QString m_asked;
    std::function<void()> m_confirm;
    PanelState m_state; // what runs: a scan or a stack
    int m_cleared = 0;
    int m_generation = 0;
    std::vector<FrameResult> m_shown;
    int m_historyLoads = 0;
    int m_regrades = 0;
};

TEST_F(StorePanelTest, WithoutADatabaseNothingIsReadAndLoadingSaysSo) {
    const auto panel = Make(nullptr);
    EXPECT_FALSE(panel->HasScanCache());
    EXPECT_TRUE(panel->CacheSummary().isEmpty());
    panel->ForgetMissingScans();
    EXPECT_FALSE(panel->IsCleaningCache());
    // Run is true because the command was carried out, not because it had an effect: without a
    // database it ends before the prompt.
    EXPECT_TRUE(panel->ForgetScanCacheCommand()->Run());
    EXPECT_TRUE(m_asked.isEmpty()) << "nothing to forget, nothing asked";
    EXPECT_TRUE(panel->LoadStoredScansCommand()->Run());
    EXPECT_EQ(m_status, "The scan store is not available.");
    EXPECT_TRUE(m_isError);
    EXPECT_EQ(m_cleared, 0) << "the list stays";
}

TEST_F(StorePanelTest, StoredFramesAreShownWithoutReadingAFile) {
    ASSERT_NE(m_cache, nullptr);
    Store("a.fits", true);
    Store("b.fits", true);
    const auto panel = Make(m_cache.get());
    // Just the first eight characters are compared, which leaves the rest of the summary's wording
    // open.
    EXPECT_EQ(panel->CacheSummary().left(8), "2 frames") << panel->CacheSummary().toStdString();

    panel->LoadStoredScans({NightFolder()}, false);
    // Nothing has been settled yet, so the load is still pending and both the flag and the text
    // show it.
    EXPECT_TRUE(panel->IsLoading());
    EXPECT_EQ(m_status, "Loading stored scans from the database…");
    m_services.Settle();
    EXPECT_FALSE(panel->IsLoading());
    EXPECT_EQ(m_cleared, 1);
    EXPECT_EQ(m_shown.size(), 2u);
    EXPECT_EQ(m_status, "Showing 2 stored frames from the database - no files were read.");
    EXPECT_FALSE(m_isError);
}

// "Load every stored scan at start": on, the start shows every stored frame, from every folder; off, nothing.
TEST_F(StorePanelTest, TheStartLoadsEveryStoredScanOnlyWhenAsked) {
    ASSERT_NE(m_cache, nullptr);
    Store("a.fits", true);
    Store("b.fits", true);
    const auto panel = Make(m_cache.get());
    panel->LoadAtStart();
    m_services.Settle();
    EXPECT_EQ(m_cleared, 0) << "off: the list stays as it is";
    EXPECT_TRUE(m_shown.empty());
    // The panel already exists here: the setting is looked up at each LoadAtStart, not copied when
    // the panel is made.
    m_settings.LoadStoredScansAtStart = true;
    panel->LoadAtStart();
    m_services.Settle();
    EXPECT_EQ(m_shown.size(), 2u);
    EXPECT_EQ(m_status, "Showing 2 stored frames from the database - no files were read.");
}

TEST_F(StorePanelTest, ALoadThatFindsNothingOrComesTooLateShowsNothing) {
    ASSERT_NE(m_cache, nullptr);
    Store("a.fits", true);
    const auto panel = Make(m_cache.get());
    struct Case {
        const char* Name;
        QString Folder;
        bool Scanning;
        bool Stacking;
        bool ClearedMeanwhile;
        int Cleared;
        const char* Status;
    };
    const QString elsewhere = QString::fromStdString((m_folders.Root() / "elsewhere").string());
    // The first two cases are refused before anything happens, so the list is not cleared and the
    // status stays "before". The third clears the list, finds nothing and says so. The fourth
    // starts normally and is overtaken, so its result is dropped and the loading text stays.
    for (const Case& c : {Case{"a scan runs", NightFolder(), true, false, false, 0, "before"},
                          Case{"a stack is made", NightFolder(), false, true, false, 0, "before"},
                          Case{"nothing stored there", elsewhere, false, false, false, 1, nullptr},
                          Case{"the list was cleared meanwhile", NightFolder(), false, false, true, 1,
                               "Loading stored scans from the database…"}}) {
        // The four cases share one panel and one fixture, so the running states and recorded
        // values are set anew for each.
        m_state.SetScanRunning(c.Scanning, false);
        m_state.SetStackCardRunning(c.Stacking);
        m_cleared = 0;
        m_shown.clear();
        m_status = "before";
        panel->LoadStoredScans({c.Folder}, false);
        if (c.ClearedMeanwhile) {
            // Raises the generation without counting a clear, so Cleared stays 1. The third case
            // brought the generation to 1 and this load to 2; it becomes 3 here, and the load that
            // still holds 2 shows nothing.
            ++m_generation;
        }
        m_services.Settle();
        EXPECT_EQ(m_cleared, c.Cleared) << c.Name;
        EXPECT_TRUE(m_shown.empty()) << c.Name;
        EXPECT_FALSE(panel->IsLoading()) << c.Name;
        // A null Status marks the one case whose text names the folder and so cannot be a constant
        // in the table.
        const QString status = c.Status ? QString(c.Status) : "No stored scans for " + c.Folder + ".";
        EXPECT_EQ(m_status, status) << c.Name;
    }
}

TEST_F(StorePanelTest, FramesOfVanishedFilesAreForgottenAndTheHistoryReloaded) {
    ASSERT_NE(m_cache, nullptr);
    Store("kept.fits", true);
    // This frame is in the database while its file is gone, which is what the check looks for.
    Store("gone.fits", false);
    const auto panel = Make(m_cache.get());
    QSignalSpy cleaning(panel.get(), &StorePanel::IsCleaningCacheChanged);
    EXPECT_TRUE(panel->ForgetMissingScansCommand()->Run());
    EXPECT_TRUE(panel->IsCleaningCache());
    panel->ForgetMissingScans(); // a second check while one runs is not started
    m_services.Settle();
    EXPECT_FALSE(panel->IsCleaningCache());
    // One change when the check starts and one when it ends; the refused second call adds none.
    EXPECT_EQ(cleaning.count(), 2);
    EXPECT_EQ(m_status, "Forgot 1 frame no longer on disk.");
    EXPECT_EQ(m_historyLoads, 1);
    EXPECT_EQ(panel->CacheSummary().left(7), "1 frame") << panel->CacheSummary().toStdString();
}

TEST_F(StorePanelTest, ForgettingEveryStoredScanAsksFirstThenGradesAgain) {
    ASSERT_NE(m_cache, nullptr);
    Store("a.fits", true);
    const auto panel = Make(m_cache.get());
    EXPECT_TRUE(panel->ForgetScanCacheCommand()->Run());
    EXPECT_EQ(m_asked, "Forget all stored scans?");
    m_services.Settle();
    EXPECT_EQ(m_regrades, 0) << "nothing happens before the answer";
    // Calling an empty std::function throws, so the test stops here if no prompt was raised.
    ASSERT_TRUE(m_confirm);
    m_confirm();
    // The answer only starts the forgetting; its results are there after this second Settle.
    m_services.Settle();
    EXPECT_EQ(panel->CacheSummary(), "empty");
    EXPECT_EQ(m_historyLoads, 1);
    EXPECT_EQ(m_regrades, 1);
    EXPECT_EQ(m_status, "Forgot the stored scans - frames will be read again on their next scan.");
}

} // namespace
} // namespace halvorn::app
