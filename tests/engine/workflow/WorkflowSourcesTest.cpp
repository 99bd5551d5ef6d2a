/*
 * Checks how scanned sessions are sorted into the sources of a workflow: the sessions of a target,
 * the filter roles with enough frames, the panels of a mosaic and the colour camera sessions.
 * Scanned builds the sessions, and its list of pointers goes to the functions under test, so it
 * must live as long as their results are used. The last tests cover which other targets are
 * offered for joining and the key shared by sessions that belong together.
 */
#include "workflow/WorkflowSources.h"

#include "measure/FrameResult.h"
#include "workflow/SessionFilters.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace halvorn {
namespace {

// Sessions of chosen targets, filters and usable frame counts; the deques keep every record in place.
class Scanned {
public:
    // Adds a session with the given number of good frames; 0 gives a session without frames. The
    // running number keeps keys apart for equal targets and filters: the first is "M 1|R|0". The
    // returned reference stays valid through later calls, because a deque does not move its
    // elements when it grows at the end.
    const SessionFacts& Add(const std::string& target, const std::string& filter, int usable, bool colour = false) {
        SessionFacts& session =
            m_sessions.emplace_back(SessionFacts{.Key = target + "|" + filter + "|" + std::to_string(m_sessions.size()),
                                                 .Target = target,
                                                 .Filter = filter});
        for (int i = 0; i < usable; ++i) {
            FrameResult& frame = m_frames.emplace_back();
            frame.Verdict = "good";
            frame.Filter = filter;
            // The bin is what tells colour camera frames, 2, from mono ones, 1.
            frame.AnalysisBin = colour ? 2 : 1;
            session.Frames.push_back(&frame);
        }
        m_list.push_back(&session);
        return session;
    }
    const std::vector<const SessionFacts*>& List() const { return m_list; }

private:
    std::deque<FrameResult> m_frames;
    std::deque<SessionFacts> m_sessions;
    std::vector<const SessionFacts*> m_list;
};

std::vector<std::string> NamesOf(const std::vector<SiblingPanel>& panels) {
    std::vector<std::string> names;
    for (const auto& panel : panels) {
        names.push_back(panel.Name);
    }
    return names;
}

TEST(WorkflowSources, NoTargetAndNoSelectionGiveNone) {
    Scanned scanned;
    scanned.Add("M 1", "R", 2);
    EXPECT_FALSE(WorkflowSourcing::Find(std::nullopt, {}, std::nullopt, scanned.List(), SessionFilters()));
    // Names that are empty or blank count as no selection. A selected target is trimmed, so " M 1
    // " below finds "M 1".
    EXPECT_FALSE(WorkflowSourcing::Find(std::nullopt, {" ", ""}, std::nullopt, scanned.List(), SessionFilters()));
    const auto selected = WorkflowSourcing::Find(std::nullopt, {}, std::string(" M 1 "), scanned.List(), {});
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->Target, "M 1");
}

struct RoleCase {
    std::string Name;
    std::vector<int> RedSessions;
    std::string Roles;
};

class WorkflowRoles : public testing::TestWithParam<RoleCase> {};

