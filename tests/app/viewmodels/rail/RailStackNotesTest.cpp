/*
 * Checks the note and the opacity that RailStackNotes::For gives for a set of sessions, the stacks
 * that exist and the number of temporary stacks remembered. One parameterised test runs over a
 * table of cases. The fixture builds one session per entry of Shots, a case picks sessions by
 * their index there, and Own and Nights spell the keys under which stacks are looked up. Both
 * helpers write the key format out by hand, so a change of that format has to be made here as
 * well.
 */
#include "viewmodels/rail/RailStackNotes.h"

#include "services/NightVision.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/records/SessionGroup.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of RailStackNotes. Inside the unnamed namespace below it would not be found, and a failure would
// print Mark in the default form.
void PrintTo(const RailStackNotes::Mark& mark, std::ostream* out) {
    *out << mark.ToString();
}

namespace {

// M 31 through Ha on three nights and through OIII on the first two, each night's frames in a folder of its own.
struct Shot {
    const char* Filter;
    const char* Night;
    const char* Folder;
};
constexpr Shot Shots[] = {{"Ha", "2024-09-01", "/d/n1"}, {"Ha", "2024-09-02", "/d/n2"}, {"Ha", "2024-09-03", "/d/n3"},
                          {"OIII", "2024-09-01", "/d/n1"}, {"OIII", "2024-09-02", "/d/n2"}};

std::string SessionKey(int shot) {
    return std::string("M31|") + Shots[shot].Filter + "|" + Shots[shot].Night;
}

// The key of a session's own stack of a frame set ("" good frames, "all", "bad"): session key, folder, set.
std::string Own(int shot, const std::string& set = "") {
    // Own(1, "bad") gives M31|Ha|2024-09-02, \x1f, /d/n2, \x1e and bad. The good frames add
    // neither the separator nor a set name.
    return SessionKey(shot) + "\x1f" + Shots[shot].Folder + (set.empty() ? "" : "\x1e" + set);
}

// The key of the stack of several nights of one filter: "all" and the session keys by night.
std::string Nights(const std::vector<int>& shots, const std::string& set = "") {
    std::string key = "all";
    for (const int shot : shots) {
        // The order of the shots becomes part of the key, so callers list them by night: {0, 2}
        // and {2, 0} would name two different stacks.
        key += "\x1f" + SessionKey(shot);
    }
    return key + (set.empty() ? "" : "\x1e" + set);
}

const QString Temporary12 =
    "Temporary: kept in the app's own folder; at the next start the newest 12 are remembered";

struct Case {
    const char* Name;
    std::vector<int> Sessions;
    std::map<std::string, bool> Existing; // key to kept
    int KeptRecent;
    QString Note;
    // No value means that the note leaves the opacity as it was, which differs from an explicit
    // 1.0.
    std::optional<double> Opacity;
};

class RailStackNotesTest : public ::testing::TestWithParam<Case> {
protected:
    RailStackNotesTest() {
        for (int shot = 0; shot < static_cast<int>(std::size(Shots)); ++shot) {
            auto result = std::make_shared<FrameResult>();
            result->Path = std::string(Shots[shot].Folder) + "/light_" + std::to_string(shot) + ".fits";
            result->ImageType = "Light Frame";
            m_rows.push_back(std::make_unique<FrameRow>(result, m_look));
            auto session = std::make_unique<SessionGroup>();
            // The target has blanks around it that the key lacks, so keys put together from the
            // raw target would miss the entries of Existing.
            session->Fill(QString::fromStdString(SessionKey(shot)), " M31 ", Shots[shot].Filter, Shots[shot].Night,
                          {m_rows.back().get()});
            m_sessions.push_back(std::move(session));
        }
    }

    std::vector<SessionGroup*> Picked(const std::vector<int>& shots) const {
        std::vector<SessionGroup*> picked;
        for (const int shot : shots) {
            picked.push_back(m_sessions[static_cast<std::size_t>(shot)].get());
        }
        return picked;
    }

    NightVision m_night{false};
    // Takes m_night and is in turn handed to the rows, so the order of these members matters:
    // sessions go first on destruction, then the rows they point to, then the look.
    FrameRowLook m_look{m_night};
    std::vector<std::unique_ptr<FrameRow>> m_rows;
    std::vector<std::unique_ptr<SessionGroup>> m_sessions;
};

TEST_P(RailStackNotesTest, TheNoteAndMarkSayWhatIsStackedAndWhereItIsKept) {
    const Case& c = GetParam();
    EXPECT_EQ(RailStackNotes::For(Picked(c.Sessions), c.Existing, c.KeptRecent),
              (RailStackNotes::Mark{.Note = c.Note, .Opacity = c.Opacity}));
}

// Opacity is 1.0 where a count is full or the join stands alone, and 0.55 where a count falls
// short, as with 1 of 2, even beside a finished join. A join counts just for the exact nights
// picked: Nights({0, 2}) does nothing for sessions 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Lines, RailStackNotesTest,
    ::testing::Values(
        Case{"FilterOfThreeNightsWithOnlyItsTemporaryJoin", {0, 1, 2}, {{Nights({0, 1, 2}), false}}, 12,
             "The stack of all 3 nights is made\n" + Temporary12, 1.0},
        Case{"TargetOfTwoSessionsOneStackedAndKept", {0, 3}, {{Own(0), true}}, 12,
             "1 of 2 sessions have a stack of their own\nSaved next to the frames", 0.55},
        Case{"SessionLeafWithATemporaryGoodStack", {0}, {{Own(0), false}}, 12, "Stacked\n" + Temporary12, 1.0},
        Case{"AnyFrameSetCountsAndTheKeptCountIsTheSettings", {1}, {{Own(1, "bad"), false}}, 30,
             "Stacked\nTemporary: kept in the app's own folder; at the next start the newest 30 are remembered", 1.0},
        Case{"NoStackOfItsOwnLeavesNoNoteAndTheOpacityAsItWas", {0, 1}, {{Own(3), true}, {Nights({0, 2}), true}}, 12,
             "", std::nullopt},
        Case{"SomeKeptSomeTemporary", {0, 1}, {{Own(0, "all"), true}, {Own(1), false}}, 12,
             "2 of 2 sessions have a stack of their own\nSome are saved, the others temporary", 1.0},
        Case{"OneOfTwoFiltersJoinedAndKept", {0, 1, 3, 4}, {{Nights({0, 1}), true}}, 12,
             "1 of 2 filters have a stack of all their nights\nSaved next to the frames", 0.55},
        Case{"BothFiltersJoinedAndNoOwnStacks", {0, 1, 3, 4}, {{Nights({0, 1}), false}, {Nights({3, 4}), false}}, 12,
             "2 of 2 filters have a stack of all their nights\n" + Temporary12, 1.0},
        Case{"AKeptJoinBesideATemporaryOwnStack", {0, 1}, {{Nights({0, 1}), true}, {Own(0), false}}, 12,
             "The stack of all 2 nights is made\n1 of 2 sessions have a stack of their own\n"
             "Some are saved, the others temporary",
             0.55},
        Case{"AKeptOwnStackBesideATemporaryJoin", {0, 1}, {{Nights({0, 1}), false}, {Own(0), true}, {Own(1), true}},
             12, "The stack of all 2 nights is made\n2 of 2 sessions have a stack of their own\n"
                 "Some are saved, the others temporary",
             1.0}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace halvorn::app
