/*
 * Checks which frames of a session or of a selection go into a stack, and the sentence that tells
 * the user about it. The fixture makes rows with known sharpness, verdict and size; the tests pass
 * them to the static functions and compare names, counts and summaries. Sessions are cut to a cap
 * by sharpness, while chosen and matched frames are taken by their relation to the clicked row.
 * The last test ties each set to the suffix its key carries.
 */
#include "viewmodels/records/StackFrameSets.h"

#include "services/NightVision.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/records/SessionGroup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app {
namespace {

using ::testing::ElementsAre;

// Rows of frames in one folder, made as a test needs them; the rows live as long as the fixture.
class StackFrameSetsTest : public ::testing::Test {
protected:
    // A measured light frame of 100 x 80 pixels, its FWHM (0: none measured) and verdict.
    FrameRow* Frame(const std::string& name, double fwhm, const std::string& verdict, int width = 100) {
        // Folder, filter and height are the same for every frame, so a test changes only what it
        // is about. An FWHM of 0 stands for a frame whose stars gave no size, even though it is
        // marked as measured.
        auto result = std::make_shared<FrameResult>();
        result->Path = "/night/" + name;
        result->ImageType = "Light Frame";
        result->Measured = true;
        result->MedianFwhm = fwhm;
        result->Verdict = verdict;
        result->Width = width;
        result->Height = 80;
        result->Filter = "L";
        m_rows.push_back(std::make_unique<FrameRow>(result, m_look));
        return m_rows.back().get();
    }

    // `count` frames named "<prefix>NNN.fits" whose FWHM grows with the number from `first`.
    std::vector<FrameRow*> Frames(const std::string& prefix, int count, const std::string& verdict,
                                  double first = 2.0) {
        std::vector<FrameRow*> rows;
        for (int i = 0; i < count; ++i) {
            // The number is padded to three digits, so the order of the names is the order of
            // sharpness: "g000" has 2.00, "g059" has 2.59. A test can then name the last frame
            // that should be taken.
            rows.push_back(Frame(fmt::format("{}{:03d}.fits", prefix, i), first + 0.01 * i, verdict));
        }
        return rows;
    }

    // Gives the file names without their folder, so that a failed comparison shows names and not
    // addresses.
    static std::vector<std::string> Names(const std::vector<FrameRow*>& rows) {
        std::vector<std::string> names;
        for (const FrameRow* row : rows) {
            names.push_back(row->Name().toStdString());
        }
        return names;
    }

