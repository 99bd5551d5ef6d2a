/*
 * Drives the folder picker through listing, filtering, ticking, selecting and accepting, over a
 * small tree of files made anew for each test. SetRoot, Open and List only start a listing; its
 * rows appear once Settle has run the background job and the posted result. Ticks and selection
 * are separate states: ticks decide what Accept hands over and survive filtering, while selection
 * follows clicks and arrow keys and loses the rows a filter hides.
 */
#include "viewmodels/common/FolderPickerViewModel.h"

#include "ManualServices.h"
#include "support/Process.h"
#include "support/UserFolders.h"
#include "viewmodels/common/SettingsSaver.h"
#include "workflow/FrameFiles.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

class FolderPickerTest : public ::testing::Test {
protected:
    FolderPickerTest() {
        const fs::path root = Root();
        // Four folders count: the root, A/L, a/R and b/Ha. The hidden files, notes.txt and
        // master_dark.fits are there to be passed over, so b/Ha has two frames and b itself has
        // none. A and a are distinct folders, which needs a case-sensitive file system.
        for (const char* file : {"a.fits", "b/Ha/x.fits", "b/Ha/y.fits", "A/L/z.fit", "a/R/r.xisf", ".hidden/h.fits",
                                 "b/Ha/notes.txt", "b/Ha/master_dark.fits", "b/.h.fits"}) {
            fs::create_directories((root / file).parent_path());
            std::ofstream(root / file) << "x";
        }
        // The link leads back to the root, so a listing that followed it would find the same
        // folders again below b/loop.
        fs::create_directory_symlink(root, root / "b" / "loop");
    }

    fs::path Root() const { return m_folders.Root() / "night"; }

    std::vector<std::string> Shown() const {
        std::vector<std::string> rows;
        for (const auto* row : m_picker.Folders()->Items()) {
            rows.push_back(row->RelativePath().toStdString() + " " + row->FrameLabel().toStdString());
        }
        return rows;
    }

    // Members are built in this order and destroyed in reverse. The temporary user folders come
    // first so that they exist before the settings and outlast everything that uses them; the
    // picker comes last because it refers to the members above it.
    testing::UserFolders m_folders;
    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    AsyncRunner m_runner{m_services.Services()};
    FrameFiles m_frameFiles{false};
    std::vector<QStringList> m_accepted;
    // Mutable so that the const helper Shown can use the picker as a non-const object.
    mutable FolderPickerViewModel m_picker{m_saver, m_runner, m_frameFiles,
                                           [this](const QStringList& folders) { m_accepted.push_back(folders); }};
};

TEST_F(FolderPickerTest, ListsFrameFoldersOnceInCaseBlindOrderWithoutHiddenOnesOrLinkedFolders) {
    // Watches the row model during the whole test and aborts on the first inconsistent change
    // signal, such as rows inserted without notice.
    QAbstractItemModelTester tester(m_picker.Folders(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    m_picker.SetRoot(QString::fromStdString(Root().string()));
    // Checked before Settle, while the listing is still queued: the flag and message must change
    // at once.
    EXPECT_TRUE(m_picker.IsListing());
    EXPECT_EQ(m_picker.Message(), "Looking for folders with FITS frames…");
    EXPECT_EQ(m_picker.SelectionSummary(), "Nothing selected");
    m_services.Settle();
    EXPECT_FALSE(m_picker.IsListing());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"(this folder) 1 frame", "A/L 1 frame", "a/R 1 frame",
                                                 "b/Ha 2 frames"}));
    EXPECT_EQ(m_picker.Message(), "");
    // Lets the posted save run before the settings are read back from disk.
    m_services.RunPosted();
    EXPECT_EQ(AppSettings::Load().MultiFolderRoot, Root().string());
}

TEST_F(FolderPickerTest, FilterTicksAndAcceptKeepHiddenTicks) {
    m_picker.SetRoot(QString::fromStdString(Root().string()));
    m_services.Settle();
    m_picker.SelectShown("all");
    EXPECT_EQ(m_picker.SelectionSummary(), "4 folders · 5 frames");
    // The filter is split into words that must all occur, in any order and without regard to case;
    // "ha" and "B" both occur only in b/Ha.
    m_picker.SetFilter("  ha   B ");
    EXPECT_EQ(Shown(), std::vector<std::string>{"b/Ha 2 frames"});
    // Acts on the shown rows only. Of 4 folders and 5 frames, b/Ha with its 2 frames is unticked,
    // which leaves 3 and 3.
    m_picker.SelectShown("none");
    EXPECT_EQ(m_picker.SelectionSummary(), "3 folders · 3 frames");
    m_picker.SetFilter("   ");
    EXPECT_EQ(Shown().size(), 4U);

    const auto rows = m_picker.AllRows();
    // Row 0 is ticked and row 3 is not. A mixed group is ticked as a whole first, and only a fully
    // ticked group is unticked.
    m_picker.ToggleChecked({rows[0], rows[3]}); // one ticked: both ticked
    EXPECT_TRUE(rows[3]->IsChecked());
    m_picker.ToggleChecked({rows[0], rows[3]}); // both ticked: both unticked
    EXPECT_FALSE(rows[0]->IsChecked());
    EXPECT_EQ(m_picker.SelectionSummary(), "2 folders · 2 frames");

    m_picker.SetFilter("R");
    m_picker.Accept();
    ASSERT_EQ(m_accepted.size(), 1U);
    // A/L is hidden by the filter "R" but still ticked, so it is handed over as well.
    EXPECT_EQ(m_accepted[0], (QStringList{QString::fromStdString((Root() / "A" / "L").string()),
                                          QString::fromStdString((Root() / "a" / "R").string())}));
    EXPECT_FALSE(m_picker.IsVisible());
}

