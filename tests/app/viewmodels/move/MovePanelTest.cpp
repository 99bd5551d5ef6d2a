/*
 * Checks how MovePanel turns a layout, a setting and a frame path into a destination, and how its
 * card opens, cancels and confirms a move. The table feeds MoveTarget directly, while the card
 * tests go through OpenMove and then the commands or ConfirmMove. Posted work runs when a test
 * asks for it, so a move can be observed between its start and its end. The last test moves a real
 * file inside a temporary folder; the other paths are made up.
 */
#include "viewmodels/move/MovePanel.h"

#include "../ManualServices.h"
#include "settings/AppSettings.h"
#include "support/TempDir.h"
#include "viewmodels/common/PanelState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// Setting is the subfolder name for the "subfolder" layout and the destination folder for the
// other two. Error is compared just for refused cases; for the rest it stays empty and unread.
struct TargetCase {
    const char* Name;
    const char* Layout; // "subfolder", "tree" or "flat"
    const char* Setting;
    const char* Frame;
    std::vector<std::string> Roots;
    const char* Target; // empty: refused
    const char* Error;
};

// The panel alone: no scan database, no scanned folders, no scan running.
class MovePanelTarget : public ::testing::TestWithParam<TargetCase> {
protected:
    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    AsyncRunner m_runner{m_services.Services()};
    PanelState m_state;
    MovePanel m_panel{m_saver, m_runner, [](const QString&, bool) {}, nullptr,
                      m_state, MovePanel::Scan{.Folders = [] { return std::vector<fs::path>{}; }}};
};

TEST_P(MovePanelTarget, FollowsTheLayout) {
    const auto& test = GetParam();
    // Copied into a string because comparing two const char pointers with == would compare
    // addresses and not text.
    const std::string layout = test.Layout;
    if (layout == "subfolder") {
        m_panel.SetMoveSubfolder(test.Setting);
    } else {
        m_panel.SetMoveRoot(test.Setting);
        // Whatever is neither "subfolder" nor "tree" runs as flat, so a typing error in a table
        // row picks the flat layout silently.
        layout == "tree" ? m_panel.SetMoveToTree(true) : m_panel.SetMoveToFlat(true);
    }
    const std::vector<fs::path> roots(test.Roots.begin(), test.Roots.end());
    const auto target = m_panel.MoveTarget(test.Frame, roots);
    if (std::string(test.Target).empty()) {
        EXPECT_FALSE(target.Target.has_value());
        EXPECT_EQ(target.Error, test.Error);
    } else {
        // Must be an ASSERT: the next line dereferences the optional, which may not happen when it
        // is empty. The panel's error is printed as the reason.
        ASSERT_TRUE(target.Target.has_value()) << target.Error.toStdString();
        EXPECT_EQ(target.Target->string(), test.Target);
    }
}

// Both texts are compared word for word with the panel's error, so a change of wording there has
// to be repeated here.
constexpr const char* PlainName = "Give the subfolder a plain name, e.g. rejected.";
constexpr const char* NoRoot = "Choose the destination folder.";

// The tree layout keeps the part of the path below the longest matching root. For
// /astro/M31/N1/a.fits both /astro and /astro/M31 match, and the longer leaves N1/a.fits, giving
// /out/N1/a.fits. /Astro does not match /astro, so with no root just the file name is kept:
// /out/a.fits. Blanks around a subfolder name are trimmed, and a name of nothing but blanks is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MovePanelTarget,
    ::testing::Values(
        TargetCase{"Subfolder", "subfolder", " rejected ", "/d/N1/a.fits", {}, "/d/N1/rejected/a.fits", ""},
        TargetCase{"ParentRefused", "subfolder", "..", "/d/N1/a.fits", {}, "", PlainName},
        TargetCase{"SlashRefused", "subfolder", "a/b", "/d/N1/a.fits", {}, "", PlainName},
        TargetCase{"BlanksRefused", "subfolder", "   ", "/d/N1/a.fits", {}, "", PlainName},
        TargetCase{
            "TreeKeepsTheFolders", "tree", "/out", "/astro/M31/Ha/f1.fits", {"/astro"}, "/out/M31/Ha/f1.fits", ""},
        TargetCase{"TreeRootItself", "tree", "/out", "/astro/f1.fits", {"/astro/"}, "/out/f1.fits", ""},
        TargetCase{
            "LongestRootWins", "tree", "/out", "/astro/M31/N1/a.fits", {"/astro", "/astro/M31"}, "/out/N1/a.fits", ""},
        TargetCase{"CaseCounts", "tree", "/out", "/Astro/M31/a.fits", {"/astro"}, "/out/a.fits", ""},
        TargetCase{"Flat", "flat", "/out", "/astro/M31/a.fits", {"/astro"}, "/out/a.fits", ""},
        TargetCase{"RelativeRootRefused", "flat", "out", "/astro/a.fits", {}, "", NoRoot},
        TargetCase{"EmptyRootRefused", "tree", "  ", "/astro/a.fits", {}, "", NoRoot}),
    [](const auto& info) { return std::string(info.param.Name); });

