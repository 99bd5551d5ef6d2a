/*
 * Runs the comparison tools for a session's stacks on real FITS files in a temporary folder, with
 * time and queued work under the test's control. Store writes a synthetic stack and its database
 * row, Show puts it on screen, and the toggles then act on the pair held by the stored stacks
 * panel. Sets are numbered: 0 good frames, 1 all frames, 2 rejected frames. Work started by a
 * toggle is finished by Settle, and blink ticks come from Advance, so a result is read after the
 * matching call. All panels share one state object and one status string.
 */
#include "viewmodels/stack/ComparePanel.h"

#include "measure/FrameAnalyzer.h"
#include "pictures/FitsReader.h"
#include "stacking/StackMeasure.h"
#include "viewmodels/common/PanelState.h"

#include "../ManualServices.h"
#include "pictures/FitsWriter.h"
#include "services/NightVision.h"
#include "support/TempDir.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StoredStacks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <fstream>
#include <optional>
#include <random>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

QStringList LinesOf(const QString& note) {
    return note.split('\n');
}

// The second set is the subject and the first is taken away from it: for (0, 1) that is all minus
// good. The gain is the second over the first, so 1.032 reads as 3.2% brighter, and a noise of
// 4.26 is rounded to 4.3 in the color key.
TEST(ComparePanelNote, NamesTheSetsTheNoiseAndTheFlux) {
    const QStringList lines = LinesOf(ComparePanel::NoteOf(0, 1, 1.032, 4.26));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].toStdString(), "all frames minus good frames, on the same pixels.");
    EXPECT_EQ(lines[1].toStdString(), "Amber: All is brighter. Blue: All is dimmer. Full color at ±4σ (σ = 4.3 ADU).");
    EXPECT_EQ(lines[2].toStdString(), "All was 3.2% brighter in flux; that is removed.");
    EXPECT_TRUE(lines[3].startsWith("Even speckle is noise"));

    // A gain within the rounding of one decimal counts as equal: 1.0004 and 0.9996 are 0.04% off,
    // which would print as 0.0%. Further out the sign picks the word: 0.97 gives 3.0% dimmer, 1.25
    // gives 25.0% brighter.
    const struct {
        int A, B;
        double Gain;
        const char* Flux;
    } cases[] = {
        {0, 1, 1.0004, "All was the same brightness in flux; that is removed."},
        {0, 1, 0.9996, "All was the same brightness in flux; that is removed."},
        {1, 2, 0.97, "Rejected was 3.0% dimmer in flux; that is removed."},
        {2, 0, 1.25, "Good was 25.0% brighter in flux; that is removed."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LinesOf(ComparePanel::NoteOf(c.A, c.B, c.Gain, 1))[2].toStdString(), c.Flux) << c.Gain;
    }
}

// Member order matters here: the later panels hold references to the earlier members, and members
// are destroyed in reverse, so the compare panel goes first and the folder with the database goes
// last.
class ComparePanelTest : public ::testing::Test {
protected:
    // A stack of the session's frame set: noise around `level`, the same noise for the same seed.
    // Its side in pixels, its count of frames (5 + set when none is given) and its caption may be given.
    void Store(int set, float level, unsigned seed, int side = 96, std::optional<int> frames = std::nullopt,
               const std::string& caption = {}) {
        // The name depends on the set alone, so storing a set again writes to the same file under
        // the same key. The test with two sizes uses this to replace a 48 pixel stack with a 96
        // pixel one.
        const fs::path path = m_dir / ("set" + std::to_string(set) + ".fits");
        std::vector<FloatBuffer> planes{FloatBuffer(static_cast<std::size_t>(side) * side)};
        // With equal seed, level and side the pixels come out identical, which the test of
        // identical stacks needs. Give different seeds wherever a difference must be measurable.
        std::mt19937 random(seed);
        std::normal_distribution<float> noise(0.0f, 5.0f);
        // With level 1000 and side 96 a row climbs from 1000 at column 0 to about 1990 at column
        // 95, far above the noise of 5.
        for (std::size_t i = 0; i < planes[0].size(); ++i) {
            // a soft gradient so the brightness scale between the stacks is measurable
            planes[0][i] = level * (1.0f + static_cast<float>(i % side) / side) + noise(random);
        }
        FitsWriter::WritePlanes(path, planes, side, side);
        // By default set 0 has 5 frames, set 1 has 6 and set 2 has 7. The table test repeats this
        // rule when it works out the expected text, so change both together.
        m_entries.Stacks()->Put({.Key = StackEntries::StackKey(m_session, set),
                                 .Path = path.string(),
                                 .Kept = true,
                                 .Frames = frames.value_or(5 + set),
                                 .Caption = caption,
                                 .Created = floor<seconds>(system_clock::now())});
    }

