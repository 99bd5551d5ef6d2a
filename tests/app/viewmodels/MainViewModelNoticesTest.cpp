#include "viewmodels/MainViewModel.h"

#include "ViewModelFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

FrameResult Light(const std::string& path, double arcsecPerPixel) {
    FrameResult result;
    result.Path = path;
    result.ImageType = "Light Frame";
    result.Measured = true;
    result.NStars = 60;
    result.MedianFwhm = 3;
    result.PixelScale = arcsecPerPixel;
    return result;
}

class MainViewModelNoticesTest : public ViewModelFixture {};

TEST_F(MainViewModelNoticesTest, ThirteenFolderPairsOfCopiesListTwelveAndCountTheRest) {
    std::vector<FileCopy> copies;
    for (int i = 0; i < 13; ++i) {
        const std::string folder = "/night/copy" + std::to_string(i);
        // The first pair has two copies, so it comes first; the others keep their order.
        for (int n = 0; n < (i == 5 ? 2 : 1); ++n) {
            copies.push_back({fs::path(folder) / ("f" + std::to_string(n) + ".fits"),
                              fs::path("/night/kept") / ("f" + std::to_string(n) + ".fits")});
        }
    }
    m_viewModel.UpdateCopiesNotice(copies, {"/night"});
    const QString notice = m_viewModel.CopiesNotice();
    EXPECT_TRUE(notice.startsWith("14 frames are on the disk twice: the same file, byte for byte, in two folders."));
    EXPECT_TRUE(notice.contains(":\n\n• 2 in copy5\n   are also in kept\n• 1 in copy0\n"));
    EXPECT_EQ(notice.count("• "), 12);
    EXPECT_TRUE(notice.endsWith("\n…and 1 more folders.\n\nNothing was moved or deleted."));
    EXPECT_EQ(m_viewModel.CopiesBrief(), "14 duplicate frames left out (13 folders)");
    EXPECT_TRUE(m_viewModel.HasCopies());
    m_viewModel.DismissCopiesNotice();
    EXPECT_FALSE(m_viewModel.HasCopies());
    m_viewModel.UpdateCopiesNotice({}, {"/night"});
    EXPECT_EQ(m_viewModel.CopiesNotice(), "");
}

TEST_F(MainViewModelNoticesTest, ScalesWithinTwoPercentAreOneSetupAndADismissalIsKept) {
    m_viewModel.InsertRow(Light("/n/a.fits", 2.50));
    m_viewModel.InsertRow(Light("/n/b.fits", 2.53));
    m_viewModel.InsertRow(Light("/n/c.fits", 2.56));
    m_viewModel.UpdateMixedRigNotice();
    EXPECT_EQ(m_viewModel.MixedRigBrief(), "2 image scales (2.50″/px, 2.56″/px) - compare FWHM within one");
    EXPECT_EQ(m_viewModel.MixedRigNotice(),
              "This folder mixes 2 optical setups: 2.50″/px, 2.56″/px. FWHM in pixels and star counts are not "
              "comparable between them. The quality checks compare each frame only with its own setup.");
    EXPECT_TRUE(m_viewModel.HasMixedRigs());
    m_viewModel.DismissRigNotice();
    EXPECT_EQ(m_settings.DismissedScales, "2.50″/px, 2.56″/px");
    m_viewModel.UpdateMixedRigNotice();
    EXPECT_FALSE(m_viewModel.HasMixedRigs());
    m_viewModel.InsertRow(Light("/n/d.fits", 1.0));
    m_viewModel.UpdateMixedRigNotice();
    EXPECT_TRUE(m_viewModel.HasMixedRigs());
}

TEST_F(MainViewModelNoticesTest, CheckGapsCountFramesWithoutAManualVerdict) {
    for (const char* path : {"/n/a.fits", "/n/b.fits", "/n/c.fits", "/n/d.fits"}) {
        FrameResult frame = Light(path, 1);
        frame.SessionUnchecked = true;
        m_viewModel.InsertRow(frame);
    }
    FrameResult dark = Light("/n/e.fits", 1);
    dark.NStars = 0;
    m_viewModel.InsertRow(dark);
    // SessionUnchecked comes from a session pass; these rows keep what they were given.
    m_viewModel.UpdateCheckGapNotice();
    EXPECT_EQ(m_viewModel.CheckGapNotice(),
              "4 frames not checked for clouds, bright sky or soft stars - their runs are under 5 frames;\n"
              "1 frame with no stars at all (UNKNOWN) - likely overcast.\nCheck them by eye and mark with P / X.");
    EXPECT_EQ(m_viewModel.CheckGapBrief(), "4 frames only partly checked · 1 with no stars");
}

TEST_F(MainViewModelNoticesTest, ProfilesAreSavedOnceByNameRefusedForBuiltInNamesAndDeletedToCustom) {
    auto& vm = m_viewModel;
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
    vm.SetProfileNameInput("night 1");
    vm.ConfirmSaveProfile();
    ASSERT_EQ(m_settings.Profiles.size(), 1U);
    EXPECT_EQ(m_settings.Profiles[0].MinAltitude, 35);
    EXPECT_TRUE(vm.CanDeleteProfile());

    vm.DeleteProfile();
    EXPECT_EQ(vm.Prompts()->ConfirmTitle(), "Delete the profile \"night 1\"?");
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
    EXPECT_FALSE(MainViewModel::InRejectedSubfolder("rejected", "/rejected", "/rejected/a.fits"));
    EXPECT_FALSE(MainViewModel::InRejectedSubfolder("", "/n", "/n/rejected/a.fits"));
}

} // namespace
} // namespace halvorn::app
