#include "viewmodels/MainViewModel.h"

#include "ManualServices.h"
#include "shell/CrashReports.h"
#include "shell/NightVision.h"
#include "stores/ScanCache.h"
#include "viewmodels/QtServices.h"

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
    std::unique_ptr<MainViewModel> Make(MainViewModel::Startup startup = {}) {
        return std::make_unique<MainViewModel>(m_settings, ScanCache::TryOpen(), m_services.Services(), m_night,
                                               std::move(startup));
    }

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
    testing::ManualServices m_services;
    AppSettings m_settings;
    NightVision m_night{false};
};

TEST_F(MainViewModelTest, AFirstStartTakesTheDefaultsAndWritesOnlyTheScanDatabase) {
    auto vm = Make();
    m_services.Settle();
    EXPECT_EQ(vm->UiScale(), 1.0);
    EXPECT_FALSE(vm->CalculateMetrics());
    EXPECT_TRUE(vm->SessionsAsTree());
    EXPECT_EQ(vm->ProfileName(), "Balanced");
    EXPECT_DOUBLE_EQ(vm->TrailThreshold(), 0.15);
    EXPECT_DOUBLE_EQ(vm->HaloRatio(), 1.2);
    EXPECT_EQ(vm->RejectFor(), 15);
    EXPECT_TRUE(vm->WelcomeVisible());
    EXPECT_TRUE(vm->ShowWelcomeOnStartup());
    EXPECT_EQ(vm->Status(), "Choose a folder and press Scan.");
    EXPECT_FALSE(vm->IsError());
    EXPECT_FALSE(vm->CrashVisible());
    EXPECT_TRUE(vm->HasScanCache());
    EXPECT_EQ(vm->CacheSummary(), "empty");
    EXPECT_EQ(vm->MaxFwhmText(), "off");
    EXPECT_TRUE(vm->AboutVersion().startsWith("Version "));
    EXPECT_FALSE(vm->HasRecentFolders());
    EXPECT_FALSE(fs::exists(m_folders.SettingsFile()));
    for (const auto& file : FilesUnder(m_folders.Root())) {
        EXPECT_TRUE(file.string().find("scans.db") != std::string::npos || fs::is_directory(m_folders.Root() / file))
            << file;
    }
}

TEST_F(MainViewModelTest, StoredValuesAreTakenWithoutSaving) {
    m_settings.ProfileName = "Gone";
    m_settings.RejectFor = static_cast<IssueClass>(16); // no low bit set: all four classes stay
    m_settings.UiScale = 1.5;
    m_settings.ShowWelcome = false;
    m_settings.InspectorFolded = true;
    auto vm = Make({.IncludeRaw = true, .LockErrorNote = "The lock file could not be opened: disk full."});
    m_services.Settle();
    EXPECT_EQ(vm->ProfileName(), "Balanced");
    EXPECT_EQ(vm->RejectFor(), 15);
    EXPECT_EQ(vm->UiScale(), 1.5);
    EXPECT_FALSE(vm->WelcomeVisible());
    EXPECT_FALSE(vm->IsInspectorVisible());
    EXPECT_EQ(vm->Status(), "The lock file could not be opened: disk full.");
    EXPECT_TRUE(vm->IsError());
    EXPECT_FALSE(fs::exists(m_folders.SettingsFile()));
}

TEST_F(MainViewModelTest, APendingCrashReportIsOfferedOnceAndAMarkerWithoutReportShowsNothing) {
    const auto report = CrashReports::Write(nullptr, CrashReports::AppClosed);
    ASSERT_TRUE(report);
    CrashReports::MarkPending(*report);
    {
        auto vm = Make();
        EXPECT_TRUE(vm->CrashVisible());
        EXPECT_EQ(vm->CrashTitle(), "The app closed unexpectedly last time");
        EXPECT_EQ(vm->CrashReportPath().toStdString(), report->string());
        EXPECT_TRUE(vm->CrashReportText().contains("The app closed"));
        vm->CloseCrash();
        EXPECT_FALSE(vm->CrashVisible());
    }
    EXPECT_FALSE(Make()->CrashVisible()) << "offered once";

    CrashReports::MarkPending(*report);
    fs::remove(*report);
    EXPECT_FALSE(Make()->CrashVisible());
    EXPECT_FALSE(fs::exists(m_folders.Reports() / "pending"));
}

TEST_F(MainViewModelTest, ConfirmForgetsItsActionsBeforeRunningOne) {
    auto vm = Make();
    std::vector<std::string> ran;
    vm->RequestConfirm("Delete?", "Gone for good.", [&] {
        ran.push_back("first");
        vm->RequestConfirm("Again?", "", [&] { ran.push_back("second"); });
    });
    EXPECT_TRUE(vm->IsConfirmVisible());
    EXPECT_FALSE(vm->HasConfirmSecond());
    vm->Confirm();
    EXPECT_TRUE(vm->IsConfirmVisible()) << "the action opened a new prompt";
    EXPECT_EQ(vm->ConfirmTitle(), "Again?");
    vm->CancelConfirm();
    vm->Confirm(); // nothing stored: only hides
    EXPECT_EQ(ran, std::vector<std::string>{"first"});

    vm->RequestConfirm("Keep?", "", [&] { ran.push_back("main"); }, "Forget", false, "Other",
                       [&] { ran.push_back("other"); });
    EXPECT_EQ(vm->ConfirmSecondText(), "Other");
    vm->ConfirmSecond();
    EXPECT_EQ(ran.back(), "other");
    EXPECT_FALSE(vm->IsConfirmVisible());
}