    // Settles before returning, so the caller can read the screen at once. The blinking test calls
    // SelectStackSet directly instead, to see the effect before anything has settled.
    void Show(int set) {
        m_stored.SelectStackSet(QString::number(set));
        m_services.Settle();
    }

    // Row and session refer to each other, and the row is also the selected one.
    ComparePanelTest() {
        m_result->Path = (m_dir / "night" / "a.fits").string();
        // The literal is split so that the hex escape ends before the target name. A hex escape
        // takes in all hex digits that follow it, so a name beginning with A to F would be
        // swallowed.
        m_session.Fill("rig\x1f" "M 94", "M 94", "L", "2025-03-26", {&m_row});
        m_row.SetSession(&m_session);
        m_state.SetSelectedRow(&m_row);
    }

    halvorn::testing::TempDir m_dir;
    halvorn::testing::ManualServices m_services;
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    std::shared_ptr<FrameResult> m_result = std::make_shared<FrameResult>();
    FrameRow m_row{m_result, m_look};
    SessionGroup m_session;
    PanelState m_state;
    // Both the stored stacks panel and the compare panel write here and the last message wins, so
    // a test that must know who spoke clears it first.
    QString m_status;
    StackEntries m_entries{m_runner, m_dir / "scans.db", m_dir / "stacks"};
    ShownStackPanel m_shown{{.Night = m_night,
                             .State = m_state,
                             .ShowSelectedFrame = [] {}}};
    StoredStacks m_stored{{.Runner = m_runner,
                           .Status = [this](const QString& text, bool) { m_status = text; },
                           .Entries = m_entries,
                           .Shown = m_shown,
                           .Night = m_night,
                           .State = m_state,
                           .SetHasStack = [](bool) {}}};
    // The card's session stays this fixture's session whatever is on screen, which lets a test
    // show a stack of another session while the card remains on this one.
    ComparePanel m_compare{{.Runner = m_runner,
                            .Status = [this](const QString& text, bool) { m_status = text; },
                            .Entries = m_entries,
                            .Shown = m_shown,
                            .Stored = m_stored,
                            .Night = m_night,
                            .Timers = m_services,
                            .State = m_state,
                            .CardSession = [this] { return &m_session; }}};
};

// Only set 0 exists, so the three pairs cover equal sets, a missing second stack and a missing
// first one. The message names the set that is missing, whichever side it is on.
TEST_F(ComparePanelTest, APairOfOneSetOrAMissingStackIsRefusedByEveryTool) {
    Store(0, 1000, 1);
    Show(0);
    const struct {
        int A, B;
        const char* Status;
    } pairs[] = {
        {0, 0, "Pick two different stacks to compare."},
        {0, 2, "No rejected frames stack yet. Right-click the session to make one."},
        {1, 0, "No all frames stack yet. Right-click the session to make one."},
    };
    for (const auto& pair : pairs) {
        m_stored.SetBlinkPair(pair.A, pair.B);
        for (void (ComparePanel::*tool)() :
             {&ComparePanel::ToggleStackBlink, &ComparePanel::ToggleStackSplit, &ComparePanel::ToggleStackDiff}) {
            // Without clearing, the message left by the previous tool would satisfy the check for
            // a tool that said nothing.
            m_status.clear();
            (m_compare.*tool)();
            m_services.Settle();
            EXPECT_EQ(m_status.toStdString(), pair.Status) << pair.A << "," << pair.B;
        }
        EXPECT_FALSE(m_compare.StackBlinking());
        EXPECT_FALSE(m_compare.StackSplitVisible());
        EXPECT_FALSE(m_compare.StackDiffShown());
        EXPECT_EQ(m_shown.ShownStackSet(), 0) << "the screen stays as it was";
    }
}

