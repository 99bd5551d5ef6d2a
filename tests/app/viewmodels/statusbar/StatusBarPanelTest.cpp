/*
 * Checks the model behind the status line: its text, its error flag, the signals that announce
 * them and the brush colour that follows the flag. Each test builds its own panel over a
 * NightVision declared before it, so the panel is destroyed first. The last test follows texts out
 * of the panel into a crash report written to disk.
 */
#include "viewmodels/statusbar/StatusBarPanel.h"

#include "services/CrashReports.h"
#include "services/NightVision.h"
#include "support/UserFolders.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace halvorn::app {
namespace {

TEST(StatusBarPanel, AnnouncesOnlyWhatChanged) {
    const NightVision night(false);
    StatusBarPanel bar(night);
    EXPECT_EQ(bar.Status(), StatusBarPanel::FirstStatus);
    EXPECT_FALSE(bar.IsError());
    QSignalSpy text(&bar, &StatusBarPanel::StatusChanged);
    QSignalSpy error(&bar, &StatusBarPanel::IsErrorChanged);
    bar.SetStatus("Folder not found", true);
    // The same text and flag a second time must be silent, so both counts stay at 1.
    bar.SetStatus("Folder not found", true);
    EXPECT_EQ(text.count(), 1);
    EXPECT_EQ(error.count(), 1);
    // Report returns a callable that takes a text and a flag, like SetStatus. Both values change
    // here, so each count goes from 1 to 2.
    bar.Report()("Scanned 3 frames", false);
    EXPECT_EQ(bar.Status(), "Scanned 3 frames");
    EXPECT_FALSE(bar.IsError());
    EXPECT_EQ(text.count(), 2);
    EXPECT_EQ(error.count(), 2);
}

TEST(StatusBarPanel, ACountKeepsTheErrorFlag) {
    const NightVision night(false);
    StatusBarPanel bar(night);
    bar.SetStatus("The scan database cannot be written", true);
    // ShowCount takes no flag, so the text is replaced and the error set before it stays.
    bar.ShowCount("Scanning 12 / 40");
    EXPECT_EQ(bar.Status(), "Scanning 12 / 40");
    EXPECT_TRUE(bar.IsError());
}

// A text that no longer holds leaves the line only while the line still shows it: a later message stays.
TEST(StatusBarPanel, AWithdrawnTextLeavesOnlyWhileItIsShown) {
    const NightVision night(false);
    StatusBarPanel bar(night);
    bar.SetStatus("Editing M 94.", false);
    bar.Withdraw("Editing M 94.");
    EXPECT_EQ(bar.Status(), "");
    bar.SetStatus("Editing M 94.", false);
    bar.SetStatus("Saved m94.jpg (3000 × 2000).", false);
    // The withdrawn text has already been replaced, so the comparison with the shown text fails
    // and the newer message is left alone.
    bar.Withdraw("Editing M 94.");
    EXPECT_EQ(bar.Status(), "Saved m94.jpg (3000 × 2000).");
    bar.SetStatus("", false);
    bar.Withdraw("");
    EXPECT_EQ(bar.Status(), "");
}

TEST(StatusBarPanel, TheColourFollowsTheErrorFlagThroughNightVision) {
    struct Case {
        bool Night;
        bool IsError;
        QColor Shown;
    };
    // The night cases compute the expected colour with the same Map call, so they check that the
    // panel goes through NightVision, not which shade comes out.
    for (const Case& c : {Case{false, true, QColor(0xF8, 0x51, 0x49)}, Case{false, false, QColor(0xA9, 0xB4, 0xC0)},
                          Case{true, true, NightVision(true).Map(QColor(0xF8, 0x51, 0x49))},
                          Case{true, false, NightVision(true).Map(QColor(0xA9, 0xB4, 0xC0))}}) {
        const NightVision night(c.Night);
        StatusBarPanel bar(night);
        QSignalSpy changed(&bar, &StatusBarPanel::IsErrorChanged);
        bar.SetStatus("Something happened.", c.IsError);
        EXPECT_EQ(bar.StatusBrush().color(), c.Shown) << c.Night << c.IsError;
        // A new panel starts without the error flag, so setting it to false is no change and sends
        // no signal.
        EXPECT_EQ(changed.count(), c.IsError ? 1 : 0) << "a change of the flag notifies the brush";
    }
}

// A crash report lists what the status line said, but not the running counts that pass through it.
TEST(StatusBarPanel, ItsTextsButNotItsCountsReachTheCrashNotes) {
    // Declared first, so the folders are in place before anything is written and go away last,
    // after the stream on the report has closed.
    const testing::UserFolders folders;
    const NightVision night(false);
    StatusBarPanel bar(night);
    bar.SetStatus("Moving 4 rejected frames", false);
    // The count is the text on the line when the report is written, so the report must draw on
    // what was noted earlier, not on what is shown.
    bar.ShowCount("Scanning 7 / 9 of the night");
    const auto report =
        CrashReports::Write(std::make_exception_ptr(std::runtime_error("bad frame")), CrashReports::KeptRunning);
    ASSERT_TRUE(report.has_value());
    std::ifstream in(*report);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Moving 4 rejected frames"), std::string::npos) << text;
    EXPECT_EQ(text.find("Scanning 7 / 9 of the night"), std::string::npos) << text;
}

} // namespace
} // namespace halvorn::app