TEST_F(MainViewModelTest, TheWelcomeAndNextStepsTicksAreStoredAtOnce) {
    auto vm = Make();
    vm->SetShowWelcomeOnStartup(false);
    vm->SetShowNextStepsSetting(false);
    m_services.RunPosted();
    const AppSettings stored = AppSettings::Load();
    EXPECT_FALSE(stored.ShowWelcome);
    EXPECT_FALSE(stored.ShowNextSteps);
}

TEST_F(MainViewModelTest, PanelsAndScaleFollowTheirRules) {
    auto vm = Make();
    vm->SetShowWelcomeOnStartup(false);
    vm->OpenGuide();
    EXPECT_FALSE(vm->WelcomeVisible());
    EXPECT_TRUE(vm->GuideVisible());
    m_services.RunPosted();
    EXPECT_FALSE(AppSettings::Load().ShowWelcome);

    vm->ApplyAutoUiScale(1.5);
    EXPECT_EQ(vm->UiScale(), 1.5);
    m_services.RunPosted();
    EXPECT_EQ(AppSettings::Load().UiScale, 1.0) << "an automatic scale is not stored";
    vm->SetUiScale(1.25);
    vm->ApplyAutoUiScale(1.75);
    EXPECT_EQ(vm->UiScale(), 1.25);
    m_services.RunPosted();
    EXPECT_EQ(AppSettings::Load().UiScale, 1.25);
    EXPECT_TRUE(AppSettings::Load().UiScalePicked);

    vm->ToggleNightVision();
    vm->ToggleNightVision();
    m_services.RunPosted();
    EXPECT_FALSE(AppSettings::Load().NightVision);
    EXPECT_EQ(vm->Status(), "Night vision is off from the next start: restart Veldrin for the normal colors.");

    const auto features = vm->WelcomeFeatures();
    ASSERT_EQ(features.size(), 8);
    const auto card = features[1].value<WelcomeFeature>();
    EXPECT_EQ(card.Title, "GPU stacker");
    EXPECT_EQ(card.Details.size(), 4);
    QSignalSpy changed(vm.get(), &MainViewModel::WelcomeFeatureChanged);
    vm->ShowWelcomeFeatureCommand()->Run(features[1]);
    vm->ShowWelcomeFeatureCommand()->Run(features[1]);
    EXPECT_EQ(changed.count(), 1) << "the same card again changes nothing";
    EXPECT_TRUE(vm->HasWelcomeFeature());
}

TEST_F(MainViewModelTest, TrailPercentAndMaxFwhmTexts) {
    auto vm = Make();
    const double reading = vm->TrailPercentLimit();
    vm->SetTrailPercentLimit(reading + 0.3);
    EXPECT_DOUBLE_EQ(vm->TrailThreshold(), 0.15);
    vm->SetTrailPercentLimit(25);
    EXPECT_DOUBLE_EQ(vm->TrailThreshold(), 0.2195);
    EXPECT_EQ(vm->TrailPercentLimit(), 25);

    vm->SetMaxFwhm(3.2);
    vm->SetMaxFwhmInPixels(true);
    EXPECT_EQ(vm->MaxFwhmText(), "3.2 px");
    vm->SetMaxFwhm(2);
    vm->SetMaxFwhmInArcsec(true);
    EXPECT_EQ(vm->MaxFwhmText(), "2.0″");
}

TEST_F(MainViewModelTest, PickedFoldersAreAddedWithoutRepeatsAndSubfoldersTurnedOff) {
    auto vm = Make();
    vm->SetFolderPath("/night/a");
    vm->ApplyPickedFolders({"/night/a", "/night/b"});
    EXPECT_EQ(vm->FolderPath(), "/night/a; /night/b");
    EXPECT_FALSE(vm->ScanSubfolders());
    EXPECT_EQ(vm->Status(), "2 folders ready to scan. Subfolders turned off so only the ticked folders are scanned.");
}

TEST_F(MainViewModelTest, DestroyedWithQueuedJobsRunsNoneOfTheirContinuations) {
    auto vm = Make();
    EXPECT_GT(m_services.PendingJobs(), 0U);
    vm.reset(); // shutdown waits for the pool's jobs; their continuations stay queued
    EXPECT_EQ(m_services.PendingJobs(), 0U);
    m_services.RunPosted(); // and do nothing
}

TEST_F(MainViewModelTest, DestroyedWithRealServicesWhileWorkIsQueuedLeavesNothingToRun) {
    QtServices services;
    std::vector<fs::path> roots;
    for (int i = 0; i < 50; ++i) {
        roots.push_back(m_folders.Root() / ("night" + std::to_string(i)));
        fs::create_directories(roots.back() / "M31");
        std::ofstream(roots.back() / "M31" / "a.fits") << "x";
    }
    {
        MainViewModel vm(m_settings, ScanCache::TryOpen(), services.Services(), m_night, {});
        for (const auto& root : roots) {
            // Each listing runs on the pool and hands its result to a continuation that touches the picker.
            vm.FolderPicker()->SetRoot(QString::fromStdString(root.string()));
        }
        EXPECT_TRUE(vm.FolderPicker()->IsListing()) << "work is in flight when the view model goes";
    } // shutdown waits for the pool; the continuations it leaves queued must find the view model gone (the
      // sanitizer build reports any use of it)
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

} // namespace
} // namespace halvorn::app