TEST_F(ComparePanelTest, BlinkingAlternatesThePairUntilTheScreenChanges) {
    Store(0, 1000, 1);
    Store(1, 1000, 2);
    Store(2, 1000, 3);
    // Starts on B, so that finding A on screen after the toggle proves that blinking switched to
    // it.
    Show(1);
    m_stored.SetBlinkPair(0, 1);
    m_compare.ToggleStackBlink();
    m_services.Settle();
    ASSERT_TRUE(m_compare.StackBlinking());
    EXPECT_EQ(m_shown.ShownStackSet(), 0) << "blinking starts on A";
    // Set 0 is already on screen, so the first tick brings 1 and four ticks give 1, 0, 1, 0.
    // Advance fires the timer and Settle then completes the change of picture; both are needed
    // before the set is read.
    std::vector<int> shown;
    for (int tick = 0; tick < 4; ++tick) {
        m_services.Advance(milliseconds(ComparePanel::BlinkMilliseconds));
        m_services.Settle();
        shown.push_back(m_shown.ShownStackSet());
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 0, 1, 0}));

    // Swapping keeps blinking with the new order.
    m_stored.SwapBlinkPair();
    EXPECT_EQ(m_stored.StackBlinkA(), 1);
    EXPECT_TRUE(m_compare.StackBlinking());

    // What stops it: another tab, a stack being made, the frame back on screen, the toggle itself.
    m_stored.SelectStackSet("2");
    // Nothing has settled or ticked since the selection, so choosing a set outside the pair must
    // stop the blinking by itself.
    EXPECT_FALSE(m_compare.StackBlinking()) << "another tab";

    m_compare.ToggleStackBlink();
    m_services.Settle();
    ASSERT_TRUE(m_compare.StackBlinking());
    // The flag is followed by one blink interval before the check, which leaves room for the stop
    // to happen on a tick and not at the moment the flag changes.
    m_state.SetStackCardRunning(true);
    m_services.Advance(milliseconds(ComparePanel::BlinkMilliseconds));
    EXPECT_FALSE(m_compare.StackBlinking()) << "stacking";
    // Cleared so that the next toggle meets an idle card.
    m_state.SetStackCardRunning(false);

    m_compare.ToggleStackBlink();
    m_services.Settle();
    m_shown.ShowFrame();
    EXPECT_FALSE(m_compare.StackBlinking()) << "the frame on screen";
    // Ten intervals pass with the frame on screen; a timer still running would have brought a
    // stack back by then.
    m_services.Advance(milliseconds(10 * ComparePanel::BlinkMilliseconds));
    EXPECT_FALSE(m_shown.StackShown()) << "no tick puts a stack back";

    // The frame is on screen after the previous step, so a stack is put back before the toggle is
    // tried on its own.
    Show(0);
    m_compare.ToggleStackBlink();
    m_services.Settle();
    m_compare.ToggleStackBlink();
    EXPECT_FALSE(m_compare.StackBlinking()) << "the toggle";
}

TEST_F(ComparePanelTest, BlinkingStopsWhenAnotherSessionsStackIsOnScreen) {
    Store(0, 1000, 1);
    Store(1, 1000, 2);
    // No pair is chosen here or in the split test: with sets 0 and 1 stored, the default pair is 0
    // as A and 1 as B.
    Show(0);
    m_compare.ToggleStackBlink();
    m_services.Settle();
    SessionGroup other;
    other.Fill("rig\x1f" "M 51", "M 51", "L", "2025-03-27", {&m_row});
    // The foreign stack also has set number 0, which belongs to the blinking pair. The number
    // alone therefore cannot reveal the change; the session or the key has to.
    m_shown.DisplayStack(QImage(4, 4, QImage::Format_ARGB32), std::nullopt, "c", 0, &other,
                         QString::fromStdString(StackEntries::StackKey(other, 0)), 5);
    EXPECT_TRUE(m_compare.StackBlinking()) << "the tick finds out";
    // The tick that notices the other session must stop without drawing its own next picture, or
    // the other stack would be replaced.
    m_services.Advance(milliseconds(ComparePanel::BlinkMilliseconds));
    EXPECT_FALSE(m_compare.StackBlinking());
    EXPECT_EQ(m_shown.ShownStackSession(), &other) << "the other stack stays";
}

