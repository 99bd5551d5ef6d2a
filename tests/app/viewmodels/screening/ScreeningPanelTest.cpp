/*
 * Drives the screening panel through its public setters and checks thresholds, named profiles,
 * reject switches and the signal that asks for a new grading. Each test starts with a fresh panel
 * over default settings, makes a change, then reads the panel, the settings or the last status
 * line. A deletion takes two steps: the panel hands the fixture a function, and the profile goes
 * when the test calls it.
 */
#include "viewmodels/screening/ScreeningPanel.h"

#include "../ManualServices.h"
#include "settings/AppSettings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace halvorn::app {
namespace {

// The panel with the settings saver, a status line of its own and a confirmation prompt that keeps the action.
class ScreeningPanelTest : public ::testing::Test {
protected:
    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    QString m_status;
    bool m_isError = false;
    QString m_confirmTitle;
    std::function<void()> m_confirmed;
    // Declared last because it is built from the saver and its callbacks write to the members
    // above. Members are destroyed in reverse order, so the panel goes before everything it refers
    // to.
    ScreeningPanel m_panel{m_saver,
                           [this](const QString& text, bool isError) {
                               m_status = text;
                               m_isError = isError;
                           },
                           [this](const QString& title, const QString&, std::function<void()> action) {
                               m_confirmTitle = title;
                               m_confirmed = std::move(action);
                           }};
};

TEST_F(ScreeningPanelTest, TrailPercentAndMaxFwhmTexts) {
    const double reading = m_panel.TrailPercentLimit();
    // A nudge of 0.3 from the percentage that is already shown must leave the threshold at exactly
    // 0.15.
    m_panel.SetTrailPercentLimit(reading + 0.3);
    EXPECT_DOUBLE_EQ(m_panel.TrailThreshold(), 0.15);
    // The percentage is not the threshold times 100: 25 is kept as 0.2195, which must read back as
    // exactly 25.
    m_panel.SetTrailPercentLimit(25);
    EXPECT_DOUBLE_EQ(m_panel.TrailThreshold(), 0.2195);
    EXPECT_EQ(m_panel.TrailPercentLimit(), 25);

    m_panel.SetMaxFwhm(3.2);
    m_panel.SetMaxFwhmInPixels(true);
    EXPECT_EQ(m_panel.MaxFwhmText(), "3.2 px");
    m_panel.SetMaxFwhm(2);
    m_panel.SetMaxFwhmInArcsec(true);
    EXPECT_EQ(m_panel.MaxFwhmText(), "2.0″");
}

TEST_F(ScreeningPanelTest, ProfilesAreSavedOnceByNameRefusedForBuiltInNamesAndDeletedToCustom) {
    // Moving a threshold turns the profile name into Custom. SaveProfile then only opens the name
    // prompt; ConfirmSaveProfile checks the name and stores the profile.
    m_panel.SetMinAltitude(33);
    EXPECT_EQ(m_panel.ProfileName(), "Custom");
    m_panel.SaveProfile();
    m_panel.SetProfileNameInput("balanced (default)");
    m_panel.ConfirmSaveProfile();
    EXPECT_TRUE(m_panel.IsProfileNameVisible());
    EXPECT_EQ(m_panel.ProfileNameError(), "\"balanced (default)\" is a built-in profile - choose another name.");
    // A refusal leaves the prompt open, so the next name is tried without another SaveProfile.
    // Blanks alone count as no name.
    m_panel.SetProfileNameInput("  ");
    m_panel.ConfirmSaveProfile();
    EXPECT_EQ(m_panel.ProfileNameError(), "Give the profile a name.");
    m_panel.SetProfileNameInput("Night 1");
    m_panel.ConfirmSaveProfile();
    EXPECT_FALSE(m_panel.IsProfileNameVisible());
    EXPECT_EQ(m_panel.ProfileName(), "Night 1");
    EXPECT_EQ(m_status, "Saved screening profile \"Night 1\".");
    // Names match without regard to case: "night 1" replaces "Night 1" instead of adding a second
    // profile, so one is left, with 35 in place of 33 and the newer spelling.
    m_panel.SetMinAltitude(35);
    m_panel.SaveProfile();
    m_panel.SetProfileNameInput("night 1");
    m_panel.ConfirmSaveProfile();
    ASSERT_EQ(m_settings.Profiles.size(), 1U);
    EXPECT_EQ(m_settings.Profiles[0].MinAltitude, 35);
    EXPECT_TRUE(m_panel.CanDeleteProfile());

    m_panel.DeleteProfile();
    EXPECT_EQ(m_confirmTitle, "Delete the profile \"night 1\"?");
    ASSERT_TRUE(m_confirmed);
    // Takes the action out of the member before running it, so the same confirmation cannot be run
    // twice.
    std::exchange(m_confirmed, nullptr)();
    EXPECT_TRUE(m_settings.Profiles.empty());
    EXPECT_EQ(m_panel.ProfileName(), "Custom");
    // Deleting removes the stored profile but not the thresholds in force: 35 stays, now as
    // Custom.
    EXPECT_EQ(m_panel.MinAltitude(), 35);
    EXPECT_EQ(m_status, "Deleted screening profile \"night 1\".");
}

TEST_F(ScreeningPanelTest, TheLastKindOfProblemStaysTicked) {
    m_panel.SetRejectClouds(false);
    m_panel.SetRejectBrightSky(false);
    m_panel.SetRejectRoundness(false);
    EXPECT_EQ(m_panel.RejectFor(), 2);
    // RejectFor holds one bit per kind, and only the 2 of the soft kind is left. Clearing it would
    // leave 0, so the setter reports an error and changes nothing.
    m_panel.SetRejectSoft(false);
    EXPECT_TRUE(m_panel.RejectSoft());
    EXPECT_TRUE(m_isError);
    EXPECT_EQ(m_status, "At least one kind of problem has to stay ticked.");
    EXPECT_EQ(static_cast<int>(m_settings.RejectFor), 2);
}

TEST_F(ScreeningPanelTest, ChangesThatGradeDifferentlyAskForANewGradingAndADragAsksOnce) {
    QSignalSpy asked(&m_panel, &ScreeningPanel::RegradeAsked);
    m_panel.SetHaloRatio(1.5);
    ASSERT_EQ(asked.count(), 1);
    // takeFirst also empties the spy, so the counts below start from 0 again.
    EXPECT_TRUE(asked.takeFirst().at(0).toBool()) << "a threshold moved: the marks are drawn again";
    EXPECT_EQ(m_panel.ProfileName(), "Custom");
    // Ten altitudes, 21 to 30, go in during the drag without a signal; the end of the drag sends
    // the single one.
    m_panel.BeginThresholdDrag();
    for (int step = 0; step < 10; ++step) {
        m_panel.SetMinAltitude(21 + step);
    }
    EXPECT_EQ(asked.count(), 0);
    m_panel.EndThresholdDrag();
    EXPECT_EQ(asked.count(), 1);
    asked.clear();
    m_panel.SetProfileNameInput("x"); // the name prompt grades nothing
    m_panel.SelectProfile("Perfect");
    ASSERT_EQ(asked.count(), 1);
    // Choosing a profile also asks for a grading, but with false as the argument, unlike a moved
    // threshold.
    EXPECT_FALSE(asked.takeFirst().at(0).toBool());
    EXPECT_EQ(m_settings.ProfileName, "Perfect");
    m_panel.SetRejectSoft(false);
    EXPECT_EQ(asked.count(), 1);
    EXPECT_THROW(m_panel.SelectProfile("Nowhere"), std::invalid_argument);
}

TEST_F(ScreeningPanelTest, AStoredProfileThatIsGoneStartsAsBalancedAndStoredKindsOfProblemCount) {
    m_settings.ProfileName = "Removed long ago";
    // 18 carries one known bit, 2, and one unknown, 16; the panel must drop the 16 and keep the 2.
    m_settings.RejectFor = static_cast<IssueClass>(16 + 2);
    // A second panel is needed because the fixture's own was built before these settings were
    // changed. Its callbacks are empty functions, so construction must not call them.
    const ScreeningPanel panel(m_saver, {}, {});
    EXPECT_EQ(panel.ProfileName(), "Balanced");
    EXPECT_DOUBLE_EQ(panel.TrailThreshold(), 0.15);
    EXPECT_EQ(panel.RejectFor(), 2) << "only the four kinds count";
    EXPECT_EQ(m_settings.ProfileName, "Removed long ago") << "nothing is saved";
}

} // namespace
} // namespace halvorn::app
