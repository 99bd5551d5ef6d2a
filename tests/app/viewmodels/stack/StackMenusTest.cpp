/*
 * Checks which stack menu entries come out of a set of sessions: their wording, order, hints, side
 * buttons and whether they are enabled. The fixture turns frame counts into rows and fills a
 * session with them, and the tests hand those sessions to StackMenus::SessionEntries. Callbacks
 * passed along join several nights into one session and, in some tests, answer whether stacks are
 * already stored. The fixture owns the rows and sessions while the entries point at sessions by
 * raw pointer, so those pointers are good only within one test.
 */
#include "viewmodels/stack/StackMenus.h"

#include "services/NightVision.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/ShownStackPanel.h"

#include <gtest/gtest.h>

#include <QVariantMap>

#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using Act = StackMenus::Act;

// Sessions of rows made as a case needs: good, rejected, judged-nothing and unmeasured frames.
class StackMenusTest : public ::testing::Test {
public:
    struct Frames {
        int Good = 0;
        int Rejected = 0;
        int Unjudged = 0;   // measured, verdict "unknown"
        int Unmeasured = 0; // headers only
    };

protected:

    // Builds the rows in a fixed order, good, rejected, unjudged, then unmeasured, and fills a new
    // session with them. It can be called several times in one test; the rows of earlier sessions
    // stay alive beside the new ones.
    SessionGroup* Session(const QString& target, const QString& filter, const QString& night, Frames frames) {
        std::vector<FrameRow*> rows;
        const auto add = [&](int count, bool measured, const char* verdict) {
            for (int i = 0; i < count; ++i) {
                auto result = std::make_shared<FrameResult>();
                // The running size of m_rows numbers the paths, so they stay distinct across all
                // sessions of a test, not just within one.
                result->Path = "/n/" + std::to_string(m_rows.size()) + ".fits";
                result->Measured = measured;
                result->Verdict = verdict;
                m_rows.push_back(std::make_unique<FrameRow>(result, m_look));
                // The raw pointer survives later growth of m_rows, because the vector then moves
                // the unique_ptrs and not the rows they own.
                rows.push_back(m_rows.back().get());
            }
        };
        add(frames.Good, true, "good");
        add(frames.Rejected, true, "bad");
        add(frames.Unjudged, true, "unknown");
        add(frames.Unmeasured, false, "unknown");
        // The parent deletes the session, so callers never free the pointer they get.
        auto* session = new SessionGroup(&m_parent);
        // The key joins target, filter and night, so two nights of one target and filter get
        // different keys, such as "M 31|Ha|2024-09-01" and "M 31|Ha|2024-09-02".
        session->Fill(target + "|" + filter + "|" + night, target, filter, night, rows);
        return session;
    }

    // The plain case: no stack is running, and the callbacks about stored stacks are left out.
    // Nights are joined by the real ShownStackPanel::AllNights, with the joined session parented
    // to the fixture.
    std::vector<StackMenus::Entry> Entries(const std::vector<SessionGroup*>& sessions) {
        return StackMenus::SessionEntries(sessions, false, [this](std::vector<SessionGroup*> group) {
            return ShownStackPanel::AllNights(std::move(group), &m_parent);
        });
    }

    // Flattens entries to their texts, with "---" for a separator, so that one comparison covers
    // wording, order and count.
    static std::vector<std::string> Texts(const std::vector<StackMenus::Entry>& entries) {
        std::vector<std::string> texts;
        for (const auto& entry : entries) {
            texts.push_back(entry.What == Act::Separator ? "---" : entry.Text.toStdString());
        }
        return texts;
    }

    QObject m_parent;
    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    // Declared after m_look, so the rows are destroyed before the look they were built with.
    std::vector<std::unique_ptr<FrameRow>> m_rows;
};

struct OneSessionCase {
    const char* Name;
    StackMenusTest::Frames Frames;
    std::vector<std::string> Texts;
    // Shorter than Texts where an entry opens no single set: ten good and three rejected frames
    // give five entries but only three sets.
    std::vector<int> Sets; // of the entries that open the card, in order
};