TEST_F(ComparePanelTest, SplitAndDifferenceExcludeEachOtherAndBlinking) {
    Store(0, 1000, 1);
    // 3.2% above set 0, so the difference has a flux scale to report and the note must say
    // brighter.
    Store(1, 1032, 2);
    Show(1);

    m_compare.ToggleStackSplit();
    m_services.Settle();
    ASSERT_TRUE(m_compare.StackSplitVisible());
    EXPECT_EQ(m_shown.ShownStackSet(), 0) << "A on the left, under the divider";
    EXPECT_EQ(m_compare.StackSplitLeft(), "GOOD FRAMES");
    EXPECT_EQ(m_compare.StackSplitRight(), "ALL FRAMES");
    EXPECT_EQ(m_compare.StackSplitPosition(), 0.5);
    // Values outside 0 to 1 go to the nearer end. NaN needs its own case, since comparisons with
    // it are false and a plain clamp would let it through. The position before it is 1.0, so the
    // expected 0.5 is a return to the middle and not the old value kept.
    for (const auto& [asked, kept] : {std::pair{0.25, 0.25}, {-1.0, 0.0}, {3.0, 1.0},
                                      {std::numeric_limits<double>::quiet_NaN(), 0.5}}) {
        m_compare.SetStackSplitPosition(asked);
        EXPECT_EQ(m_compare.StackSplitPosition(), kept) << asked;
    }

    // The split goes away at once, while the difference is ready only after Settle, so for a
    // moment neither is shown.
    m_compare.ToggleStackDiff();
    EXPECT_FALSE(m_compare.StackSplitVisible());
    m_services.Settle();
    ASSERT_TRUE(m_compare.StackDiffShown()) << m_status.toStdString();
    EXPECT_EQ(m_status, "Difference shown.");
    EXPECT_FALSE(m_compare.DifferencePicture().isNull());
    const QStringList note = LinesOf(m_compare.DifferenceNote());
    EXPECT_EQ(note[0], "all frames minus good frames, on the same pixels.");
    EXPECT_TRUE(note[2].contains("brighter")) << note[2].toStdString();

    m_compare.ToggleStackBlink();
    m_services.Settle();
    EXPECT_FALSE(m_compare.StackDiffShown());
    EXPECT_TRUE(m_compare.StackBlinking());
    m_compare.ToggleStackSplit();
    m_services.Settle();
    EXPECT_FALSE(m_compare.StackBlinking());
    EXPECT_TRUE(m_compare.StackSplitVisible());
    m_compare.ToggleStackSplit();
    EXPECT_FALSE(m_compare.StackSplitVisible());

    // Another stack on screen drops the difference made for the pair.
    m_compare.ToggleStackDiff();
    m_services.Settle();
    ASSERT_TRUE(m_compare.StackDiffShown());
    // The difference belongs to the pair and not to one stack, so even showing a member of the
    // pair drops it.
    Show(1);
    EXPECT_FALSE(m_compare.StackDiffShown());
}

