/*
 * Checks the texts and flags NoticesPanel builds for duplicate files, mixed image scales, partly
 * checked frames and the hint after a scan. The tests hand rows or copies to an update or offer
 * call, then read the long notice, the brief and the flags that show them. Dismissing hides a
 * notice, and the rig dismissal and the hint's switch-off are also written to the settings, where
 * later calls take them into account. Many texts are compared whole, so counts, plurals and
 * punctuation matter.
 */
#include "viewmodels/notices/NoticesPanel.h"

#include "../ManualServices.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "viewmodels/common/FrameRowLook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// A measured light frame with 60 stars, which gives the check gap notice nothing to report; a test
// then changes just the field it is about.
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

// The panel with the settings saver; the rows it reads are handed in as the frame list holds them.
class NoticesPanelTest : public ::testing::Test {
protected:
    // Takes the result by value and puts it in a shared object of its own, so changing the
    // caller's frame afterwards does not reach the row.
    void Add(FrameResult result) {
        m_rows.push_back(new FrameRow(std::make_shared<FrameResult>(std::move(result)), m_look, &m_panel));
    }

    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    NoticesPanel m_panel{m_saver};
    std::vector<FrameRow*> m_rows;
};

TEST_F(NoticesPanelTest, ThirteenFolderPairsOfCopiesListTwelveAndCountTheRest) {
    std::vector<FileCopy> copies;
    // Twelve folders with one copy and one with two make 14 copies in 13 folders.
    for (int i = 0; i < 13; ++i) {
        const std::string folder = "/night/copy" + std::to_string(i);
        // The first pair has two copies, so it comes first; the others keep their order.
        for (int n = 0; n < (i == 5 ? 2 : 1); ++n) {
            // The duplicate comes first and the kept file second; the notice lists the first
            // folder and says "also in" for the second.
            copies.push_back({fs::path(folder) / ("f" + std::to_string(n) + ".fits"),
                              fs::path("/night/kept") / ("f" + std::to_string(n) + ".fits")});
        }
    }
    // The folders given here shorten the names in the notice: /night/copy5 appears as copy5.
    m_panel.UpdateCopiesNotice(copies, {"/night"});
    const QString notice = m_panel.CopiesNotice();
    EXPECT_TRUE(notice.startsWith("14 frames are on the disk twice: the same file, byte for byte, in two folders."));
    // copy5 leads with its 2 frames although copy0 was added earlier, so the larger pair goes
    // first.
    EXPECT_TRUE(notice.contains(":\n\n• 2 in copy5\n   are also in kept\n• 1 in copy0\n"));
    EXPECT_EQ(notice.count("• "), 12);
    EXPECT_TRUE(notice.endsWith("\n…and 1 more folders.\n\nNothing was moved or deleted."));
    // The brief counts all 13 folders, whereas the long notice lists 12 and sums up the last one
    // as "1 more".
    EXPECT_EQ(m_panel.CopiesBrief(), "14 duplicate frames left out (13 folders)");
    EXPECT_TRUE(m_panel.HasCopies());
    EXPECT_TRUE(m_panel.HasNotices());
    m_panel.DismissCopiesNotice();
    EXPECT_FALSE(m_panel.HasCopies());
    EXPECT_FALSE(m_panel.HasNotices()) << "the last notice dismissed hides the strip";
    m_panel.UpdateCopiesNotice({}, {"/night"});
    EXPECT_EQ(m_panel.CopiesNotice(), "");
}

