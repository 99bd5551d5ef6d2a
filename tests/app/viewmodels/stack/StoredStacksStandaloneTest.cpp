/*
 * Writes small FITS stacks into a temporary folder, records them in the stack store and checks
 * what the viewer panel shows when they are opened with no scan behind them. A test stores an
 * entry, opens it through `StoredStacks`, calls `Settle` to let the queued read and solve finish,
 * then reads the shared `ShownStackPanel` and the last status text. Checks placed before `Settle`
 * cover what must be true while the file is still being read. The two solver tests build their own
 * panel and `StoredStacks`, because the solver is handed over at construction.
 */
#include "viewmodels/stack/StoredStacks.h"

#include "../ManualServices.h"
#include "../common/SelectionState.h"
#include "pictures/FitsWriter.h"
#include "process/PictureSolver.h"
#include "services/NightVision.h"
#include "stores/StackStore.h"
#include "support/TempDir.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <fstream>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// A star database that is there or not, and solves every picture to `Solution` (none: to nothing).
class FakeSolver final : public PictureSolver {
public:
    FakeSolver(bool available, std::optional<PlateSolution> solution)
        : Available(available), m_solution(std::move(solution)) {}
    bool IsAvailable() const override { return Available; }
    std::optional<PlateSolution> SolvePicture(const std::vector<std::span<const float>>& planes, int width,
                                              int height) const override {
        // Counted before the checks, so a test can tell "not asked" (0) from "asked and found
        // nothing" (1), which both leave the stack without a solution.
        ++Solves;
        // The stacks written by `Store` have a single plane, so one span must arrive, and it must
        // cover the whole picture: 16 values for a 4 x 4 stack.
        EXPECT_EQ(planes.size(), 1u);
        EXPECT_EQ(planes.front().size(), static_cast<std::size_t>(width) * height);
        return m_solution;
    }
    // No stars are reported, so the outcome of a solve rests on the solution given to the
    // constructor alone.
    std::vector<Star> ExtractIsolatedStars(const std::vector<std::span<const float>>&, int, int, int) const override {
        return {};
    }
    // Mutable because `SolvePicture` is const and still has to count its calls.
    mutable int Solves = 0;
    // The database installed (or not) while the program runs.
    bool Available;

private:
    std::optional<PlateSolution> m_solution;
};

// Stored stacks opened with nothing of them scanned: no row is selected, no session is scanned.
class StoredStacksStandaloneTest : public ::testing::Test {
protected:
    // A stored `width` x 4 stack of M 94 under the key, made a minute before now.
    StackEntry Store(const std::string& key, const std::string& name, int width = 4) {
        const fs::path path = m_dir / name;
        const FitsWriter::Cards cards{{"OBJECT", "M 94"}, {"FILTER", "L"}};
        std::vector<FloatBuffer> planes{FloatBuffer(static_cast<std::size_t>(width) * 4)};
        for (std::size_t i = 0; i < planes[0].size(); ++i) {
            // A repeating ramp gives the picture some contrast: values run from 100 to 116 and
            // start again at the 18th pixel. A 4 x 4 stack ends at 115, a 3000 x 4 one repeats the
            // ramp many times.
            planes[0][i] = 100.0f + static_cast<float>(i % 17);
        }
        // The file is written before its entry is put in the store, so the stored path already
        // leads to a readable stack.
        FitsWriter::WritePlanes(path, planes, width, 4, &cards);
        // The 7 frames come back as the number on the stack's tab ("Good · 7"), so changing it
        // here breaks the tab test.
        const StackEntry entry{
            .Key = key, .Path = path.string(), .Kept = true, .Frames = 7, .Caption = "c", .Created = m_created};
        m_entries.Stacks()->Put(entry);
        return entry;
    }

    // The creation date in the local time zone, as the title of a standalone stack shows it. It is
    // worked out from `m_created` and not from the current time, so a test that runs across
    // midnight still expects the right day.
    QString Night() const {
        return QDateTime::fromSecsSinceEpoch(m_created.time_since_epoch().count(), QTimeZone::systemTimeZone())
            .toString("yyyy-MM-dd");
    }