// Equal seeds make the two files the same pixel for pixel. Their difference is zero everywhere and
// has no spread by which the colors could be scaled.
TEST_F(ComparePanelTest, IdenticalStacksGiveNoDifferenceAndADamagedOneSaysWhy) {
    Store(0, 1000, 7);
    Store(1, 1000, 7);
    Show(0);
    m_compare.ToggleStackDiff();
    m_services.Settle();
    EXPECT_EQ(m_status, "The stacks are too alike for a difference picture.");
    EXPECT_FALSE(m_compare.StackDiffShown());

    // The temporary stream closes at the end of the statement, so the damaged content is on disk
    // before the toggle. The database row is untouched, which makes the failure one of reading and
    // not of a missing stack.
    std::ofstream(m_dir / "set1.fits", std::ios::trunc) << "broken";
    m_compare.ToggleStackDiff();
    m_services.Settle();
    EXPECT_TRUE(m_status.startsWith("Could not compare the stacks: ")) << m_status.toStdString();
    EXPECT_FALSE(m_compare.StackDiffShown());
    EXPECT_TRUE(fs::exists(m_dir / "set1.fits")) << "the file stays";
}

// A full-resolution stack beside a super-pixel one: the difference cannot be made, and the window says why beside
// the Difference button, not only in the status line.
TEST_F(ComparePanelTest, StacksOfTwoSizesSayBesideTheButtonWhyThereIsNoDifference) {
    Store(0, 1000, 7, 96);
    Store(1, 1000, 8, 48);
    Show(0);
    m_compare.ToggleStackDiff();
    m_services.Settle();
    EXPECT_FALSE(m_compare.StackDiffShown());
    const std::string problem = "Could not compare the stacks: the stacks differ in size (96 x 96 and 48 x 48 "
                                "pixels: one was made at full resolution). Stack both at the same resolution to see "
                                "their difference.";
    EXPECT_EQ(m_compare.DifferenceProblem().toStdString(), problem);
    EXPECT_EQ(m_status.toStdString(), problem);

    // Replaces set 1 with one of matching size. The next successful difference must also clear the
    // problem text, or it would stay beside the button.
    Store(1, 1000, 8, 96);
    m_compare.ToggleStackDiff();
    m_services.Settle();
    EXPECT_TRUE(m_compare.StackDiffShown());
    EXPECT_TRUE(m_compare.DifferenceProblem().isEmpty());
}

// The good frames and all of them, where every frame the good set leaves out fell out of the other too: the
// comparison says the two are of the same frames instead of judging them.
TEST_F(ComparePanelTest, StacksOfTheSameFramesAreNotJudged) {
    // The session's single frame is a measured, good light frame, so the good set and the full set
    // both consist of it. The pixels differ in seed and level on purpose: a judgement would find
    // something to say if the check on frames did not come first.
    m_result->Measured = true;
    m_result->ImageType = "Light";
    m_result->Verdict = "good";
    Store(0, 1000, 1, 96, 1, "Stack of 1 frame · no masters · 2 s · temporary");
    Store(1, 1032, 2, 96, 1, "Stack of 1 frame (all frames) · no masters · 2 s · temporary");
    m_compare.CompareStacks();
    m_services.Settle();
    const std::string table = m_compare.StackComparison().toStdString();
    EXPECT_TRUE(table.ends_with("all frames against good frames: the same frame went into both, so there is nothing "
                                "to judge."))
        << table;
}

