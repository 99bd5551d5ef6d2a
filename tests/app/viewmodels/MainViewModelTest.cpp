/*
 * Covers the life of the main view model: what a first start shows and writes, how stored settings
 * are taken, how picked folders join the scan path, and how it shuts down with work still queued.
 * Most tests run the services by hand, so jobs and continuations wait until the test settles them;
 * one uses the real Qt services to get true overlap. The view model's parts, such as Screening()
 * and Prompts(), are reached through it and go away with it.
 */
#include "viewmodels/owner/MainViewModel.h"

#include "ManualServices.h"
#include "services/NightVision.h"
#include "stores/ScanCache.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/owner/PropertyLookup.h"

#include <QCoreApplication>
#include "support/UserFolders.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

class MainViewModelTest : public ::testing::Test {
protected:
    // Does not settle the services, so the jobs queued by the constructor are still pending when
    // this returns. Tests that look at the finished start call Settle() themselves, and the
    // shutdown test depends on the jobs being there.
    std::unique_ptr<MainViewModel> Make(MainViewModel::Startup startup = {}) {
        return std::make_unique<MainViewModel>(m_settings, ScanCache::TryOpen(), m_services.Services(), m_night,
                                               std::move(startup));
    }

    // Lists folders as well as files, relative to root. With the error code, a root that cannot be
    // opened gives an empty list instead of an exception. Sorting is needed for a stable order, as
    // directory iteration promises none.
    std::vector<fs::path> FilesUnder(const fs::path& root) const {
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
            files.push_back(fs::relative(entry.path(), root));
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    testing::UserFolders m_folders;
    // Belongs to the fixture and so outlives the view model, which is a local of the test body and
    // may still use the services while it shuts down.
    testing::ManualServices m_services;
    AppSettings m_settings;
    NightVision m_night{false};
};

TEST_F(MainViewModelTest, AFirstStartTakesTheDefaultsAndWritesOnlyTheScanDatabase) {
    auto vm = Make();
    m_services.Settle();
    EXPECT_EQ(vm->Layout()->UiScale(), 1.0);
    EXPECT_FALSE(vm->Scan()->CalculateMetrics());
    EXPECT_TRUE(vm->Rail()->SessionsAsTree());
    EXPECT_EQ(vm->Screening()->ProfileName(), "Balanced");
    EXPECT_DOUBLE_EQ(vm->Screening()->TrailThreshold(), 0.15);
    EXPECT_DOUBLE_EQ(vm->Screening()->HaloRatio(), 1.2);
    // 15 is 1 + 2 + 4 + 8: all four issue classes reject by default.
    EXPECT_EQ(vm->Screening()->RejectFor(), 15);
    EXPECT_TRUE(vm->Prompts()->WelcomeVisible());
    EXPECT_TRUE(vm->Prompts()->ShowWelcomeOnStartup());
    EXPECT_EQ(vm->StatusBar()->Status(), "Choose a folder and press Scan.");
    EXPECT_FALSE(vm->StatusBar()->IsError());
    EXPECT_FALSE(vm->Prompts()->CrashVisible());
    EXPECT_TRUE(vm->Store()->HasScanCache());
    EXPECT_EQ(vm->Store()->CacheSummary(), "empty");
    EXPECT_EQ(vm->Screening()->MaxFwhmText(), "off");
    EXPECT_TRUE(vm->Prompts()->AboutVersion().startsWith("Version "));
    EXPECT_FALSE(vm->Start()->HasRecentFolders());
    // Taking the defaults is not a change by the user, so starting must not create the settings
    // file.
    EXPECT_FALSE(fs::exists(m_folders.SettingsFile()));
    // Besides the scan database only the observation-log client's settings, with this installation's new id.
    bool syncSettings = false;
    for (const auto& file : FilesUnder(m_folders.Root())) {
        syncSettings = syncSettings || file.filename() == "sync.json";
        // The name is searched for within the whole path, so files whose names merely begin with
        // scans.db pass too. Folders are let through because FilesUnder lists them.
        EXPECT_TRUE(file.string().find("scans.db") != std::string::npos || file.filename() == "sync.json" ||
                    fs::is_directory(m_folders.Root() / file))
            << file;
    }
    EXPECT_TRUE(syncSettings);
}

TEST_F(MainViewModelTest, StoredValuesAreTakenWithoutSaving) {
    // No such profile exists, so Balanced is used instead.
    m_settings.ProfileName = "Gone";
    m_settings.RejectFor = static_cast<IssueClass>(16); // no low bit set: all four classes stay
    m_settings.UiScale = 1.5;
    m_settings.ShowWelcome = false;
    m_settings.InspectorFolded = true;
    // The note about the lock file takes the place of the usual first status line and is marked as
    // an error.
    auto vm = Make({.IncludeRaw = true, .LockErrorNote = "The lock file could not be opened: disk full."});
    m_services.Settle();
    EXPECT_EQ(vm->Screening()->ProfileName(), "Balanced");
    EXPECT_EQ(vm->Screening()->RejectFor(), 15);
    EXPECT_EQ(vm->Layout()->UiScale(), 1.5);
    EXPECT_FALSE(vm->Prompts()->WelcomeVisible());
    EXPECT_FALSE(vm->Inspector()->IsInspectorVisible());
    EXPECT_EQ(vm->StatusBar()->Status(), "The lock file could not be opened: disk full.");
    EXPECT_TRUE(vm->StatusBar()->IsError());
    // The unknown profile and the odd class value were replaced in memory only; starting does not
    // write the corrections back.
    EXPECT_FALSE(fs::exists(m_folders.SettingsFile()));
}

TEST_F(MainViewModelTest, TheWelcomeAndNextStepsTicksAreStoredAtOnce) {
    auto vm = Make();
    vm->Prompts()->SetShowWelcomeOnStartup(false);
    vm->Notices()->SetShowNextStepsSetting(false);
    m_services.Settle(); // the save is written on the pool
    const AppSettings stored = AppSettings::Load();
    EXPECT_FALSE(stored.ShowWelcome);
    EXPECT_FALSE(stored.ShowNextSteps);
}

TEST_F(MainViewModelTest, PickedFoldersAreAddedWithoutRepeatsAndSubfoldersTurnedOff) {
    auto vm = Make();
    vm->Scan()->SetFolderPath("/night/a");
    // /night/a is in the path already and must not appear twice, so two picked folders added to
    // one give two entries, not three.
    vm->Scan()->ApplyPickedFolders({"/night/a", "/night/b"});
    EXPECT_EQ(vm->Scan()->FolderPath(), "/night/a; /night/b");
    EXPECT_FALSE(vm->Scan()->ScanSubfolders());
    EXPECT_EQ(vm->StatusBar()->Status(),
              "2 folders ready to scan. Subfolders turned off so only the ticked folders are scanned.");
}

TEST_F(MainViewModelTest, DestroyedWithQueuedJobsRunsNoneOfTheirContinuations) {
    auto vm = Make();
    // Guards the test itself: without queued jobs the shutdown below would have nothing to wait
    // for.
    EXPECT_GT(m_services.PendingJobs(), 0U);
    vm.reset(); // shutdown waits for the pool's jobs; their continuations stay queued
    EXPECT_EQ(m_services.PendingJobs(), 0U);
    m_services.RunPosted(); // and do nothing
}

TEST_F(MainViewModelTest, DestroyedWithRealServicesWhileWorkIsQueuedLeavesNothingToRun) {
    // Declared outside the inner block so that the pool and the event queue outlive the view
    // model.
    QtServices services;
    std::vector<fs::path> roots;
    // Fifty folders, each with something to list, make it likely that listings are still running
    // or queued when the block ends. The files need no valid content.
    for (int i = 0; i < 50; ++i) {
        roots.push_back(m_folders.Root() / ("night" + std::to_string(i)));
        fs::create_directories(roots.back() / "M31");
        std::ofstream(roots.back() / "M31" / "a.fits") << "x";
    }
    {
        // Lives in its own block, so its destructor runs before the events are processed below.
        MainViewModel vm(m_settings, ScanCache::TryOpen(), services.Services(), m_night, {});
        for (const auto& root : roots) {
            // Each listing runs on the pool and hands its result to a continuation that touches the picker.
            vm.FolderPicker()->SetRoot(QString::fromStdString(root.string()));
        }
        EXPECT_TRUE(vm.FolderPicker()->IsListing()) << "work is in flight when the view model goes";
    } // shutdown waits for the pool; the continuations it leaves queued must find the view model gone (the
      // sanitizer build reports any use of it)
    QCoreApplication::processEvents();
    // Delivers what the pool posted during shutdown. Nothing is compared afterwards; the test
    // passes if these late continuations touch nothing that is gone.
    QCoreApplication::sendPostedEvents();
}

// Scripts and the probe still read the status line by its plain names, and the brush as its colour.
TEST_F(MainViewModelTest, TheStatusLineAnswersByItsPlainNames) {
    const NightVision night(true);
    // Built without a scan database, which the status line does not need.
    MainViewModel vm(m_settings, nullptr, m_services.Services(), night, {});
    vm.StatusBar()->SetStatus("Something happened.", true);
    // Asks for the same text by its plain name and by the dotted path through StatusBar; both must
    // give the same answer.
    const auto json = PropertiesJson(vm, {"Status", "IsError", "StatusBrush", "StatusBar.Status"});
    EXPECT_EQ(json["Status"], "Something happened.");
    EXPECT_EQ(json["IsError"], true);
    // Night vision is on, so the error red is expected after mapping. The expected value comes
    // from the same Map call, which ties the brush to the mapping and not to one fixed colour.
    EXPECT_EQ(json["StatusBrush"], NightVision::Text(night.Map(QColor(0xF8, 0x51, 0x49))).toStdString());
    EXPECT_EQ(json["StatusBar.Status"], "Something happened.");
}

} // namespace
} // namespace halvorn::app