// Folders are compared by whole names, not by characters: /a/bc and /a/b share the text "/a/b" but
// meet at /a. One of the given folders may itself be the answer, and relative paths with nothing
// in common give an empty path.
TEST(MovePanelCommonFolder, ClimbsUntilEveryFolderIsUnderIt) {
    EXPECT_EQ(MovePanel::CommonFolder({"/a/b/c", "/a/b/d/e", "/a/b"}), fs::path("/a/b"));
    EXPECT_EQ(MovePanel::CommonFolder({"/a/bc", "/a/b"}), fs::path("/a"));
    EXPECT_EQ(MovePanel::CommonFolder({"/x", "/y"}), fs::path("/"));
    EXPECT_EQ(MovePanel::CommonFolder({"x", "y"}), fs::path());
}

// The card's commands act only while it is open; a folder browsed for becomes the destination and leaves the
// subfolder way for the one that keeps the folder structure.
class MovePanelCard : public MovePanelTarget {};

// The fixture derives from a parameterised one, but TEST_F supplies no parameter, so GetParam must
// not be called in these tests.
TEST_F(MovePanelCard, TheCommandsActOnlyWhileTheCardIsOpen) {
    EXPECT_FALSE(m_panel.CancelMoveCommand()->CanRun());
    EXPECT_FALSE(m_panel.ConfirmMoveCommand()->CanRun());
    m_panel.OpenMove({"/d/N1/a.fits"}, "rejected");
    ASSERT_TRUE(m_panel.IsMoveVisible());
    // The card is visible straight after OpenMove; the commands are asked once the posted work has
    // run.
    m_services.RunPosted();
    EXPECT_TRUE(m_panel.CancelMoveCommand()->CanRun());
    EXPECT_TRUE(m_panel.ConfirmMoveCommand()->CanRun());
    EXPECT_TRUE(m_panel.CancelMoveCommand()->Run());
    EXPECT_FALSE(m_panel.IsMoveVisible());
    m_services.RunPosted();
    // Run reports false on a closed card, where the cancel above reported true.
    EXPECT_FALSE(m_panel.ConfirmMoveCommand()->Run());
}

TEST_F(MovePanelCard, ABrowsedFolderBecomesTheDestination) {
    m_panel.OpenMove({"/d/N1/a.fits"}, "rejected");
    // The subfolder layout has to be the starting point, or the switch to the tree layout below
    // would prove nothing.
    ASSERT_TRUE(m_panel.MoveToSubfolder());
    m_panel.TakeBrowsedRoot("/out");
    EXPECT_EQ(m_panel.MoveRoot(), "/out");
    EXPECT_TRUE(m_panel.MoveToTree());
    m_panel.SetMoveToFlat(true);
    m_panel.TakeBrowsedRoot("/elsewhere");
    EXPECT_TRUE(m_panel.MoveToFlat()) << "a way that takes a destination stays";
    m_panel.TakeBrowsedRoot("");
    EXPECT_EQ(m_panel.MoveRoot(), "/elsewhere") << "a dialog closed without a folder changes nothing";
}

// A move waits for the scan the shared state says runs, and says there that frames are moving until it ends.
TEST_F(MovePanelCard, AMoveWaitsForTheScanAndSaysItRunsUntilItEnds) {
    const testing::TempDir folder;
    const fs::path frame = folder / "N1" / "a.fits";
    fs::create_directories(frame.parent_path());
    // The unnamed stream is closed at the end of this statement, so the file is complete before it
    // is moved.
    std::ofstream(frame) << "frame";
    m_panel.OpenMove({frame.string()}, "rejected");
    m_services.RunPosted();
    m_state.SetScanRunning(true, false);
    // The refusal leaves the card open with its plan, which is why the second ConfirmMove works
    // without another OpenMove.
    m_panel.ConfirmMove();
    EXPECT_EQ(m_panel.MoveError(), "Wait for the scan to finish before moving frames.");
    EXPECT_FALSE(m_state.FramesMoving());
    m_state.SetScanRunning(false, false);
    // Created after the refused attempt, so the count of 2 is one change at the start of the move
    // and one at its end.
    QSignalSpy moving(&m_state, &PanelState::FramesMovingChanged);
    m_panel.ConfirmMove();
    // Nothing has been settled yet, so the move is seen while it is still under way.
    EXPECT_TRUE(m_state.FramesMoving());
    EXPECT_TRUE(m_panel.IsMoving());
    m_services.Settle();
    EXPECT_FALSE(m_state.FramesMoving());
    EXPECT_EQ(moving.count(), 2);
    EXPECT_TRUE(fs::exists(folder / "N1" / "rejected" / "a.fits")) << m_panel.MoveError().toStdString();
}

} // namespace
} // namespace halvorn::app
