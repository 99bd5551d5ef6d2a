/*
 * Tests the panel that puts the crash notice, the confirm question, the welcome panel with its
 * guide and feature cards, and the night vision switch before the user. The fixture builds it over
 * services driven by hand, so a changed setting reaches the disk when a test runs the posted work;
 * loading the settings afresh then shows what was stored. Status messages come back through a
 * callback into fixture fields. A test sets the stored state first, makes the panel, and then acts
 * on it, because the panel takes over that state while it is being made.
 */
#include "viewmodels/prompts/PromptsPanel.h"

#include "../ManualServices.h"
#include "settings/AppSettings.h"
#include "services/CrashReports.h"
#include "services/NightVision.h"
#include "sync/ClientIdentity.h"
#include "support/UserFolders.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// The panel with the settings saver and a status line of its own, its crash reports started as the program's
// start starts them.
class PromptsPanelTest : public ::testing::Test {
protected:
    // Stands for one program start: a second call within a test shows what the next start would
    // find. The callback holds the fixture, so the panel must not outlive it.
    std::unique_ptr<PromptsPanel> Make() {
        auto panel = std::make_unique<PromptsPanel>(m_saver, m_night, [this](const QString& text, bool isError) {
            m_status = text;
            m_isError = isError;
        });
        panel->StartCrashReports();
        return panel;
    }

    // First among the members, so it is there before the settings and services are made and goes
    // after them.
    testing::UserFolders m_folders;
    testing::ManualServices m_services;
    AppSettings m_settings;
    // Refers to the settings above rather than holding its own: a test may change m_settings up to
    // the moment Make() runs and the panel will see it. It must stay below both members it is
    // built from.
    SettingsSaver m_saver{m_settings, m_services};
    NightVision m_night{false};
    QString m_status;
    bool m_isError = false;
};

TEST_F(PromptsPanelTest, APendingCrashReportIsOfferedOnceAndAMarkerWithoutReportShowsNothing) {
    const auto report = CrashReports::Write(nullptr, CrashReports::AppClosed);
    ASSERT_TRUE(report);
    // Writing a report is not enough to have it offered. The marker set here is what the next
    // panel looks for.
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

    // Marked again, but with its report deleted: the panel has nothing to show, and it still
    // removes the marker, so the dead entry does not come back at later starts.
    CrashReports::MarkPending(*report);
    fs::remove(*report);
    EXPECT_FALSE(Make()->CrashVisible());
    EXPECT_FALSE(fs::exists(m_folders.Reports() / "pending"));
}

TEST_F(PromptsPanelTest, ConfirmForgetsItsActionsBeforeRunningOne) {
    auto vm = Make();
    std::vector<std::string> ran;
    vm->RequestConfirm("Delete?", "Gone for good.", [&] {
        // This action opens a prompt while Confirm() is still running it. If Confirm() cleared its
        // stored action after the call instead of before, it would wipe out "Again?" and hide the
        // new prompt.
        ran.push_back("first");
        vm->RequestConfirm("Again?", "", [&] { ran.push_back("second"); });
    });
    EXPECT_TRUE(vm->IsConfirmVisible());
    EXPECT_FALSE(vm->HasConfirmSecond());
    vm->Confirm();
    EXPECT_TRUE(vm->IsConfirmVisible()) << "the action opened a new prompt";
    EXPECT_EQ(vm->ConfirmTitle(), "Again?");
    // Cancelling drops the stored action as well as hiding the prompt, which is why "second" is
    // missing from the list below.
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

// A question shows in one window: the one that said it asks, for that question alone; else the main window.
TEST_F(PromptsPanelTest, AQuestionShowsInTheWindowThatAskedItOnly) {
    auto vm = Make();
    vm->AskNextIn("settings");
    vm->RequestConfirm("Forget all stored scans?", "", [] {});
    EXPECT_EQ(vm->ConfirmWindow(), "settings");
    EXPECT_FALSE(vm->IsConfirmInMainWindow()) << "the main window's keys stay its own";
    vm->CancelConfirm();
    vm->RequestConfirm("Delete the profile \"Mine\"?", "", [] {});
    EXPECT_EQ(vm->ConfirmWindow(), "main");
    EXPECT_TRUE(vm->IsConfirmInMainWindow());
    vm->CancelConfirm();
    EXPECT_FALSE(vm->IsConfirmInMainWindow());
}

TEST_F(PromptsPanelTest, TheWelcomeGuideNightVisionAndFeatureCardsFollowTheirRules) {
    auto vm = Make();
    EXPECT_TRUE(vm->WelcomeVisible()) << "a first start shows the welcome panel";
    vm->SetShowWelcomeOnStartup(false);
    vm->OpenGuide();
    EXPECT_FALSE(vm->WelcomeVisible());
    EXPECT_TRUE(vm->GuideVisible());
    // The save is posted, not done inside the setter. Without this call the settings loaded next
    // would still hold the old value.
    m_services.RunPosted();
    EXPECT_FALSE(AppSettings::Load().ShowWelcome);

    // Night vision starts off in the fixture, so the first call turns it on and the second off
    // again. The status checked is that of the second call.
    vm->ToggleNightVision();
    vm->ToggleNightVision();
    m_services.RunPosted();
    EXPECT_FALSE(AppSettings::Load().NightVision);
    EXPECT_EQ(m_status, "Night vision is off from the next start: restart Veldrin for the normal colors.");
    EXPECT_FALSE(m_isError);

    const auto features = vm->WelcomeFeatures();
    // An assertion that ends the test, because the next line reads index 1.
    ASSERT_EQ(features.size(), 8);
    // A QVariant holding another type would give a default-made card here, so the title check also
    // proves the type.
    const auto card = features[1].value<WelcomeFeature>();
    EXPECT_EQ(card.Title, "GPU stacker");
    EXPECT_EQ(card.Details.size(), 4);
    QSignalSpy changed(vm.get(), &PromptsPanel::WelcomeFeatureChanged);
    vm->ShowWelcomeFeatureCommand()->Run(features[1]);
    vm->ShowWelcomeFeatureCommand()->Run(features[1]);
    EXPECT_EQ(changed.count(), 1) << "the same card again changes nothing";
    EXPECT_TRUE(vm->HasWelcomeFeature());
}

TEST_F(PromptsPanelTest, AStoredWelcomeChoiceIsTakenAtStart) {
    // Must come before Make(): the choice is taken over when the panel is made.
    m_settings.ShowWelcome = false;
    auto vm = Make();
    EXPECT_FALSE(vm->WelcomeVisible());
    EXPECT_FALSE(vm->ShowWelcomeOnStartup());
    // The version About shows is the one the services are told, without build metadata.
    EXPECT_EQ(vm->AboutVersion().toStdString(), "Version " + ClientIdentity::Version());
}

} // namespace
} // namespace halvorn::app