// A set is offered by itself only from two frames up. One good and one rejected frame therefore
// leave just the set of all 2, while a single good frame leaves only the explaining line.
TEST_F(StackMenusTest, OneSessionOffersItsSets) {
    const std::vector<OneSessionCase> cases{
        {"unmeasured", {.Unmeasured = 30}, {"Stack all 30 frames…"}, {StackFrameSets::Matched}},
        {"one of each", {.Good = 1, .Rejected = 1}, {"Stack all 2 frames, rejected ones too…"}, {StackFrameSets::All}},
        {"nothing judged", {.Unjudged = 4}, {"Stack all 4 frames…"}, {StackFrameSets::Matched}},
        {"good and rejected",
         {.Good = 10, .Rejected = 3},
         {"Stack the 10 good frames…", "Stack all 13 frames, rejected ones too…", "Stack the 3 rejected frames…", "---",
          "Stack good and all frames, and compare…"},
         {StackFrameSets::Good, StackFrameSets::All, StackFrameSets::Rejected}},
        {"too few", {.Good = 1}, {"Nothing to stack here: it needs a session with at least two light frames."}, {}},
    };
    for (const OneSessionCase& test : cases) {
        const auto entries = Entries({Session("M 31", "Ha", "2024-09-01", test.Frames)});
        EXPECT_EQ(Texts(entries), test.Texts) << test.Name;
        std::vector<int> sets;
        for (const auto& entry : entries) {
            if (entry.What == Act::OpenSet) {
                sets.push_back(entry.Set);
            }
        }
        EXPECT_EQ(sets, test.Sets) << test.Name;
    }
    const auto compare = Entries({Session("M 31", "Ha", "2024-09-01", {.Good = 10, .Rejected = 3})});
    EXPECT_EQ(compare.back().What, Act::GoodAndAll);
    // The second number is all frames, not the rejected ones: 10 good, and 10 + 3 = 13 in all.
    EXPECT_EQ(compare.back().Hint, "10 + 13");
}

// The nights keep the order they are passed in, here the later one first, below the line that
// joins them.
TEST_F(StackMenusTest, NightsOfOneTargetAndFilterAreOfferedTogetherThenEach) {
    const auto entries = Entries({Session("M 31", "Ha", "2024-09-02", {.Good = 3, .Rejected = 1}),
                                  Session("M 31", "Ha", "2024-09-01", {.Good = 2})});
    EXPECT_EQ(Texts(entries), (std::vector<std::string>{"Stack Ha, all 2 nights…", "---", "Stack 2024-09-02…",
                                                        "Stack 2024-09-01…"}));
    EXPECT_EQ(entries[0].What, Act::OpenNights);
    // Summed over both nights, 3 + 2; the rejected frame is not counted.
    EXPECT_EQ(entries[0].Hint, "5 good");
    // Asserted rather than expected, since the next line indexes into the list.
    ASSERT_EQ(entries[0].SideButtons.size(), 1U);
    EXPECT_EQ(entries[0].SideButtons[0].Set, StackFrameSets::All);
    EXPECT_EQ(entries[0].Session->Night(), "2 nights");
    // One group: no "All frames" beside a night; "Good + all" where it has both kinds.
    ASSERT_EQ(entries[2].SideButtons.size(), 1U);
    EXPECT_EQ(entries[2].SideButtons[0].What, Act::GoodAndAll);
    // The second night has good frames only, so there is no second kind to stack beside them.
    EXPECT_TRUE(entries[3].SideButtons.empty());
}

// The two side buttons depend on different things: "All frames" on a rejected frame among the
// nights, "Show" on the callback's answer. The cases vary them separately.
TEST_F(StackMenusTest, TheNightsLineShowsTheirStackOnlyWhenOneWasMade) {
    struct ShowCase {
        const char* Name;
        StackMenusTest::Frames Night;
        bool Stored;
        std::vector<std::string> Sides;
    };
    const std::vector<ShowCase> cases{
        {"no stack yet", {.Good = 3, .Rejected = 1}, false, {"All frames"}},
        {"a stack of the nights", {.Good = 3, .Rejected = 1}, true, {"All frames", "Show"}},
        {"no rejected frames", {.Good = 3}, true, {"Show"}},
    };
    for (const ShowCase& test : cases) {
        std::vector<const SessionGroup*> asked;
        const auto entries = StackMenus::SessionEntries(
            {Session("M 31", "Ha", "2024-09-02", test.Night), Session("M 31", "Ha", "2024-09-01", {.Good = 2})}, false,
            [this](std::vector<SessionGroup*> group) { return ShownStackPanel::AllNights(std::move(group), &m_parent); },
            [&](const SessionGroup& nights) {
                // Collecting the addresses lets the test check both how often the callback is
                // asked and about which session.
                asked.push_back(&nights);
                return test.Stored;
            });
        ASSERT_FALSE(entries.empty()) << test.Name;
        const StackMenus::Entry& line = entries.front();
        ASSERT_EQ(line.What, Act::OpenNights) << test.Name;
        // Fails if the callback is also asked about a single night, or asked twice.
        ASSERT_EQ(asked, std::vector<const SessionGroup*>{line.Session}) << test.Name << ": the joined nights are asked";
        std::vector<std::string> sides;
        for (const auto& side : line.SideButtons) {
            sides.push_back(side.Text.toStdString());
            if (side.Text == "Show") {
                EXPECT_EQ(side.What, Act::ShowNights) << test.Name;
                EXPECT_EQ(side.Session, line.Session) << test.Name;
                EXPECT_EQ(side.Tip, "Show the stack of all these nights that was made before") << test.Name;
            }
        }
        // The checks inside the loop run only if a "Show" button exists; this comparison is what
        // proves it is there or absent.
        EXPECT_EQ(sides, test.Sides) << test.Name;
    }
    const auto variant = StackMenus::ToVariant(StackMenus::SessionEntries(
        {Session("M 31", "Ha", "2024-09-02", {.Good = 3}), Session("M 31", "Ha", "2024-09-01", {.Good = 2})}, true,
        [this](std::vector<SessionGroup*> group) { return ShownStackPanel::AllNights(std::move(group), &m_parent); },
        [](const SessionGroup&) { return true; }));
    // With no rejected frames there is no "All frames" button, so "Show" is the first side button.
    const QVariantMap show = variant.front().toMap().value("SideButtons").toList().front().toMap();
    EXPECT_EQ(show.value("What").toString(), "ShowNights");
    EXPECT_FALSE(show.value("Enabled").toBool()) << "not while a stack is being made";
}