TEST_F(FolderPickerTest, AcceptWithNothingTickedKeepsTheDialogOpen) {
    m_picker.Open();
    m_picker.Accept();
    EXPECT_TRUE(m_picker.IsVisible());
    EXPECT_TRUE(m_accepted.empty());
}

TEST_F(FolderPickerTest, ANewerRootDropsTheOlderListingAndCancelLeavesNoRows) {
    m_picker.SetRoot(QString::fromStdString((Root() / "b").string()));
    m_picker.SetRoot(QString::fromStdString(Root().string()));
    EXPECT_TRUE(m_picker.IsListing());
    // Runs the jobs without delivering their results, so the picker still counts as listing here.
    m_services.RunBackground();
    EXPECT_TRUE(m_picker.IsListing()) << "the newer listing keeps its flag until it ends";
    m_services.Settle();
    // Four rows can only come from the newer root; a listing of b would show just Ha.
    EXPECT_EQ(Shown().size(), 4U);

    m_picker.List(QString::fromStdString(Root().string()));
    // Cancels with the listing still queued; its result must not fill the rows afterwards.
    m_picker.Cancel();
    m_services.Settle();
    EXPECT_FALSE(m_picker.IsListing());
    EXPECT_TRUE(Shown().empty());
    m_picker.Open(); // no rows: the root is listed again
    m_services.Settle();
    EXPECT_EQ(Shown().size(), 4U);
}

TEST_F(FolderPickerTest, AMissingRootIsNotListedAndAnEmptyTreeSaysSo) {
    m_settings.MultiFolderRoot = (Root() / "missing").string();
    // A picker of its own, built after the setting was changed, so that it starts with the missing
    // folder as its remembered root.
    FolderPickerViewModel picker(m_saver, m_runner, m_frameFiles, {});
    picker.Open();
    EXPECT_FALSE(picker.IsListing());
    // A remembered root that has gone is passed over silently on Open, whereas a folder given to
    // SetRoot that cannot be read is reported, as the next step shows.
    EXPECT_EQ(picker.Message(), "");

    picker.SetRoot(QString::fromStdString((Root() / ".hidden").string()) + "/none");
    m_services.Settle();
    EXPECT_TRUE(picker.Message().startsWith("Could not read the folder: ")) << picker.Message().toStdString();

    fs::create_directory(Root() / "empty");
    picker.SetRoot(QString::fromStdString((Root() / "empty").string()));
    m_services.Settle();
    EXPECT_EQ(picker.Message(), "No FITS frames anywhere under this folder.");
}

// The list's selection after a run of clicks and arrow keys, as the rows' marks ("x" selected, "." not).
struct SelectionCase {
    const char* Name;
    std::vector<std::pair<int, int>> Clicks; // row and keyboard modifiers
    std::vector<std::pair<int, bool>> Moves; // delta and Shift, after the clicks
    const char* Selected;
    // The expected current row, or -1 when there is none. It can be a row that is not selected:
    // Ctrl on a selected row 0 deselects it but leaves it current.
    int Current;
};

class FolderPickerSelection : public FolderPickerTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(FolderPickerSelection, FollowsClicksAndArrows) {
    m_picker.SetRoot(QString::fromStdString(Root().string()));
    m_services.Settle();
    // Clicks come before moves, so the last click gives the arrow keys their starting row. With
    // rows 0 to 3, a click on 1 and two Shift+Down steps give ".xxx" and current row 3.
    for (const auto& [row, keys] : GetParam().Clicks) {
        m_picker.ClickRow(row, keys);
    }
    for (const auto& [delta, extend] : GetParam().Moves) {
        m_picker.MoveCurrent(delta, extend);
    }
    std::string marks;
    for (const auto* row : m_picker.Folders()->Items()) {
        marks += row->IsSelected() ? 'x' : '.';
    }
    EXPECT_EQ(marks, GetParam().Selected);
    EXPECT_EQ(m_picker.CurrentIndex(), GetParam().Current);
}