    // Declared first and so destroyed last: the scan database of `m_entries` lies in this folder
    // and must be let go before the folder is removed.
    halvorn::testing::TempDir m_dir;
    // Background work waits here until a test calls `Settle`, which is what lets a test look at
    // the state in the middle of a read.
    halvorn::testing::ManualServices m_services;
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_night{false};
    StackEntries m_entries{m_runner, m_dir / "scans.db", m_dir / "stacks"};
    int m_frameShown = 0;
    halvorn::testing::SelectionState m_selection{m_night};
    // Built on the same `PanelState` as `m_stored` below, so a selection or a running stack card
    // set through `m_selection` reaches both.
    ShownStackPanel m_shown{{.Night = m_night,
                             .State = m_selection.State(),
                             .ShowSelectedFrame = [this] { ++m_frameShown; }}};
    QString m_status;
    bool m_error = false;
    // Read through the `FullResolution` callback when it is called, so a test can flip it after
    // `m_stored` has been built.
    bool m_full = false;
    int m_storeChanged = 0;
    int m_singleView = 0;
    // Declared after the runner, the entries and the panel it is given, so it is destroyed before
    // them.
    StoredStacks m_stored{{.Runner = m_runner,
                           .Status = [this](const QString& text, bool isError) {
                               m_status = text;
                               m_error = isError;
                           },
                           .Entries = m_entries,
                           .Shown = m_shown,
                           .Night = m_night,
                           .State = m_selection.State(),
                           .SetHasStack = [](bool) {},
                           .ShowSingleView = [this] { ++m_singleView; },
                           .StoreChanged = [this] { ++m_storeChanged; },
                           .FullResolution = [this] { return m_full; }}};
    // Taken once per test in whole seconds, so the stored entry and `Night` agree on the same
    // moment.
    sys_seconds m_created = floor<seconds>(system_clock::now()) - minutes(1);
    // The session's key, the control character 0x1F, then the folder of its frames. It is written
    // out by hand here; the list-picking test asserts that `StackEntries::StackKey` builds the
    // same text for a session with a frame in /frames/night1.
    const std::string m_session = std::string("rig|M 94|L|300\x1f") + "/frames/night1";
};

// Follows one stack through its whole life: shown at once, filled in when the read ends, then
// closed by `ShowFrame`, which has no frame to go to here and so must empty the viewer.
TEST_F(StoredStacksStandaloneTest, AStackOpensAloneAndClosesBackToTheStart) {
    const StackEntry entry = Store(m_session, "good.fits");
    m_stored.OpenStandalone(entry, "M 94", "L");
    EXPECT_TRUE(m_shown.ShowingStandaloneStack()) << "at once, while it is read";
    EXPECT_TRUE(m_shown.ViewerHasPicture());
    // Checked before `Settle`: the switch to the single view comes with the open itself and does
    // not wait for the file.
    EXPECT_EQ(m_singleView, 1);
    m_services.Settle();
    ASSERT_TRUE(m_shown.StackShown());
    EXPECT_EQ(m_status.toStdString(), "M 94 · L — stack shown.");
    EXPECT_FALSE(m_error);
    EXPECT_EQ(m_shown.ShownStackKey().toStdString(), m_session);
    // With no session selected the date in the title can come only from the entry's creation time.
    EXPECT_EQ(m_shown.ShownStackTitle(), "Stack · M 94 · L · " + Night());
    EXPECT_EQ(m_shown.BackFromStackText().toStdString(), "Back to start");
    EXPECT_EQ(m_shown.BackFromStackTip().toStdString(), "Close this stack and return to the start screen");
    EXPECT_FALSE(m_shown.FrameActionsVisible());

    m_shown.ShowFrame();
    EXPECT_FALSE(m_shown.ShowingStandaloneStack());
    EXPECT_FALSE(m_shown.StackShown());
    EXPECT_FALSE(m_shown.ViewerHasPicture());
    EXPECT_TRUE(m_shown.ShownStackKey().isEmpty());
    EXPECT_FALSE(m_shown.CanReturnToStack()) << "no scanned session to go back to";
    // The count runs from the start of the test, so opening and closing together must report
    // exactly one change.
    EXPECT_EQ(m_storeChanged, 1) << "the recent cards are read again";
    // The button text belongs to the standalone mode and falls back to the frame wording once that
    // mode is left.
    EXPECT_EQ(m_shown.BackFromStackText().toStdString(), "Back to frame");
}

