/*
 * Tests how sessions are sorted by filter and colour, how their exposure is labelled, and how the
 * nights of one target are joined and found again by key. The Sessions helper owns the frames that
 * the sessions point to, and StoredTypes plays the user's stored filter types, which
 * SessionFilters asks through a lookup function. A stored type overrides what the filter name
 * suggests, but for colour sessions only. The last tests make a round trip: JoinNights writes the
 * joined key and JoinedSessions reads it back.
 */
#include "workflow/SessionFilters.h"

#include "common/NumberCulture.h"
#include "measure/FrameResult.h"
#include "workflow/ExposureLabel.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {
namespace {

// Frames and sessions made in the test; the deque keeps every record where the sessions point.
class Sessions {
public:
    // Builds a session of equal frames. The running number at the end keeps keys apart when target
    // and filter are the same; zero frames give a session that exists but holds nothing.
    SessionFacts Make(const std::string& target, const std::string& filter, int frames, bool colour = false,
                      const std::string& verdict = "good") {
        SessionFacts session{
            .Key = target + "|" + filter + "|" + std::to_string(m_next++), .Target = target, .Filter = filter};
        for (int i = 0; i < frames; ++i) {
            session.Frames.push_back(&Frame(filter, colour, verdict));
        }
        return session;
    }
    const FrameResult& Frame(const std::string& filter, bool colour, const std::string& verdict = "good",
                             std::optional<std::string> exposure = std::nullopt) {
        // A deque does not move its elements when one is added at the end, so pointers handed out
        // earlier stay valid. A vector could leave them dangling when it grows.
        FrameResult& frame = m_frames.emplace_back();
        frame.Path = "/frames/" + std::to_string(m_frames.size()) + ".fits";
        frame.Filter = filter;
        // An analysis bin of 2 is what marks a frame as coming from a colour camera in these
        // tests; 1 is mono.
        frame.AnalysisBin = colour ? 2 : 1;
        frame.Verdict = verdict;
        frame.ExpTime = std::move(exposure);
        return frame;
    }

private:
    std::deque<FrameResult> m_frames;
    int m_next = 0;
};

// A stored-type table as the filter-type store answers it: base target and filter, compared as typed here.
struct StoredTypes {
    std::map<std::pair<std::string, std::string>, int> Types;
    SessionFilters::TypeLookup Lookup() const {
        // The function keeps a pointer to this table and copies nothing, so the table must outlive
        // every SessionFilters made from it.
        return [this](std::string_view target, std::string_view filter) -> std::optional<int> {
            const auto found = Types.find({std::string(target), std::string(filter)});
            // An absent entry is reported as nullopt and not as 0, because 0 is itself a stored
            // choice: broadband.
            return found == Types.end() ? std::nullopt : std::optional<int>(found->second);
        };
    }
};

// "Ha" on a colour camera does not become the mono role H. With nothing stored it counts as
// dual-band kind 1, named HaOiii.
TEST(SessionFilters, ColourHaSessionIsDualBandUntilTheUserStoresBroadband) {
    Sessions make;
    const SessionFacts session = make.Make("NGC 7000", "Ha", 3, true);
    StoredTypes stored;
    const SessionFilters unset(stored.Lookup());
    EXPECT_EQ(unset.RoleOf(session), std::nullopt);
    EXPECT_EQ(unset.DualBandKindOf(session), 1);
    EXPECT_EQ(FilterTypeName(unset.FilterTypeOf(session)), "HaOiii");
    EXPECT_EQ(unset.DualBandHaOiiiSessions({&session}).size(), 1U);

    // Stored type 0 is broadband. The same session now moves from the dual-band list to the
    // broadband list and still has no role.
    stored.Types[{"NGC 7000", "Ha"}] = 0;
    const SessionFilters chosen(stored.Lookup());
    EXPECT_EQ(chosen.RoleOf(session), std::nullopt);
    EXPECT_EQ(chosen.DualBandKindOf(session), 0);
    EXPECT_EQ(chosen.BroadbandCameraSessions({&session}).size(), 1U);
    EXPECT_TRUE(chosen.DualBandHaOiiiSessions({&session}).empty());
}

TEST(SessionFilters, MonoHaHasItsRoleAndIsNarrowband) {
    Sessions make;
    const SessionFacts session = make.Make("M 16", "Ha", 2);
    const SessionFilters filters;
    // The same filter name on a mono frame does give the role, and the session counts as having no
    // camera frames.
    EXPECT_EQ(filters.RoleOf(session), 'H');
    EXPECT_FALSE(filters.HasCameraFrames({&session}));
    EXPECT_TRUE(filters.IsNarrowbandFrame(*session.Frames.front(), "M 16"));
    EXPECT_FALSE(filters.IsNarrowbandFrame(make.Frame("Red", false), "M 16"));
}

TEST(SessionFilters, StoredTypeIsLookedUpUnderTheBaseTargetName) {
    Sessions make;
    const SessionFacts panel = make.Make("M31 Panel 2", "L-eXtreme", 2, true);
    StoredTypes stored;
    // The type is stored under "M31" while the session's target is "M31 Panel 2", so the panel
    // ending must be taken off before the lookup. Every panel then shares one stored type.
    stored.Types[{"M31", "L-eXtreme"}] = 2;
    const SessionFilters filters(stored.Lookup());
    EXPECT_EQ(filters.DualBandKindOf(panel), 2);
    EXPECT_TRUE(filters.IsNarrowbandFrame(*panel.Frames.front(), "M31 Panel 2"));
}

// When targets are joined, the type is searched through the listed names in order and the first
// one stored is taken. Nothing is stored for "A", so the search goes on to "B" and finds 1. The
// session's own target " a " must match "A" despite its blanks and small letter.
TEST(SessionFilters, JoinedTargetsTakeTheFirstStoredType) {
    Sessions make;
    const SessionFacts a = make.Make(" a ", "Dual", 2, true);
    StoredTypes stored;
    stored.Types[{"B", "Dual"}] = 1;
    EXPECT_EQ(SessionFilters(stored.Lookup(), {"A", "B"}).DualBandKindOf(a), 1);
    // One name alone is no joining, and a target outside the list reads its own.
    EXPECT_EQ(SessionFilters(stored.Lookup(), {"A"}).ChosenFilterType(a), std::nullopt);
    EXPECT_EQ(SessionFilters(stored.Lookup(), {"C", "B"}).ChosenFilterType(a), std::nullopt);
}

// A mono session ignores the stored 0 and keeps its role. If the choice applied, a mono Ha stack
// would lose its place in the narrowband recipes.
TEST(SessionFilters, StoredTypesApplyToColourSessionsOnly) {
    Sessions make;
    const SessionFacts mono = make.Make("M 8", "Ha", 2);
    StoredTypes stored;
    stored.Types[{"M 8", "Ha"}] = 0;
    const SessionFilters filters(stored.Lookup());
    EXPECT_EQ(filters.ChosenFilterType(mono), std::nullopt);
    EXPECT_EQ(filters.RoleOf(mono), 'H');
}

// Frames are added up per filter, and the filter with the most frames wins. Names are compared
// without regard to case or outer blanks, so "L-Pro" and "l-pro " count as one.
TEST(SessionFilters, BestColourFilterTakesTheFirstOnATieAndNeedsTwoFrames) {
    Sessions make;
    const SessionFacts first = make.Make("M 42", "UV/IR", 3, true);
    const SessionFacts second = make.Make("M 42", "L-Pro", 3, true);
    const SessionFacts secondAgain = make.Make("M 42", "l-pro ", 0, true);
    const SessionFilters filters;
    // L-Pro has 3 + 0 frames against 3 for UV/IR: a tie, and the first filter stays.
    EXPECT_EQ(filters.BroadbandCameraSessions({&first, &second, &secondAgain}),
              (std::vector<const SessionFacts*>{&first}));
    const SessionFacts more = make.Make("M 42", "l-pro", 1, true);
    // One more frame makes it 3 + 1 = 4 against 3. All sessions of the winning filter come back,
    // not just the largest.
    EXPECT_EQ(filters.BroadbandCameraSessions({&first, &second, &more}),
              (std::vector<const SessionFacts*>{&second, &more}));
    const SessionFacts single = make.Make("M 42", "UV/IR", 1, true);
    // A single frame is too few to stack, so no filter is chosen at all.
    EXPECT_TRUE(filters.BroadbandCameraSessions({&single}).empty());
}

TEST(SessionFilters, UsableFramesLeaveOutRejectedFailedAndDarkFrames) {
    Sessions make;
    SessionFacts session = make.Make("M 1", "R", 2);
    session.Frames.push_back(&make.Frame("R", false, "bad"));
    session.Frames.push_back(&make.Frame("R", false, "unknown"));
    FrameResult failed;
    failed.Error = "Truncated FITS data";
    FrameResult dark;
    dark.ImageType = "Dark Frame";
    // These two live on the stack and not in the helper; the session merely points to them, which
    // holds for the length of this test.
    session.Frames.push_back(&failed);
    session.Frames.push_back(&dark);
    // The two good frames and the "unknown" one count, which makes 3. An unknown verdict is no
    // rejection, while a bad verdict, a read error and a dark frame each leave a frame out.
    EXPECT_EQ(SessionFilters::UsableFrames(session), 3);
}

// Exposure texts as they stand in frame headers, with the seconds and the label expected. A
// nullopt is a frame without an exposure.
struct ExposureCase {
    std::string Name;
    std::vector<std::optional<std::string>> Exposures;
    double Seconds;
    std::string Label;
};

class SessionExposure : public testing::TestWithParam<ExposureCase> {};

// The exposures are read as numbers, rounded to tenths and counted, and the most frequent one
// names the session.
TEST_P(SessionExposure, TakesTheMostCommonExposure) {
    Sessions make;
    SessionFacts session{.Target = "M 1", .Filter = "L"};
    for (const auto& exposure : GetParam().Exposures) {
        session.Frames.push_back(&make.Frame("L", false, "good", exposure));
    }
    const ExposureLabel label = ExposureLabelOf(session, NumberCulture::Invariant());
    EXPECT_DOUBLE_EQ(label.Seconds, GetParam().Seconds);
    EXPECT_EQ(label.Label, GetParam().Label);
}

// The tie has 120 and 60 twice each and keeps 120, the one seen first. 30.04 and 29.96 both round
// to 30.0 and together outnumber 10. The half-even rule gives 0.2 for 0.25, and "2 s" for 2.5,
// where the seconds themselves stay 2.5. Zero, negative and unreadable texts are skipped, and
// "1,5" is unreadable because headers use a point. With nothing left the seconds are 0 and the
// label says so.
INSTANTIATE_TEST_SUITE_P(
    Exposures, SessionExposure,
    testing::Values(ExposureCase{"MostFramesWin", {"300", "300", "180"}, 300, "300 s"},
                    ExposureCase{"TieKeepsFirst", {"120", "60", "60", "120"}, 120, "120 s"},
                    ExposureCase{"ShortRoundsToTenthsHalfEven", {"0.25"}, 0.2, "0.2 s"},
                    ExposureCase{"LabelRoundsHalfEven", {" 2.5 "}, 2.5, "2 s"},
                    ExposureCase{"TenthsJoinNearValues", {"30.04", "29.96", "10"}, 30, "30 s"},
                    ExposureCase{"ExponentParses", {"1.2e2"}, 120, "120 s"},
                    ExposureCase{"NoneParsable", {std::nullopt, "abc", "0", "-5", "1,5"}, 0, "unknown exposure"},
                    ExposureCase{"NoFrames", {}, 0, "unknown exposure"}),
    [](const auto& info) { return info.param.Name; });

TEST(SessionExposure, UsesTheCultureDecimalSeparator) {
    Sessions make;
    SessionFacts session{.Filter = "L"};
    session.Frames.push_back(&make.Frame("L", false, "good", "0.5"));
    NumberCulture comma;
    comma.DecimalSeparator = ",";
    // The culture changes the label alone: the header text "0.5" is still read with a point.
    EXPECT_EQ(ExposureLabelOf(session, comma).Label, "0,5 s");
}

// The sessions are passed in the wrong order on purpose; the result has to follow the night, not
// the argument order.
TEST(JoinNights, OrdersByNightAndJoinsFrames) {
    Sessions make;
    SessionFacts later = make.Make("M 1", "R", 1);
    later.Night = "2024-02-02";
    SessionFacts earlier = make.Make("M 1", "R", 2);
    earlier.Night = "2024-01-01";
    const SessionFacts joined = JoinNights({&later, &earlier});
    EXPECT_TRUE(joined.IsAllNights);
    EXPECT_EQ(joined.NightCount, 2);
    EXPECT_EQ(joined.Night, "2 nights");
    // The joined key is "all" and then each session's key in night order, with the separator
    // between them. JoinedSessions relies on this form.
    EXPECT_EQ(joined.Key, "all\x1f" + earlier.Key + "\x1f" + later.Key);
    EXPECT_EQ(joined.Frames.size(), 3U);
    EXPECT_EQ(joined.Frames.front(), earlier.Frames.front());
    // A single night is handed back unchanged, with its own key and night and without the
    // all-nights mark.
    EXPECT_EQ(JoinNights({&later}), later);
}

// Session keys hold the separator between their fields, as the scan's keys do; the joined key is read back into
// the sessions it joins by whole keys, also where one key runs on into another.
TEST(JoinedSessions, ReadsTheJoinedKeyBackIntoItsSessions) {
    // The separator stands apart: written into one literal, "\x1f20" would be a single (out of range) character.
    const std::string s = "\x1f";
    // The third key is the beginning of all the others, and the fourth is the beginning of the
    // second. Cutting the joined key at every separator, or taking the first key that fits, would
    // therefore go wrong.
    const std::vector<std::string> keys{"Cam" + s + "M 1" + s + "R" + s + "20" + s + "2025-06-29",
                                        "Cam" + s + "M 1" + s + "R" + s + "10" + s + "2024-07-30", "Cam" + s + "M 1",
                                        "Cam" + s + "M 1" + s + "R" + s + "10"};
    const std::string joined = "all\x1f" + keys[1] + "\x1f" + keys[0];
    // The result holds positions in the list of keys, in the order in which the joined key names
    // them: the 2024 night is at 1 and comes first.
    EXPECT_EQ(JoinedSessions(joined, keys), (std::vector<std::size_t>{1, 0}));
    // "Cam · M 1" then "R · 10 · ..." is no session: the search goes on to the whole key.
    EXPECT_EQ(JoinedSessions("all\x1f" + keys[3] + "\x1f" + keys[0], keys), (std::vector<std::size_t>{3, 0}));
    // One missing night refuses the whole key; the nights that are still there are not returned as
    // a partial answer.
    EXPECT_EQ(JoinedSessions(joined, {keys[0]}), std::nullopt) << "a night no longer scanned";
    EXPECT_EQ(JoinedSessions(keys[0], keys), std::nullopt) << "no joined key";
    EXPECT_EQ(JoinedSessions("all", keys), std::nullopt);
    // A separator at the end promises another key, and none follows.
    EXPECT_EQ(JoinedSessions(joined + "\x1f", keys), std::nullopt);

    Sessions make;
    SessionFacts later = make.Make("M 1", "R", 1);
    later.Key = keys[0];
    later.Night = "2025-06-29";
    SessionFacts earlier = make.Make("M 1", "R", 2);
    earlier.Key = keys[1];
    earlier.Night = "2024-07-30";
    // Closes the circle with a key written by JoinNights itself, so the two functions cannot drift
    // apart in format.
    EXPECT_EQ(JoinedSessions(JoinNights({&later, &earlier}).Key, keys), (std::vector<std::size_t>{1, 0}));
}

} // namespace
} // namespace halvorn