// Twenty sessions give 14 rows and one overflow line, 15 entries, and the line counts the other 20
// - 14 = 6.
TEST_F(StackMenusTest, ManySessionsShowFourteenRowsAndCountTheRest) {
    std::vector<SessionGroup*> sessions;
    for (int i = 0; i < 20; ++i) {
        // Different targets keep the sessions from being grouped as nights of one target, which
        // would add a joining line.
        sessions.push_back(Session(QStringLiteral("T%1").arg(i), "L", "2024-09-01", {.Good = 2}));
    }
    const auto entries = Entries(sessions);
    ASSERT_EQ(entries.size(), 15U);
    EXPECT_EQ(entries.back().What, Act::Overflow);
    EXPECT_EQ(entries.back().Text, "…and 6 more: pick one in the list to stack it.");
    EXPECT_EQ(entries.front().Text, "Stack T0 · L · 2024-09-01…");
    EXPECT_EQ(entries.front().Hint, "2 good");
}

TEST_F(StackMenusTest, EntriesAreDisabledWhileAStackRuns) {
    // A lone session has no nights to join, so no join function is given.
    const auto entries = StackMenus::SessionEntries({Session("M 31", "Ha", "", {.Good = 3})}, true, nullptr);
    ASSERT_FALSE(entries.empty());
    EXPECT_FALSE(entries.front().Enabled);
    const auto frame = StackMenus::FrameEntries({.Judgeable = true, .SelectedCount = 3}, true);
    ASSERT_EQ(frame.size(), 1U);
    EXPECT_FALSE(frame.front().Enabled);
    EXPECT_EQ(frame.front().Set, StackFrameSets::Chosen);
}

// One measured session with stored stacks: two of them offer to compare them, after the good-and-all entry, with the
// separator before the two; the entry acts on the session.
TEST_F(StackMenusTest, TwoStoredStacksOfTheSessionOfferToCompareThem) {
    SessionGroup* session = Session("M 31", "Ha", "", {.Good = 10, .Rejected = 3});
    // Builds the entries anew with a chosen count of stored stacks, and checks on the way that the
    // count is asked for this very session.
    const auto entries = [&](int stacks) {
        return StackMenus::SessionEntries(
            {session}, false, [](std::vector<SessionGroup*>) -> SessionGroup* { return nullptr; }, {},
            [&](const SessionGroup& asked) {
                EXPECT_EQ(&asked, session);
                return stacks;
            });
    };
    EXPECT_EQ(Texts(entries(2)),
              (std::vector<std::string>{"Stack the 10 good frames…", "Stack all 13 frames, rejected ones too…",
                                        "Stack the 3 rejected frames…", "---", "Stack good and all frames, and compare…",
                                        "Compare this session's stacks"}));
    const auto two = entries(2);
    EXPECT_EQ(two.back().What, Act::CompareStacks);
    EXPECT_EQ(two.back().Session, session);
    EXPECT_EQ(StackMenus::ToVariant(two).back().toMap().value("What").toString(), "CompareStacks");
    // With one stored stack the list ends at the good-and-all entry, so no separator is left
    // dangling either.
    EXPECT_EQ(Texts(entries(1)).back(), "Stack good and all frames, and compare…") << "one stack has nothing to compare";
    SessionGroup* good = Session("M 31", "OIII", "", {.Good = 4});
    const auto goodOnly = StackMenus::SessionEntries(
        {good}, false, [](std::vector<SessionGroup*>) -> SessionGroup* { return nullptr; },
        {}, [](const SessionGroup&) { return 2; });
    // Without rejected frames there is no good-and-all entry, yet the separator still stands, now
    // directly before the comparison.
    EXPECT_EQ(Texts(goodOnly), (std::vector<std::string>{"Stack the 4 good frames…", "---", "Compare this session's stacks"}));
}

} // namespace
} // namespace halvorn::app