// One way a stored file can fail to open, with what must be left afterwards. `Status` is the start
// of the message, not the whole of it.
struct FailedOpenCase {
    const char* Name;
    bool Delete;   // the file is gone
    bool Damage;   // the file is not a stack
    const char* Status;
    bool RowKept;
    int StoreChanged;
};

TEST_F(StoredStacksStandaloneTest, AFileThatIsGoneOrDamagedEndsTheOpen) {
    // Both failures drop the row from the store and report one change, but they differ on disk:
    // the damaged file stays where it is.
    const std::vector<FailedOpenCase> cases{
        {"gone", true, false, "That stack file is no longer on disk.", false, 1},
        {"damaged", false, true, "Could not read the stack: ", false, 1},
    };
    for (const FailedOpenCase& test : cases) {
        // Reset for each case, since the counter belongs to the fixture and would otherwise add up
        // to 2 in the second one.
        m_storeChanged = 0;
        // Each case has its own key and file, such as the session key ending in "gone" with
        // gone.fits, so the row dropped by one case can't decide the result of the other.
        const StackEntry entry = Store(m_session + test.Name, std::string(test.Name) + ".fits");
        if (test.Delete) {
            fs::remove(entry.Path);
        }
        if (test.Damage) {
            // The temporary stream closes at the end of this statement, so the new content is on
            // disk before the open reads it.
            std::ofstream(entry.Path, std::ios::trunc) << "not a FITS file";
        }
        m_stored.OpenStandalone(entry, "M 94", "L");
        m_services.Settle();
        // Compared by its beginning because the text for a damaged file goes on with a reason
        // after the colon.
        EXPECT_TRUE(m_status.startsWith(test.Status)) << test.Name << ": " << m_status.toStdString();
        EXPECT_TRUE(m_error) << test.Name;
        EXPECT_FALSE(m_shown.ShowingStandaloneStack()) << test.Name << ": standalone mode is left";
        EXPECT_FALSE(m_shown.StackShown()) << test.Name;
        const auto rows = m_entries.Stacks()->Recent(100);
        EXPECT_EQ(std::ranges::any_of(rows, [&](const StackEntry& row) { return row.Key == entry.Key; }), test.RowKept)
            << test.Name;
        EXPECT_EQ(m_storeChanged, test.StoreChanged) << test.Name;
        EXPECT_EQ(fs::exists(entry.Path), !test.Delete) << test.Name << ": a damaged file is never deleted";
    }
}

// The same entry is shown under three selections. It joins the scanned session only if that
// session's key is its own; otherwise it stands alone.
TEST_F(StoredStacksStandaloneTest, AStackPickedFromAListStandsAloneUnlessItIsTheSelectedSessions) {
    FrameRowLook look{m_night};
    auto result = std::make_shared<FrameResult>();
    result->Path = "/frames/night1/a.fits";
    FrameRow row(result, look);
    SessionGroup own;
    own.Fill("rig|M 94|L|300", "M 94", "L", "2025-03-26", {&row});
    SessionGroup other;
    other.Fill("rig|M 51|L|300", "M 51", "L", "2025-03-27", {&row});
    // Guards the handwritten key: if the two differed, the case with its own session selected
    // would fail for a reason that has nothing to do with `ShowStored`.
    ASSERT_EQ(StackEntries::StackKey(own), m_session);
    const StackEntry entry = Store(m_session, "good.fits");
    struct PickCase {
        const char* Name;
        SessionGroup* Selected;
        bool Alone;
        QString Title;
    };
    // The title shows where the date came from: the matching session gives its night, 2025-03-26,
    // while the other two cases give the creation date of the stack.
    for (const PickCase& test : std::vector<PickCase>{{"nothing selected", nullptr, true, "Stack · M 94 · L · " + Night()},
                                                      {"its own session selected", &own, false, "Stack · M 94 · L · 2025-03-26"},
                                                      {"another session selected", &other, true, "Stack · M 94 · L · " + Night()}}) {
        // Leaves the standalone mode of the case before, so that `ShowingStandaloneStack` tells
        // about this case alone.
        m_shown.CloseStandaloneStack();
        m_selection.Select(test.Selected);
        m_stored.ShowStored(entry, "M 94", "L");
        m_services.Settle();
        ASSERT_TRUE(m_shown.StackShown()) << test.Name;
        EXPECT_EQ(m_shown.ShowingStandaloneStack(), test.Alone) << test.Name;
        EXPECT_EQ(m_shown.ShownStackTitle().toStdString(), test.Title.toStdString())
            << test.Name << ": never named after another session";
    }
}

