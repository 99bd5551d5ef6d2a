/*
 * Builds rail menus from made-up sessions and checks which workflow entries they offer, in what
 * order, and what a triggered entry opens. Lines makes the rail nodes, NeedsOf supplies the
 * answers the menu asks its surroundings for, and the OpenWorkflows callback writes each opening
 * into a vector that the test then reads. RailMenu::Items is tested for one line and
 * RailMenu::PickedItems for several picked lines. Entries are triggered by index through a
 * MenuModel. Lines owns the nodes and sessions and the callback holds a reference to the vector,
 * so both are declared before the menu and outlive it.
 */
#include "viewmodels/menu/RailMenu.h"

#include "viewmodels/records/RailNode.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/report/planner/TargetPlan.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// Sessions of the named targets (no frames: the stack section is the needs' and stays empty here).
class Lines {
public:
    // Makes one session per name in targets and a node that points to them. The node gets raw
    // pointers, so the sessions must stay in m_sessions as long as the node is used. Both vectors
    // hold unique_ptr, so a returned reference stays valid when later calls make the vectors grow.
    RailNode& Line(const std::vector<QString>& targets) {
        std::vector<SessionGroup*> sessions;
        for (const QString& target : targets) {
            auto& session = m_sessions.emplace_back(std::make_unique<SessionGroup>());
            // The new session is already in the vector when its size is read, so the first id is
            // "s:1", and numbering runs on across all lines of the same object.
            session->Fill(QStringLiteral("s:%1").arg(m_sessions.size()), target, QStringLiteral("L"),
                          QStringLiteral("2025-03-27"), {});
            sessions.push_back(session.get());
        }
        return *m_nodes.emplace_back(std::make_unique<RailNode>(RailNodeKind::Target, QStringLiteral("line"),
                                                                QStringLiteral("line"), std::move(sessions)));
    }

private:
    // Declared before m_nodes, so the nodes are destroyed first and never outlive the sessions
    // they point to.
    std::vector<std::unique_ptr<SessionGroup>> m_sessions;
    std::vector<std::unique_ptr<RailNode>> m_nodes;
};

struct Opened {
    QString Target;
    // No value means the target was opened alone; a list holds the targets to process as one, the
    // opened target included.
    std::optional<std::vector<QString>> Joined;
};

// Needs that answer as the case says and keep what the workflow entries open.
RailMenu::Needs NeedsOf(bool colour, bool camera, bool mosaic, std::vector<QString> similar,
                        std::vector<Opened>& opened) {
    // The answers are fixed, whatever sessions or names the menu asks about. PlanFor gives a null
    // plan, so the plan section can show only its note. ColourKeptBack is left unset here, and the
    // test for too few frames fills it in. The vector opened is captured by reference and must
    // outlive every menu built from these needs, while similar is copied into its lambda.
    return {.StackEntries = [](RailNode&) { return QVariantList{}; },
            .ActOnStackEntry = [](const QVariantMap&) {},
            .PlanFor = [](const QString&) { return std::shared_ptr<TargetPlan>(); },
            .OpenPlan = [](std::shared_ptr<TargetPlan>) {},
            .ScannedTargetCount = [] { return std::size_t{1}; },
            .OpenMosaic = [] {},
            .OffersColour = [colour](const std::vector<SessionGroup*>&) { return colour; },
            .HasCameraFrames = [camera](const std::vector<SessionGroup*>&) { return camera; },
            .FormsMosaic = [mosaic](const std::vector<QString>&) { return mosaic; },
            .TargetsToJoin = [similar](const QString&) { return similar; },
            .OpenWorkflows = [&opened](const QString& target, std::optional<std::vector<QString>> joined) {
                opened.push_back({target, std::move(joined)});
            }};
}

// The workflow entries of a menu as "text|hint", in order.
std::vector<std::string> WorkflowEntries(const std::vector<MenuItem>& items) {
    // The prefix "Workflows" matches both the plain entry and the "Workflows with …" ones. Whether
    // an entry is enabled is not looked at, so a disabled one would be listed too.
    std::vector<std::string> found;
    for (const MenuItem& item : items) {
        if (item.What == MenuItem::Kind::Entry && item.Text.startsWith(QStringLiteral("Workflows"))) {
            found.push_back((item.Text + QLatin1Char('|') + item.Hint).toStdString());
        }
    }
    return found;
}

// One line's targets, the answers NeedsOf gives for it, and the entries expected as "text|hint".
// An empty Expected means that the menu has no workflow entry at all.
struct SectionCase {
    const char* Name;
    std::vector<QString> Targets;
    bool Colour;
    bool Camera;
    bool Mosaic;
    std::vector<QString> Similar;
    std::vector<std::string> Expected;
};

class WorkflowSectionTable : public ::testing::TestWithParam<SectionCase> {};