// Neighbouring scales differ by about 1.2 percent, but 2.50 and 2.56 by 2.4 percent. Joining
// neighbour to neighbour would make one setup of all three; the expected two show that a group
// does not stretch that way.
TEST_F(NoticesPanelTest, ScalesWithinTwoPercentAreOneSetupAndADismissalIsKept) {
    Add(Light("/n/a.fits", 2.50));
    Add(Light("/n/b.fits", 2.53));
    Add(Light("/n/c.fits", 2.56));
    m_panel.UpdateMixedRigNotice(m_rows);
    EXPECT_EQ(m_panel.MixedRigBrief(), "2 image scales (2.50″/px, 2.56″/px) - compare FWHM within one");
    EXPECT_EQ(m_panel.MixedRigNotice(),
              "This folder mixes 2 optical setups: 2.50″/px, 2.56″/px. FWHM in pixels and star counts are not "
              "comparable between them. The quality checks compare each frame only with its own setup.");
    EXPECT_TRUE(m_panel.HasMixedRigs());
    m_panel.DismissRigNotice();
    // The dismissal is stored as the list of scales, so it holds for this mixture and not for
    // mixed scales in general.
    EXPECT_EQ(m_settings.DismissedScales, "2.50″/px, 2.56″/px");
    m_panel.UpdateMixedRigNotice(m_rows);
    EXPECT_FALSE(m_panel.HasMixedRigs());
    // A third scale changes the list, which no longer equals the dismissed one, and the notice
    // returns.
    Add(Light("/n/d.fits", 1.0));
    m_panel.UpdateMixedRigNotice(m_rows);
    EXPECT_TRUE(m_panel.HasMixedRigs());
}

TEST_F(NoticesPanelTest, CheckGapsCountFramesWithoutAManualVerdict) {
    for (const char* path : {"/n/a.fits", "/n/b.fits", "/n/c.fits", "/n/d.fits"}) {
        FrameResult frame = Light(path, 1);
        // Set by hand on four frames. The frame without stars added below is not flagged, so the
        // two counts stay apart: 4 partly checked and 1 with no stars.
        frame.SessionUnchecked = true;
        Add(frame);
    }
    FrameResult dark = Light("/n/e.fits", 1);
    dark.NStars = 0;
    Add(dark);
    m_panel.UpdateCheckGapNotice(m_rows);
    EXPECT_EQ(m_panel.CheckGapNotice(),
              "4 frames not checked for clouds, bright sky or soft stars - their runs are under 5 frames;\n"
              "1 frame with no stars at all (UNKNOWN) - likely overcast.\nCheck them by eye and mark with P / X.");
    EXPECT_EQ(m_panel.CheckGapBrief(), "4 frames only partly checked · 1 with no stars");
}

TEST_F(NoticesPanelTest, TheHintIsOfferedAfterMeasuredFramesAndItsButtonAsksForTheView) {
    Add(Light("/n/a.fits", 1));
    std::vector<QString> asked;
    // The connection lasts as long as the panel, which outlives this local vector, so nothing may
    // raise ViewAsked after the test body ends.
    QObject::connect(&m_panel, &NoticesPanel::ViewAsked, [&](const QString& view) { asked.push_back(view); });
    m_panel.OfferNextSteps({}, 0, 0);
    EXPECT_FALSE(m_panel.NextStepsVisible()) << "nothing measured, nothing offered";
    m_panel.OfferNextSteps(m_rows, 1, 0);
    EXPECT_TRUE(m_panel.NextStepsVisible());
    EXPECT_TRUE(m_panel.ViewsPulse());
    EXPECT_EQ(m_panel.NextStepsText(), "Scan finished: 1 good, 0 rejected.");
    // The command's argument comes back unchanged as the view asked for, and running it also takes
    // the hint down.
    EXPECT_TRUE(m_panel.OpenNextStepCommand()->Run(QString("grid")));
    EXPECT_FALSE(m_panel.NextStepsVisible());
    EXPECT_EQ(asked, std::vector<QString>{"grid"});
    m_panel.HideNextStepsForGood();
    EXPECT_FALSE(m_settings.ShowNextSteps);
    // The same call showed the hint earlier; now the cleared setting holds it back.
    m_panel.OfferNextSteps(m_rows, 1, 0);
    EXPECT_FALSE(m_panel.NextStepsVisible()) << "switched off for good";
    EXPECT_FALSE(m_panel.HasNotices()) << "no notice and no star database prompt: the strip stays hidden";
}

} // namespace
} // namespace halvorn::app