TEST_F(StoredStacksStandaloneTest, AStackWithoutASkySolutionIsSolvedWhenTheStarDatabaseIsThere) {
    const StackEntry entry = Store(m_session, "good.fits");
    // The sensor size matches the 4 x 4 picture that `Store` writes.
    const PlateSolution solved{.RaDeg = 192.78, .DecDeg = 41.12, .PixelScaleArcsec = 2.4, .SensorWidth = 4,
                               .SensorHeight = 4, .CdXX = -1e-5, .CdYY = 1e-5};
    // `Solves` is used twice: as the number of calls the solver must get and as the number of
    // "Solving" messages the user must see.
    struct SolveCase {
        const char* Name;
        bool Available;
        std::optional<PlateSolution> Solution;
        int Solves;
        const char* Status;
        bool Annotating = true; // Annotate is on
    };
    // The status names sky annotations only while Annotate draws them.
    const std::vector<SolveCase> cases{
        {"no star database", false, solved, 0, "M 94 · L — stack shown."},
        {"no solution found", true, std::nullopt, 1, "M 94 · L — stack shown."},
        {"solved", true, solved, 1, "M 94 · L — stack shown with sky annotations."},
        {"solved, Annotate off", true, solved, 1, "M 94 · L — stack shown; Annotate draws its sky.", false},
        {"no solution, Annotate off", true, std::nullopt, 1, "M 94 · L — stack shown.", false},
    };
    for (const SolveCase& test : cases) {
        auto solver = std::make_shared<FakeSolver>(test.Available, test.Solution);
        // An empty state stands for "nothing selected". It is declared before the panel and
        // `StoredStacks`, which are both built on it.
        PanelState none;
        ShownStackPanel shown{{.Night = m_night,
                               .State = none,
                               .ShowSelectedFrame = [] {}}};
        // Every message is kept, not just the last, because the progress text comes before the
        // final one and has to be counted too.
        std::vector<std::string> statuses;
        StoredStacks stored{{.Runner = m_runner,
                             .Status = [&](const QString& text, bool) { statuses.push_back(text.toStdString()); },
                             .Entries = m_entries,
                             .Shown = shown,
                             .Night = m_night,
                             .State = none,
                             .SetHasStack = [](bool) {},
                             .Solver = solver,
                             .ShowsSky = [&test] { return test.Annotating; }}};
        // The same entry is opened in every case, and each case with a database expects one solve,
        // so a solution found in an earlier case must not be carried over to a later open.
        stored.OpenStandalone(entry, "M 94", "L");
        m_services.Settle();
        EXPECT_EQ(solver->Solves, test.Solves) << test.Name;
        ASSERT_FALSE(statuses.empty()) << test.Name;
        EXPECT_EQ(statuses.back(), test.Status) << test.Name;
        EXPECT_EQ(std::ranges::count(statuses, "Solving M 94 against the star database…"), test.Solves) << test.Name;
        // Having a solution in the case is not enough: "no star database" holds one but expects 0
        // solves, so the panel must show none.
        EXPECT_EQ(shown.ShownSolution().has_value(), test.Solution && test.Solves > 0) << test.Name;
        EXPECT_FALSE(stored.IsReading()) << test.Name;
    }
}