TEST_P(WorkflowSectionTable, OffersTheWorkflowsItsConditionsAllow) {
    const SectionCase& c = GetParam();
    Lines lines;
    std::vector<Opened> opened;
    const std::vector<MenuItem> items =
        RailMenu::Items(lines.Line(c.Targets), NeedsOf(c.Colour, c.Camera, c.Mosaic, c.Similar, opened));
    EXPECT_EQ(WorkflowEntries(items), c.Expected);
}

// Two more than the menu offers to join, so the last two, f and g, must be missing from the
// expected entries.
const std::vector<QString> SevenSimilar = {"M 31 a", "M 31 b", "M 31 c", "M 31 d", "M 31 e", "M 31 f", "M 31 g"};

// Names are compared trimmed and without case: "M 31" and "m 31 " are one target and get the step
// by step entry. Either a colour picture or a colour camera is enough for one target. Two targets
// get nothing unless they form a mosaic, and a mosaic needs neither colour answer but offers no
// joining, even with a similar target at hand. The case names become part of the test names, so
// they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    RailMenu, WorkflowSectionTable,
    ::testing::Values(
        SectionCase{"OneTargetWithAColourPicture", {"M 31", "m 31 "}, true, false, false, {},
                    {"Workflows…|process step by step"}},
        SectionCase{"OneTargetOfAColourCamera", {"M 31"}, false, true, false, {},
                    {"Workflows…|process step by step"}},
        SectionCase{"MonoSessionsWithoutAPictureOfferNone", {"M 31"}, false, false, false, {"M 31 b"}, {}},
        SectionCase{"TwoTargetsThatAreNoMosaicOfferNone", {"M 31", "NGC 7000"}, true, true, false, {}, {}},
        SectionCase{"TheMosaicsPanelsOfferTheMosaicAndNoJoining", {"M31_1", "M31_2"}, false, false, true, {"M31"},
                    {"Workflows…|stack, stitch & combine mosaic"}},
        SectionCase{"AMosaicNeedsNoColourOfItsOwn", {"M31_1"}, false, false, true, {},
                    {"Workflows…|stack, stitch & combine mosaic"}},
        SectionCase{"ALineWithoutATargetNameOffersNone", {" "}, true, true, false, {"M 31"}, {}},
        SectionCase{"SimilarTargetsUpToFive", {"M 31"}, true, false, false, SevenSimilar,
                    {"Workflows…|process step by step", "Workflows with M 31 a…|frames of both targets together",
                     "Workflows with M 31 b…|frames of both targets together",
                     "Workflows with M 31 c…|frames of both targets together",
                     "Workflows with M 31 d…|frames of both targets together",
                     "Workflows with M 31 e…|frames of both targets together"}}),
    [](const ::testing::TestParamInfo<SectionCase>& info) { return std::string(info.param.Name); });

// Finds the first item whose whole text matches, or gives -1. Callers check for a result of at
// least 0 before they use it as an index, because the cast to size_t would turn -1 into a huge
// number.
int IndexOf(const std::vector<MenuItem>& items, const QString& text) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].Text == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TEST(RailMenuWorkflows, TheEntriesOpenTheTargetAloneOrJoinedAndComeBeforeThePlan) {
    Lines lines;
    std::vector<Opened> opened;
    MenuModel menu(RailMenu::Items(lines.Line({" M 31 "}), NeedsOf(true, false, false, {"M31 Panel"}, opened)));
    const int workflows = IndexOf(menu.Items(), QStringLiteral("Workflows…"));
    const int joined = IndexOf(menu.Items(), QStringLiteral("Workflows with M31 Panel…"));
    // With no plan from NeedsOf, this note stands for the plan section, and its index shows that
    // the section comes after the workflow entries.
    const int plan = IndexOf(menu.Items(), QString::fromLatin1(TargetPlan::MissingHeadersNote));
    ASSERT_GE(workflows, 0);
    EXPECT_EQ(menu.Items()[static_cast<std::size_t>(workflows) - 1].What, MenuItem::Kind::Separator);
    EXPECT_EQ(joined, workflows + 1);
    EXPECT_GT(plan, joined);
    // The line was made with " M 31 ", so the tip also shows that the name is trimmed before it is
    // put into a text.
    EXPECT_EQ(menu.Items()[static_cast<std::size_t>(joined)].ToolTip,
              QStringLiteral("Process M 31 and M31 Panel as one target: the frames of both are stacked together"));

    ASSERT_TRUE(menu.Trigger(workflows));
    ASSERT_TRUE(menu.Trigger(joined));
    ASSERT_EQ(opened.size(), 2U);
    EXPECT_EQ(opened[0].Target, QStringLiteral("M 31"));
    EXPECT_FALSE(opened[0].Joined.has_value()) << "the target alone: what an earlier entry joined is cleared";
    EXPECT_EQ(opened[1].Target, QStringLiteral("M 31"));
    // The list starts with the line's own target and the similar one follows. Comparing the
    // optional with a vector also fails if the optional is empty.
    EXPECT_EQ(opened[1].Joined, (std::vector<QString>{"M 31", "M31 Panel"}));
}