// Rows and current index stop at the edges: Up from row 0 stays there, and clicks on 7 or -1
// change nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, FolderPickerSelection,
    ::testing::Values(SelectionCase{"AClickSelectsOne", {{1, 0}, {2, 0}}, {}, "..x.", 2},
                      SelectionCase{"CtrlAddsAndRemoves", {{0, Qt::ControlModifier}, {2, Qt::ControlModifier},
                                                           {0, Qt::ControlModifier}}, {}, "..x.", 0},
                      SelectionCase{"ShiftExtendsFromTheLastPlainClick", {{1, 0}, {3, Qt::ShiftModifier}}, {}, ".xxx", 3},
                      SelectionCase{"DownWithNothingTakesTheFirst", {}, {{1, false}}, "x...", 0},
                      SelectionCase{"ShiftDownExtends", {{1, 0}}, {{1, true}, {1, true}}, ".xxx", 3},
                      SelectionCase{"UpStopsAtTheTop", {{1, 0}}, {{-1, false}, {-1, false}}, "x...", 0},
                      SelectionCase{"AClickOutsideTheRowsDoesNothing", {{7, 0}, {-1, 0}}, {}, "....", -1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FolderPickerTest, SpaceTicksTheSelectedRowsOrUnticksThemWhenAllAreTicked) {
    m_picker.SetRoot(QString::fromStdString(Root().string()));
    m_services.Settle();
    const auto rows = m_picker.AllRows();
    rows[1]->SetIsChecked(true);
    m_picker.ClickRow(0, Qt::NoModifier);
    m_picker.ClickRow(2, Qt::ShiftModifier);
    // Rows 0 to 2 are selected and only row 1 is ticked, so the first call ticks all three and the
    // second unticks them.
    m_picker.ToggleSelected();
    EXPECT_TRUE(rows[0]->IsChecked() && rows[1]->IsChecked() && rows[2]->IsChecked());
    m_picker.ToggleSelected();
    EXPECT_FALSE(rows[0]->IsChecked() || rows[1]->IsChecked() || rows[2]->IsChecked());
    EXPECT_FALSE(rows[3]->IsChecked()) << "a row outside the selection keeps its tick";
    m_picker.SetFilter("b/ha");
    EXPECT_TRUE(m_picker.SelectedRows().empty()) << "rows the filter hides leave the selection";
    EXPECT_TRUE(m_picker.SelectFirstIfNone());
    // Filtering keeps the row objects, so the pointer taken from AllRows earlier still identifies
    // b/Ha, now the first shown row.
    EXPECT_EQ(m_picker.SelectedRows(), std::vector<FolderChoice*>{rows[3]});
}

// Two real nights as session folders under one root: the M 94 night unpacked from its tile-compressed files (the
// packed ones beside them are no frames) and the NGC 7023 night.
TEST_F(FolderPickerTest, RealNightsUnderARootAreListedWithTheirFrames) {
    const std::string m94 = testing::SharedDataFolder("osc-m94");
    const std::string ngc7023 = testing::SharedDataFolder("osc-ngc7023");
    // The nights and the unpacking tool are optional on a machine, so their absence skips the test
    // instead of failing it.
    if (m94.empty() || ngc7023.empty() || !fs::exists("/usr/bin/funpack")) {
        GTEST_SKIP() << "the shared nights or funpack are not here";
    }
    const fs::path root = m_folders.Root() / "sessions";
    const fs::path m94Night = root / "M 94" / "2025-03-26";
    const fs::path ngcNight = root / "NGC 7023";
    fs::create_directories(m94Night);
    fs::create_directories(ngcNight);
    int unpacked = 0;
    for (const auto& entry : fs::directory_iterator(m94)) {
        if (unpacked == 3) {
            break;
        }
        const fs::path packed = m94Night / entry.path().filename();
        fs::copy_file(entry.path(), packed);
        // stem() removes only the last extension, which leaves the name ending in .fit. The packed
        // copy stays beside the frame, so a count of exactly 3 shows that it is not taken for one.
        const fs::path frame = m94Night / entry.path().stem(); // "….fit"
        ASSERT_EQ(testing::RunProcess("/usr/bin/funpack", {"-O", frame.string(), packed.string()}).ExitCode, 0);
        ++unpacked;
    }
    int ngcFrames = 0;
    for (const auto& entry : fs::directory_iterator(ngc7023)) {
        fs::copy_file(entry.path(), ngcNight / entry.path().filename());
        // Counted while copying, because the number of frames in the shared folder is not fixed
        // here.
        ngcFrames += entry.path().extension() == ".fit" ? 1 : 0;
    }
    m_picker.SetRoot(QString::fromStdString(root.string()));
    m_services.Settle();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"M 94/2025-03-26 3 frames",
                                                 "NGC 7023 " + std::to_string(ngcFrames) + " frames"}));
    m_picker.SelectShown("all");
    m_picker.Accept();
    ASSERT_EQ(m_accepted.size(), 1u);
    EXPECT_EQ(m_accepted[0], (QStringList{QString::fromStdString(m94Night.string()),
                                          QString::fromStdString(ngcNight.string())}));
}

} // namespace
} // namespace halvorn::app