// A stack shown for its session before the star database was installed: once one is, the stack on screen is
// solved when asked (after the install, by the annotations menu's "Solve"), and says so.
TEST_F(StoredStacksStandaloneTest, AStackShownBeforeTheDatabaseWasInstalledIsSolvedWhenAsked) {
    FrameRowLook look{m_night};
    auto result = std::make_shared<FrameResult>();
    result->Path = "/frames/night1/a.fits";
    FrameRow row(result, look);
    SessionGroup own;
    own.Fill("rig|M 94|L|300", "M 94", "L", "2025-03-26", {&row});
    // Ties the row to its session, so selecting the row below makes this the selected session and
    // the stack opens as part of it.
    row.SetSession(&own);
    const StackEntry entry = Store(m_session, "good.fits");
    const PlateSolution solved{.RaDeg = 192.78, .DecDeg = 41.12, .PixelScaleArcsec = 2.4, .SensorWidth = 4,
                               .SensorHeight = 4, .CdXX = -1e-5, .CdYY = 1e-5};
    // Unlike an open, where a failed solve ends in the plain "stack shown." text, a solve that the
    // user asked for must report its failure as an error.
    struct AskCase {
        const char* Name;
        std::optional<PlateSolution> Solution;
        const char* Status;
        bool Error;
    };
    for (const AskCase& test : std::vector<AskCase>{
             {"solved", solved, "M 94 · L · 2025-03-26 — stack shown with sky annotations.", false},
             {"no match", std::nullopt,
              "M 94 · L · 2025-03-26: could not tell where the stack points - its stars did not match the catalogue.",
              true}}) {
        auto solver = std::make_shared<FakeSolver>(false, test.Solution);
        PanelState ownSelected;
        ownSelected.SetSelectedRow(&row);
        ShownStackPanel shown{{.Night = m_night,
                               .State = ownSelected,
                               .ShowSelectedFrame = [] {}}};
        std::vector<std::pair<std::string, bool>> statuses;
        StoredStacks stored{{.Runner = m_runner,
                             .Status = [&](const QString& text, bool error) {
                                 statuses.emplace_back(text.toStdString(), error);
                             },
                             .Entries = m_entries,
                             .Shown = shown,
                             .Night = m_night,
                             .State = ownSelected,
                             .SetHasStack = [](bool) {},
                             .Solver = solver,
                             // Annotate is on: a stack solved now has its sky drawn.
                             .ShowsSky = [] { return true; }}};
        stored.ShowStored(entry, "M 94", "L");
        m_services.Settle();
        ASSERT_TRUE(shown.StackShown()) << test.Name;
        ASSERT_FALSE(shown.ShowingStandaloneStack()) << test.Name;
        stored.SolveShown();
        m_services.Settle();
        EXPECT_EQ(solver->Solves, 0) << test.Name << ": nothing to solve with before the install";

        // `StoredStacks` shares this solver object, so the change is seen without building
        // anything again, as when the database is installed during a run.
        solver->Available = true;
        stored.SolveShown();
        stored.SolveShown(); // asked twice while it runs: solved once
        m_services.Settle();
        EXPECT_EQ(solver->Solves, 1) << test.Name;
        ASSERT_FALSE(statuses.empty()) << test.Name;
        EXPECT_EQ(statuses.back().first, test.Status) << test.Name;
        EXPECT_EQ(statuses.back().second, test.Error) << test.Name;
        EXPECT_EQ(shown.ShownSolution().has_value(), test.Solution.has_value()) << test.Name;
        // Asking again is checked for the solved case alone; what a repeat does after a failed
        // match is left open here.
        if (test.Solution) {
            stored.SolveShown();
            m_services.Settle();
            EXPECT_EQ(solver->Solves, 1) << test.Name << ": a solved stack is not solved again";
        }
    }
}