    // The look is built on the night vision and the rows on the look. This order destroys the rows
    // first.
    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    std::vector<std::unique_ptr<FrameRow>> m_rows;
};

TEST_F(StackFrameSetsTest, SeventyGoodFramesGiveTheSixtySharpestInPathOrder) {
    // Frames without a size are the first to go, whatever their names.
    std::vector<FrameRow*> session{Frame("a_unsized.fits", 0, "good")};
    // 69 frames and the one without an FWHM make the 70 of the summary. That one would come first
    // by name, and also by its 0 if it counted as sharp, so "g000" at the front shows that it was
    // dropped.
    for (FrameRow* row : Frames("g", 69, "good")) {
        session.push_back(row);
    }
    const auto choice =
        StackFrameSets::OfSession(session, "M 94 · L", StackFrameSets::Good, StackFrameSets::SessionCap);
    ASSERT_EQ(choice.Frames.size(), 60u);
    EXPECT_EQ(choice.Frames.front()->Name(), "g000.fits");
    EXPECT_EQ(choice.Frames.back()->Name(), "g059.fits");
    // The frames are picked by sharpness, but handed over in the order of their paths.
    EXPECT_TRUE(std::ranges::is_sorted(Names(choice.Frames)));
    EXPECT_EQ(choice.Summary, "60 good frames of M 94 · L (the 60 sharpest of 70).");
}

TEST_F(StackFrameSetsTest, AllFramesTakeEveryGoodOneAndTheThirtySharpestRejected) {
    std::vector<FrameRow*> session = Frames("g", 50, "good");
    for (FrameRow* row : Frames("r", 40, "bad", 3.0)) {
        session.push_back(row);
    }
    const auto byVerdict = StackFrameSets::FramesByVerdict(session, StackFrameSets::All, StackFrameSets::SessionCap);
    // The cap of 60 leaves room for all 50 good frames. Rejected ones get half the cap among all
    // frames, so 30 of the 40 are taken, up to "r029" with an FWHM of 3.29. The totals keep the
    // numbers before the cut, which the summary needs.
    EXPECT_EQ(byVerdict.Good.size(), 50u);
    ASSERT_EQ(byVerdict.Rejected.size(), 30u);
    EXPECT_EQ(byVerdict.Rejected.back()->Name(), "r029.fits");
    EXPECT_EQ(byVerdict.GoodTotal, 50);
    EXPECT_EQ(byVerdict.RejectedTotal, 40);
    const auto choice = StackFrameSets::OfSession(session, "M 94", StackFrameSets::All, StackFrameSets::SessionCap);
    EXPECT_EQ(choice.Frames.size(), 80u);
    EXPECT_EQ(choice.Summary, "80 all frames of M 94 (50 of the 50 good ones and 30 of the 40 rejected, the "
                              "sharpest).  Stacks of different sets are kept apart so they can be compared.");
}

struct CapCase {
    const char* Name;
    const char* Key; // the session's key
    int Set;
    std::size_t Good;     // good frames taken
    // Counted by verdict even when the set is the good frames. The rejected then have the full cap
    // (60 of 100, or all 100 under a cap of 150), but the summary counts the good ones alone.
    std::size_t Rejected; // rejected frames taken
    const char* Summary;
};

// A session of every night stacks up to 150 frames (75 rejected among all frames), one night up to 60 (30).
TEST_F(StackFrameSetsTest, ASessionOfAllNightsHasTheLargerCap) {
    std::vector<FrameRow*> frames = Frames("g", 200, "good");
    // Starting at 4.0 puts every rejected frame behind the good ones, whose FWHM ends at 3.99.
    for (FrameRow* row : Frames("r", 100, "bad", 4.0)) {
        frames.push_back(row);
    }
    const std::vector<CapCase> cases{
        {"one night, good", "rig|M 94|L|2025-03-26", StackFrameSets::Good, 60, 60,
         "60 good frames of M 94 · L · 2025-03-26 (the 60 sharpest of 200)."},
        {"one night, all", "rig|M 94|L|2025-03-26", StackFrameSets::All, 60, 30,
         "90 all frames of M 94 · L · 2025-03-26 (60 of the 200 good ones and 30 of the 100 rejected, the "
         "sharpest).  Stacks of different sets are kept apart so they can be compared."},
        {"all nights, good", "all\x1f" "a\x1f" "b", StackFrameSets::Good, 150, 100,
         "150 good frames of M 94 · L · 2 nights (the 150 sharpest of 200)."},
        {"all nights, all", "all\x1f" "a\x1f" "b", StackFrameSets::All, 150, 75,
         "225 all frames of M 94 · L · 2 nights (150 of the 200 good ones and 75 of the 100 rejected, the "
         "sharpest).  Stacks of different sets are kept apart so they can be compared."},
    };
    for (const CapCase& test : cases) {
        SessionGroup session;
        const bool allNights = std::string_view(test.Key).starts_with("all");
        // The key decides between one night and all nights; the night's text only shows up in the
        // summaries.
        session.Fill(test.Key, "M 94", "L", allNights ? "2 nights" : "2025-03-26", frames);
        EXPECT_EQ(StackFrameSets::StackCap(session), allNights ? 150 : 60) << test.Name;
        // The cap can also be asked for by the number of nights, and both forms have to agree: 2
        // gives 150, 1 gives 60.
        EXPECT_EQ(StackFrameSets::StackCap(allNights ? 2 : 1), StackFrameSets::StackCap(session)) << test.Name;
        const auto byVerdict = StackFrameSets::FramesByVerdict(session, test.Set);
        EXPECT_EQ(byVerdict.Good.size(), test.Good) << test.Name;
        EXPECT_EQ(byVerdict.Rejected.size(), test.Rejected) << test.Name;
        EXPECT_EQ(byVerdict.GoodTotal, 200) << test.Name;
        EXPECT_EQ(StackFrameSets::OfSession(session, test.Set).Summary, test.Summary) << test.Name;
    }
}

struct SummaryCase {
    const char* Name;
    int Good;
    int Rejected;
    int Set;
    const char* Summary;
};

// Sessions far below the cap, so no summary speaks of the sharpest. A set with no frame or a
// single one gets a sentence saying why there is nothing to stack. The remark about sets being
// kept apart follows for rejected frames but not for good ones.
TEST_F(StackFrameSetsTest, SummariesOfSmallSessions) {
    const std::vector<SummaryCase> cases{
        {"no rejected", 3, 0, StackFrameSets::Rejected, "This session has no rejected frames to stack."},
        {"one good", 1, 2, StackFrameSets::Good, "This session has only one of the good frames."},
        {"rejected only", 1, 2, StackFrameSets::Rejected,
         "2 rejected frames of M 94.  Stacks of different sets are kept apart so they can be compared."},
        {"good", 4, 1, StackFrameSets::Good, "4 good frames of M 94."},
    };
    for (const SummaryCase& test : cases) {
        // The case's name goes into the file names, as the rows of earlier cases stay in the
        // fixture. Each session is given only its own rows.
        std::vector<FrameRow*> session = Frames(std::string(test.Name) + "g", test.Good, "good");
        for (FrameRow* row : Frames(std::string(test.Name) + "r", test.Rejected, "bad")) {
            session.push_back(row);
        }
        EXPECT_EQ(StackFrameSets::OfSession(session, "M 94", test.Set, StackFrameSets::SessionCap).Summary, test.Summary) << test.Name;
    }
}

TEST_F(StackFrameSetsTest, ChosenFramesLeaveOutAnotherSize) {
    FrameRow* clicked = Frame("b.fits", 2, "good");
    FrameRow* other = Frame("a.fits", 2, "bad");
    FrameRow* wide = Frame("c.fits", 2, "good", 200);
    const std::vector<FrameRow*> all{clicked, other, wide};
    // The clicked frame sets the size: "c.fits" is 200 pixels wide against 100 and is left out.
    // "/gone.fits" has no row and is passed over without being counted, so the summary says 1 and
    // not 2. The verdict plays no part, as the rejected "a.fits" is taken.
    const auto choice = StackFrameSets::OfChosen(all, {"/night/b.fits", "/night/a.fits", "/night/c.fits", "/gone.fits"},
                                                 *clicked, StackFrameSets::Chosen);
    EXPECT_THAT(Names(choice.Frames), ElementsAre("a.fits", "b.fits"));
    EXPECT_EQ(choice.Summary, "The 2 frames selected in the list (1 left out for another size).");

    // Two paths are selected, but the other size goes first and one frame remains, which gets the
    // same message as a selection of one.
    const auto alone = StackFrameSets::OfChosen(all, {"/night/b.fits", "/night/c.fits"}, *clicked,
                                                StackFrameSets::Chosen);
    EXPECT_EQ(alone.Summary, "Only one frame is selected: Ctrl- or Shift-click more in the list, then right-click one "
                             "and choose Stack.");
}

TEST_F(StackFrameSetsTest, MatchedFramesAreOfTheClickedFiltersTargetAndFolder) {
    FrameRow* clicked = Frame("m1.fits", 0, "unknown");
    // The target is compared without regard to case, so "m 94" belongs to "M 94".
    Frame("m2.fits", 0, "unknown")->SetTargetName("m 94");
    clicked->SetTargetName("M 94");
    Frame("m3.fits", 0, "unknown")->SetTargetName("M 94");
    Frame("m5.fits", 0, "unknown")->SetTargetName("M 31");
    std::vector<FrameRow*> all;
    for (const auto& row : m_rows) {
        all.push_back(row.get());
    }
    // A copy of the clicked frame's result with another path: filter and size agree, and the
    // folder alone keeps it out.
    auto elsewhere = std::make_shared<FrameResult>(clicked->Result());
    elsewhere->Path = "/other/m4.fits";
    m_rows.push_back(std::make_unique<FrameRow>(elsewhere, m_look));
    m_rows.back()->SetTargetName("M 94");
    all.push_back(m_rows.back().get());
    // The list of paths is empty because matched frames are found from the clicked row. FWHM 0 and
    // an unknown verdict do not keep a frame out either.
    const auto choice = StackFrameSets::OfChosen(all, {}, *clicked, StackFrameSets::Matched);
    EXPECT_THAT(Names(choice.Frames), ElementsAre("m1.fits", "m2.fits", "m3.fits"));
    EXPECT_EQ(choice.Summary, "All 3 frames of filter L of M 94 in night.");
}

TEST(StackFrameSetKeys, SuffixesNamesAndTheSetOfAKey) {
    const std::string key = "rig\x1fM 94\x1f/night";
    for (int set = 0; set < StackFrameSets::Count; ++set) {
        // Adding a set's suffix and reading the set back must give the same set, for every number
        // below Count.
        EXPECT_EQ(StackFrameSets::SetOfKey(key + StackFrameSets::KeySuffix(set)), set) << set;
    }
    EXPECT_EQ(StackFrameSets::KeySuffix(StackFrameSets::Chosen), "\x1e" "chosen");
    EXPECT_EQ(StackFrameSets::Noun(StackFrameSets::Matched), "matched frames");
    EXPECT_EQ(StackFrameSets::FileSuffix(StackFrameSets::Rejected), "_rejected");
    // The word "all" counts only behind the \x1e separator. A key that merely starts with it has
    // no suffix, and so means the good frames.
    EXPECT_EQ(StackFrameSets::SetOfKey("all-night"), StackFrameSets::Good);
}

} // namespace
} // namespace halvorn::app