// Frames are added up over the sessions of a filter: 1 + 0 + 1 reaches the two that a role needs,
// 1 + 0 does not.
TEST_P(WorkflowRoles, ARoleNeedsTwoUsableFramesOverItsSessions) {
    Scanned scanned;
    for (const int usable : GetParam().RedSessions) {
        scanned.Add("M 1", "Red", usable);
    }
    scanned.Add("M 1", "Xyz", 5); // no role
    const auto sources = WorkflowSourcing::Find(std::string("M 1"), {}, std::nullopt, scanned.List(), {});
    ASSERT_TRUE(sources);
    EXPECT_EQ(sources->Roles, GetParam().Roles);
    // Sessions without a role or without usable frames are still listed, hence the one more for
    // "Xyz".
    EXPECT_EQ(sources->Sessions.size(), GetParam().RedSessions.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Counts, WorkflowRoles,
                         testing::Values(RoleCase{"SplitOverSessions", {1, 0, 1}, "R"},
                                         RoleCase{"OneFrameInAll", {1, 0}, ""}, RoleCase{"OneSessionEnough", {2}, "R"}),
                         [](const auto& info) { return info.param.Name; });

// Panels come in name order, not in the order added. Ha has two frames or more in both panels and
// becomes a panel role; OIII is in one panel, so it counts among the roles alone.
TEST(WorkflowSources, SiblingPanelsShareTheBaseNameAndGivePanelRoles) {
    Scanned scanned;
    scanned.Add("M31 Panel 2", "Ha", 2);
    scanned.Add("M31 Panel 1", "Ha", 3);
    scanned.Add("M31 Panel 1", "OIII", 2);
    scanned.Add("M 42", "Ha", 4);
    const auto sources = WorkflowSourcing::Find(std::string("M31 Panel 1"), {}, std::nullopt, scanned.List(), {});
    ASSERT_TRUE(sources);
    EXPECT_EQ(NamesOf(sources->Panels), (std::vector<std::string>{"M31 Panel 1", "M31 Panel 2"}));
    EXPECT_EQ(sources->PanelRoles, "H");
    EXPECT_EQ(sources->Roles, "HO");
}

// OIII has 2 and 3 frames in the two panels, which is enough in both. The single Ha frame is too
// few for either kind of role.
TEST(WorkflowSources, PanelRoleNeedsEnoughFramesInTwoPanels) {
    Scanned scanned;
    scanned.Add("M31 Panel 1", "OIII", 2);
    scanned.Add("M31 Panel 2", "Ha", 1);
    scanned.Add("M31 Panel 2", "OIII", 3);
    const auto sources = WorkflowSourcing::Find(std::string("M31 Panel 2"), {}, std::nullopt, scanned.List(), {});
    ASSERT_TRUE(sources);
    EXPECT_EQ(sources->PanelRoles, "O");
    EXPECT_EQ(sources->Roles, "O");
}

// With no usable frame in Panel 2 one panel is left, and one panel is no mosaic, so the list is
// empty.
TEST(WorkflowSources, SiblingsWithoutUsableFramesAreNoPanels) {
    Scanned scanned;
    scanned.Add("M31 Panel 1", "Ha", 3);
    scanned.Add("M31 Panel 2", "Ha", 0);
    EXPECT_TRUE(WorkflowSourcing::MosaicSiblingPanels("M31 Panel 1", {}, scanned.List()).empty());
    // The base name alone counts as one more panel.
    scanned.Add("M31", "Ha", 2);
    EXPECT_EQ(NamesOf(WorkflowSourcing::MosaicSiblingPanels("M31 Panel 1", {}, scanned.List())),
              (std::vector<std::string>{"M31", "M31 Panel 1"}));
}

// The chosen names are matched without regard to case and replace the panels found by base name.
// In the second call just one of the two names has sessions, so the base name of "M31_1" decides
// again.
TEST(WorkflowSources, PanelTargetsOverrideTheBaseNameOnlyWithTwoPanels) {
    Scanned scanned;
    scanned.Add("Veil East", "Ha", 2);
    scanned.Add("Veil West", "Ha", 2);
    scanned.Add("M31_1", "Ha", 2);
    scanned.Add("M31_2", "Ha", 2);
    EXPECT_EQ(NamesOf(WorkflowSourcing::MosaicSiblingPanels("M31_1", {"veil west", "Veil East"}, scanned.List())),
              (std::vector<std::string>{"Veil East", "Veil West"}));
    EXPECT_EQ(NamesOf(WorkflowSourcing::MosaicSiblingPanels("M31_1", {"Veil East", "Nowhere"}, scanned.List())),
              (std::vector<std::string>{"M31_1", "M31_2"}));
}

// "A" and "B" are joined, again whatever the case, so asking for "B" brings the sessions of both;
// "C" stays out.
TEST(WorkflowSources, JoinedTargetsBringTheirSessions) {
    Scanned scanned;
    scanned.Add("A", "R", 2);
    scanned.Add("B", "G", 2);
    scanned.Add("C", "B", 2);
    const SessionFilters joined({}, {"a", "B"});
    const auto sources = WorkflowSourcing::Find(std::string("B"), {}, std::nullopt, scanned.List(), joined);
    ASSERT_TRUE(sources);
    EXPECT_EQ(sources->Sessions.size(), 2U);
    EXPECT_EQ(sources->Roles, "RG");
}

// The two narrowband sessions give one entry in HaOiii, and the test leaves open which of them it
// is. Colour frames give no role letters, even with the filter "Ha".
TEST(WorkflowSources, ColourCameraSessionsByKind) {
    Scanned scanned;
    const SessionFacts& broadband = scanned.Add("M 8", "UV/IR", 3, true);
    const SessionFacts& dual = scanned.Add("M 8", "L-eNhance", 3, true);
    const SessionFacts& ha = scanned.Add("M 8", "Ha", 2, true);
    const auto sources = WorkflowSourcing::Find(std::string("M 8"), {}, std::nullopt, scanned.List(), {});
    ASSERT_TRUE(sources);
    EXPECT_EQ(sources->Broadband, (std::vector<const SessionFacts*>{&broadband}));
    EXPECT_EQ(sources->HaOiii.size(), 1U);
    EXPECT_TRUE(sources->HaOiii.front() == &dual || sources->HaOiii.front() == &ha);
    EXPECT_EQ(sources->Roles, "");
}

// Case, outer blanks and the space inside the name do not matter when names are compared. The
// target itself is not offered, and the two spellings of the west field become one, shown as first
// added. One usable frame is enough here, unlike for a role.
TEST(TargetsToJoin, OffersResemblingNamesOnceInNameOrder) {
    Scanned scanned;
    scanned.Add("NGC 7000", "Ha", 2);
    scanned.Add("ngc7000 west", "Ha", 1);
    scanned.Add("NGC7000 West ", "OIII", 1);
    scanned.Add("ngc 7000 east", "Ha", 1);
    scanned.Add("NGC 7000 gone", "Ha", 0); // no usable frame
    scanned.Add("M 31", "Ha", 2);
    scanned.Add("NG", "Ha", 2); // too short to resemble anything
    EXPECT_EQ(WorkflowSourcing::TargetsToJoin(" ngc 7000", scanned.List()),
              (std::vector<std::string>{"ngc 7000 east", "ngc7000 west"}));
    EXPECT_TRUE(WorkflowSourcing::TargetsToJoin("NG", scanned.List()).empty());
}

// The key is the base name without its panel part and the filter, both trimmed and in capitals: "
// M31 Panel 1" with "ha " and "m31_2" with "Ha" both give "M31|HA".
TEST(WorkflowSetKey, NightsAndPanelsShareOneKey) {
    Scanned scanned;
    const SessionFacts& a = scanned.Add(" M31 Panel 1", "ha ", 1);
    const SessionFacts& b = scanned.Add("m31_2", "Ha", 1);
    EXPECT_EQ(WorkflowSourcing::WorkflowSetKey(a), "M31|HA");
    EXPECT_EQ(WorkflowSourcing::WorkflowSetKey(a), WorkflowSourcing::WorkflowSetKey(b));
}

} // namespace
} // namespace halvorn