TEST_F(StoredStacksStandaloneTest, NothingOpensWhileAStackIsBeingMade) {
    const StackEntry entry = Store(m_session, "good.fits");
    // Set on the state shared with `m_stored` before the open, since the flag must stop the open
    // itself and not merely hide its result.
    m_selection.State().SetStackCardRunning(true);
    m_stored.OpenStandalone(entry, "M 94", "L");
    m_services.Settle();
    EXPECT_FALSE(m_shown.ShowingStandaloneStack());
    EXPECT_FALSE(m_shown.StackShown());
}

TEST_F(StoredStacksStandaloneTest, TheTabsOfAStandaloneStackAreItsSessionsSets) {
    // The good set is stored under the bare session key; the other sets add a suffix to it. The
    // stack of all frames is therefore found as a sibling of this one through the common part of
    // the key.
    Store(m_session, "good.fits");
    const StackEntry all = Store(m_session + StackFrameSets::KeySuffix(StackFrameSets::All), "all.fits");
    m_stored.OpenStandalone(all, "M 94", "L");
    m_services.Settle();
    ASSERT_TRUE(m_shown.StackShown());
    EXPECT_EQ(m_shown.ShownStackSet(), StackFrameSets::All);
    EXPECT_EQ(m_stored.AnchorKeyOf(all.Key), m_session) << "drawn in the good stack's grid";
    // The tabs are refreshed through the runner, so `Settle` must come before they are read.
    m_stored.RefreshStackTabs();
    m_services.Settle();
    std::vector<std::string> texts;
    std::vector<bool> shown;
    for (const StoredStacks::Tab& tab : m_stored.StackTabs()) {
        texts.push_back(tab.Text.toStdString());
        shown.push_back(tab.IsShown);
    }
    // The tabs keep a fixed order and stay in place when a set has no stack: two stored sets of 7
    // frames, then two marked "none".
    EXPECT_EQ(texts, (std::vector<std::string>{"Good · 7", "All · 7", "Rejected · none", "Chosen · none"}));
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, false}));
    // A tab picked shows the other set of the same stored session, still standalone.
    m_stored.SelectStackSet("0");
    m_services.Settle();
    // The text "0" chose the good set, whose key is the session key with no suffix.
    EXPECT_EQ(m_shown.ShownStackKey().toStdString(), m_session);
    EXPECT_TRUE(m_shown.ShowingStandaloneStack());
}

TEST_F(StoredStacksStandaloneTest, AFullResolutionSwitchRedrawsTheStackOnScreen) {
    // The width of 3000 has to be larger than `ShownSide`; otherwise the screen drawing and the
    // full one would be the same size and the cases below could not tell them apart.
    const StackEntry wide = Store(m_session, "wide.fits", 3000);
    m_stored.OpenStandalone(wide, "M 94", "L");
    m_services.Settle();
    ASSERT_TRUE(m_shown.StackShown());
    EXPECT_LE(m_shown.Picture().width(), StoredStacks::ShownSide) << "drawn for the screen";
    struct SwitchCase {
        const char* Name;
        bool Full;
        bool Reads; // the file is read again
        bool Whole; // drawn at the stack's own size
    };
    // The cases build on each other: the second repeats the full setting of the first and must not
    // read again, and the third goes back and must.
    for (const SwitchCase& test : std::vector<SwitchCase>{{"to full resolution", true, true, true},
                                                          {"no change", true, false, true},
                                                          {"back to the screen size", false, true, false}}) {
        m_full = test.Full;
        m_stored.FollowViewerSize();
        // Checked before `Settle`, because once the work has finished `IsReading` no longer tells
        // whether a read was started.
        EXPECT_EQ(m_stored.IsReading(), test.Reads) << test.Name;
        m_services.Settle();
        EXPECT_EQ(m_shown.Picture().width() == 3000, test.Whole) << test.Name << ": " << m_shown.Picture().width();
        EXPECT_TRUE(m_shown.ShowingStandaloneStack()) << test.Name;
    }
}

} // namespace
} // namespace halvorn::app