// A target whose filters would give a colour picture but for too few frames of one: "Workflows…" is there,
// disabled, with the reason as its tip; without a reason it is not there at all.
TEST(RailMenuWorkflows, TooFewFramesShowTheWorkflowsDisabledWithTheReason) {
    Lines lines;
    std::vector<Opened> opened;
    const QString reason = QStringLiteral("A color picture needs at least 2 usable frames of each filter: G has 1.");
    // All conditions are false, so without a reason from ColourKeptBack the menu would have no
    // workflow entry.
    RailMenu::Needs needs = NeedsOf(false, false, false, {}, opened);
    needs.ColourKeptBack = [reason](const std::vector<SessionGroup*>&) { return reason; };
    MenuModel menu(RailMenu::Items(lines.Line({"M 94"}), needs));
    const int workflows = IndexOf(menu.Items(), QStringLiteral("Workflows…"));
    ASSERT_GE(workflows, 0);
    const MenuItem& entry = menu.Items()[static_cast<std::size_t>(workflows)];
    EXPECT_FALSE(entry.Enabled);
    EXPECT_EQ(entry.ToolTip, reason);
    EXPECT_EQ(entry.Hint, QStringLiteral("too few frames"));
    // The return value is not checked; what counts is that the callback was not called.
    menu.Trigger(workflows);
    EXPECT_TRUE(opened.empty()) << "a disabled entry opens nothing";

    // An empty text means no reason. The entry then disappears instead of staying disabled, and
    // IndexOf gives -1.
    needs.ColourKeptBack = [](const std::vector<SessionGroup*>&) { return QString(); };
    EXPECT_LT(IndexOf(RailMenu::Items(lines.Line({"M 94"}), needs), QStringLiteral("Workflows…")), 0);
}

struct PickedCase {
    const char* Name;
    // One inner list for each picked line, with the target name of each of its sessions.
    std::vector<std::vector<QString>> Lines;
    std::vector<std::string> Expected; // "kind:text"
    std::vector<QString> Joined;       // what the entry opens; empty: no entry
};

class PickedMenuTable : public ::testing::TestWithParam<PickedCase> {};

// Turns the whole menu into "kind:text" strings, so a missing, extra or misplaced item fails the
// comparison. The index of the entry is kept on the way, to trigger it afterwards.
TEST_P(PickedMenuTable, OffersThePickedTargetsAsOne) {
    const PickedCase& c = GetParam();
    Lines lines;
    std::vector<RailNode*> picked;
    for (const auto& targets : c.Lines) {
        picked.push_back(&lines.Line(targets));
    }
    std::vector<Opened> opened;
    MenuModel menu(RailMenu::PickedItems(picked, NeedsOf(false, false, false, {}, opened)));
    std::vector<std::string> shape;
    int entry = -1;
    for (std::size_t i = 0; i < menu.Items().size(); ++i) {
        const MenuItem& item = menu.Items()[i];
        shape.push_back((MenuItem::KindName(item.What) + QLatin1Char(':') + item.Text).toStdString());
        if (item.What == MenuItem::Kind::Entry) {
            entry = static_cast<int>(i);
        }
    }
    EXPECT_EQ(shape, c.Expected);
    // Without targets to join there must be no entry, and the test ends here because there is
    // nothing to trigger.
    if (c.Joined.empty()) {
        EXPECT_EQ(entry, -1);
        return;
    }
    ASSERT_TRUE(menu.Trigger(entry));
    ASSERT_EQ(opened.size(), 1U);
    // The first of the sorted targets is the one the workflows open under.
    EXPECT_EQ(opened[0].Target, c.Joined.front());
    EXPECT_EQ(opened[0].Joined, c.Joined);
}

// Carries the "note:" prefix because it is compared with the "kind:text" strings of the test
// above.
constexpr auto OneTargetNote = "note:The picked lines are of one target. Pick lines of two or more targets (Ctrl or "
                               "Shift click) to process them as one.";

// The heading counts lines, while the entry counts different targets. In the last case the four
// names "ngc 7000", "M 31", "IC 5070" and "m 31" make three targets, and the spelling "M 31",
// which comes first, is kept.
INSTANTIATE_TEST_SUITE_P(
    RailMenu, PickedMenuTable,
    ::testing::Values(
        PickedCase{"TwoLinesOfOneTarget", {{"M 31"}, {"m 31"}}, {"heading:2 lines picked", OneTargetNote}, {}},
        PickedCase{"BlankNamesDoNotCount", {{"M 31"}, {" "}}, {"heading:2 lines picked", OneTargetNote}, {}},
        PickedCase{"TargetsSortedIgnoringCaseEachOnce",
                   {{"ngc 7000", "M 31"}, {"IC 5070"}, {"m 31"}},
                   {"heading:3 lines picked", "entry:Workflows with 3 targets together…",
                    "note:IC 5070 · M 31 · ngc 7000"},
                   {"IC 5070", "M 31", "ngc 7000"}}),
    [](const ::testing::TestParamInfo<PickedCase>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace halvorn::app
