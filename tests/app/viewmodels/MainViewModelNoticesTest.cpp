/*
 * Checks the messages and refusals around screening profiles, the kinds of problem to reject for,
 * and the test for files in the rejected subfolder. The first two go through the setters and then
 * compare the status line with m_settings, which has to agree with what is shown; the last calls a
 * static function and needs no fixture.
 */
#include "viewmodels/MainViewModel.h"

#include "ViewModelFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace halvorn::app {
namespace {

class MainViewModelNoticesTest : public ViewModelFixture {};

TEST_F(MainViewModelNoticesTest, ProfilesAreSavedOnceByNameRefusedForBuiltInNamesAndDeletedToCustom) {
    auto& vm = m_viewModel;
    // Changing a threshold by hand turns the profile into "Custom".
    vm.SetMinAltitude(33);
    EXPECT_EQ(vm.ProfileName(), "Custom");
    vm.SaveProfile();
    vm.SetProfileNameInput("balanced (default)");
    vm.ConfirmSaveProfile();
    EXPECT_TRUE(vm.IsProfileNameVisible());
    EXPECT_EQ(vm.ProfileNameError(), "\"balanced (default)\" is a built-in profile - choose another name.");
    vm.SetProfileNameInput("  ");
    vm.ConfirmSaveProfile();
    EXPECT_EQ(vm.ProfileNameError(), "Give the profile a name.");
    vm.SetProfileNameInput("Night 1");
    vm.ConfirmSaveProfile();
    EXPECT_FALSE(vm.IsProfileNameVisible());
    EXPECT_EQ(vm.ProfileName(), "Night 1");
    EXPECT_EQ(vm.Status(), "Saved screening profile \"Night 1\".");
    vm.SetMinAltitude(35);
    vm.SaveProfile();
    // Names are compared without regard to case, so "night 1" replaces "Night 1": one profile
    // remains, with the altitude 35 and the new spelling.
    vm.SetProfileNameInput("night 1");
    vm.ConfirmSaveProfile();
    ASSERT_EQ(m_settings.Profiles.size(), 1U);
    EXPECT_EQ(m_settings.Profiles[0].MinAltitude, 35);
    EXPECT_TRUE(vm.CanDeleteProfile());

    vm.DeleteProfile();
    EXPECT_EQ(vm.Prompts()->ConfirmTitle(), "Delete the profile \"night 1\"?");
    // The deletion waits for this answer. The threshold of 35 stays in force afterwards, merely
    // without a profile name.
    vm.Prompts()->Confirm();
    EXPECT_TRUE(m_settings.Profiles.empty());
    EXPECT_EQ(vm.ProfileName(), "Custom");
    EXPECT_EQ(vm.MinAltitude(), 35);
    EXPECT_EQ(vm.Status(), "Deleted screening profile \"night 1\".");
}

TEST_F(MainViewModelNoticesTest, TheLastKindOfProblemStaysTicked) {
    auto& vm = m_viewModel;
    vm.SetRejectClouds(false);
    vm.SetRejectBrightSky(false);
    vm.SetRejectRoundness(false);
    // The kinds are bits of one number; with three of them off, the value 2 is the soft bit alone.
    // Clearing it too is refused, and the setting keeps its 2.
    EXPECT_EQ(vm.RejectFor(), 2);
    vm.SetRejectSoft(false);
    EXPECT_TRUE(vm.RejectSoft());
    EXPECT_TRUE(vm.IsError());
    EXPECT_EQ(vm.Status(), "At least one kind of problem has to stay ticked.");
    EXPECT_EQ(static_cast<int>(m_settings.RejectFor), 2);
}

TEST(MainViewModelRejectedSubfolder, OnlyFoldersBelowTheRootCount) {
    EXPECT_TRUE(MainViewModel::InRejectedSubfolder("rejected", "/n", "/n/Rejected/a.fits"));
    EXPECT_TRUE(MainViewModel::InRejectedSubfolder("rejected", "/n", "/n/M31/rejected/a.fits"));
    // The root itself is called "rejected" here, but just the folders between root and file count.
    // Case is ignored, and an empty subfolder name matches nothing.
    EXPECT_FALSE(MainViewModel::InRejectedSubfolder("rejected", "/rejected", "/rejected/a.fits"));
    EXPECT_FALSE(MainViewModel::InRejectedSubfolder("", "/n", "/n/rejected/a.fits"));
}

} // namespace
} // namespace halvorn::app