TEST_F(ComparePanelTest, TheTableMeasuresEveryStackOfTheSessionAgainstTheFirst) {
    Store(0, 1000, 1);
    // Called after storing and before CanCompareStacks is read, here and again once more stacks
    // exist.
    m_compare.UpdateCanCompare();
    EXPECT_FALSE(m_compare.CanCompareStacks());
    m_compare.CompareStacks();
    EXPECT_EQ(m_compare.StackComparison(), "Make a second stack from another set of frames to compare.");

    Store(1, 1032, 2);
    Store(2, 900, 3);
    m_compare.UpdateCanCompare();
    EXPECT_TRUE(m_compare.CanCompareStacks());
    m_compare.CompareStacks();
    EXPECT_TRUE(m_compare.IsComparingStacks());
    EXPECT_EQ(m_compare.StackComparison(), "Measuring the stacks…");
    m_compare.CompareStacks(); // refused while measuring
    m_services.Settle();
    EXPECT_FALSE(m_compare.IsComparingStacks());
    // The engine's own comparison of the same files, nouns and frame counts, the first against each other one.
    const auto measure = [&](int set, const char* noun) {
        const std::string path = (m_dir / ("set" + std::to_string(set) + ".fits")).string();
        return StackMeasure::Measure(FrameAnalyzer::Analyze(FitsReader::Read(path), path), noun, 5 + set);
    };
    // Set 0 is the reference in both comparisons, and a blank line parts the two results. Sets 1
    // and 2 are not compared with each other.
    const auto good = measure(0, "good frames");
    const std::string expected = StackMeasure::Compare(good, measure(1, "all frames")) + "\n\n" +
                                 StackMeasure::Compare(good, measure(2, "rejected frames"));
    EXPECT_EQ(m_compare.StackComparison().toStdString(), expected);

    // One unreadable stack out of three replaces the whole table with the error, and the measuring
    // flag must still fall, or later comparisons would be refused.
    std::ofstream(m_dir / "set2.fits", std::ios::trunc) << "broken";
    m_compare.CompareStacks();
    m_services.Settle();
    EXPECT_TRUE(m_compare.StackComparison().startsWith("Could not measure the stacks: "))
        << m_compare.StackComparison().toStdString();
    EXPECT_FALSE(m_compare.IsComparingStacks());

    m_compare.OnCardOpened();
    EXPECT_FALSE(m_compare.HasStackComparison()) << "a card opened anew starts without a table";
}

TEST_F(ComparePanelTest, OpeningTheComparisonWantsTwoStacksAndPutsOneOnScreen) {
    Store(0, 1000, 1);
    m_compare.OpenStackComparison();
    EXPECT_EQ(m_status, "Make a second stack to compare. Right-click the session and pick all frames or the rejected "
                        "ones.");
    EXPECT_FALSE(m_shown.StackShown());

    Store(1, 1032, 2);
    m_state.SetStackCardRunning(true);
    m_status.clear();
    m_compare.OpenStackComparison();
    // Settling before the check catches a stack that would otherwise appear late from queued work.
    m_services.Settle();
    EXPECT_FALSE(m_shown.StackShown()) << "nothing while a stack is being made";
    m_state.SetStackCardRunning(false);
    m_compare.OpenStackComparison();
    m_services.Settle();
    EXPECT_TRUE(m_shown.StackShown()) << m_status.toStdString();
    EXPECT_TRUE(m_stored.CanBlinkStacks());
}

// The anchor of a higher set is recorded even when lining up fails, so the note can name the stack
// it was tried against. The first stack has no anchor and no note.
TEST_F(ComparePanelTest, AHigherSetIsLinedUpWithTheSessionsFirstStack) {
    Store(0, 1000, 1);
    Store(2, 1000, 3);
    const std::string good = StackEntries::StackKey(m_session, 0);
    const std::string rejected = StackEntries::StackKey(m_session, 2);
    Show(2);
    ASSERT_TRUE(m_shown.StackShown()) << m_status.toStdString();
    // Starless noise has nothing to match: shown as made, and said so.
    EXPECT_TRUE(m_stored.AlignNoteOf(rejected).startsWith("Could not be lined up with the good frames stack"))
        << m_stored.AlignNoteOf(rejected).toStdString();
    EXPECT_EQ(m_stored.AnchorKeyOf(rejected), good);
    Show(0);
    EXPECT_TRUE(m_stored.AlignNoteOf(good).isEmpty()) << "the good stack is its own anchor";
    EXPECT_EQ(m_stored.AnchorKeyOf(good), std::nullopt);

    // An anchor that cannot be read leaves the stack shown as made, its row in place.
    m_stored.ForgetStackPictures(rejected);
    std::ofstream(m_dir / "set0.fits", std::ios::trunc) << "broken";
    Show(2);
    EXPECT_TRUE(m_shown.StackShown());
    EXPECT_EQ(m_shown.ShownStackSet(), 2) << m_status.toStdString();
    EXPECT_TRUE(m_entries.Stacks()->Find(rejected).has_value());
}

} // namespace
} // namespace halvorn::app
