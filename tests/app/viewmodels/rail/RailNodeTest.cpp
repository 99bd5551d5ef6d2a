/*
 * Tests how sessions are laid out as nodes in the rail: by folder, by target, or flat, and which
 * of the lines are visible while parents are folded. Sessions are built in memory from one frame
 * each, handed to a layout, and the resulting nodes are written out as indented text, so one
 * comparison covers order, nesting, labels and keys. The small helpers for common folders, filter
 * order and target spelling are checked directly as well.
 */
#include "viewmodels/records/RailNode.h"

#include "viewmodels/rail/RailModel.h"

#include "viewmodels/common/FrameRow.h"
#include "viewmodels/records/SessionGroup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// One node per line: its depth in blanks, its label and its key.
std::vector<std::string> Lines(const std::vector<RailNode*>& nodes) {
    std::vector<std::string> lines;
    for (RailNode* top : nodes) {
        // Walks a parent before its children, which makes the indented lines read as the tree
        // itself.
        for (const RailNode* node : top->SelfAndDescendants()) {
            lines.push_back(std::string(static_cast<std::size_t>(2 * node->Depth()), ' ') +
                            node->Label().toStdString() + " [" + node->Key().toStdString() + "]");
        }
    }
    return lines;
}

// Owns what the nodes refer to: the rows, their look and the sessions. The layouts return raw
// pointers, so nodes that go through Laid() are recorded here and deleted at the end. Those handed
// to a RailModel are not recorded.
class RailNodeTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so these nodes go while the containers of rows and
    // sessions still exist.
    ~RailNodeTest() override {
        for (RailNode* node : m_nodes) {
            delete node;
        }
    }

    // A session of one frame in the folder.
    SessionGroup* Session(const std::string& folder, const QString& target, const QString& filter, const QString& night,
                          const std::string& exposure = "300") {
        auto result = std::make_shared<FrameResult>();
        // The running number keeps paths apart within one folder: the first frame is f0.fits, the
        // next f1.fits.
        result->Path = folder + "/f" + std::to_string(m_rows.size()) + ".fits";
        result->ImageType = "Light Frame";
        result->ExpTime = exposure;
        m_rows.push_back(std::make_unique<FrameRow>(result, m_look));
        auto session = std::make_unique<SessionGroup>();
        // The key joins target, filter, night and exposure with bars. It returns after "s:" in the
        // expected lines, with the target spelled as it was given.
        session->Fill(target + "|" + filter + "|" + night + "|" + QString::fromStdString(exposure), target, filter,
                      night, {m_rows.back().get()});
        // Row and session point at each other. The session lives on the heap, so its address stays
        // good when the unique_ptr moves into the vector and when the vector grows.
        m_rows.back()->SetSession(session.get());
        m_sessions.push_back(std::move(session));
        return m_sessions.back().get();
    }

    // Borrowed pointers in the order of adding. The layouts that sort have to do so themselves.
    std::vector<SessionGroup*> All() const {
        std::vector<SessionGroup*> all;
        for (const auto& session : m_sessions) {
            all.push_back(session.get());
        }
        return all;
    }

    // Keeps the top nodes for deletion and returns them as text. Use it once for a layout: the
    // same nodes passed twice would be deleted twice.
    std::vector<std::string> Laid(std::vector<RailNode*> nodes) {
        m_nodes.insert(m_nodes.end(), nodes.begin(), nodes.end());
        return Lines(nodes);
    }

    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    std::vector<std::unique_ptr<FrameRow>> m_rows;
    std::vector<std::unique_ptr<SessionGroup>> m_sessions;
    std::vector<RailNode*> m_nodes;
};

TEST_F(RailNodeTest, FolderChainsCollapseAndATargetsNightGroupsItsFilters) {
    Session("/x/2024/M31", "M31", "Ha", "2024-03-09");
    Session("/x/2024/M31", "M31", "OIII", "2024-03-09");
    Session("/x/2025", "M42", "L", "2025-01-02");
    Session("/x/2025", "m 101", "", "2025-01-03");
    // The common folder /x is left out. 2024 holds nothing but M31, so the two become one line.
    // Two filters in one night give a group, a single session stays one leaf. "m 101" comes before
    // "M42" whatever its case. The literal is split after \x1f because a hex escape would swallow
    // the digits of the year.
    EXPECT_EQ(Laid(RailNode::Tree(All())), (std::vector<std::string>{
                                               "2024 / M31 [d:/2024 / M31]",
                                               "  M31 · 2024-03-09 [n:/2024 / M31/M31\x1f"
                                               "2024-03-09]",
                                               "    Ha [s:M31|Ha|2024-03-09|300]",
                                               "    OIII [s:M31|OIII|2024-03-09|300]",
                                               "2025 [d:/2025]",
                                               "  m 101 · 2025-01-03 [s:m 101||2025-01-03|300]",
                                               "  M42 · L · 2025-01-02 [s:M42|L|2025-01-02|300]",
                                           }));
}

TEST_F(RailNodeTest, ARepeatedFilterInANightShowsEveryExposure) {
    Session("/n", "M31", "Ha", "2024-03-09", "300");
    Session("/n", "M31", "Ha", "2024-03-09", "600");
    Session("/n", "M31", "OIII", "2024-03-09", "300");
    // Ha occurs twice in the night, so the exposure is needed to tell the lines apart. It is then
    // added throughout the group, also to OIII, which occurs once.
    EXPECT_EQ(Laid(RailNode::Tree(All())), (std::vector<std::string>{
                                               "M31 · 2024-03-09 [n:/M31\x1f"
                                               "2024-03-09]",
                                               "  Ha · 300s [s:M31|Ha|2024-03-09|300]",
                                               "  Ha · 600s [s:M31|Ha|2024-03-09|600]",
                                               "  OIII · 300s [s:M31|OIII|2024-03-09|300]",
                                           }));
}

TEST_F(RailNodeTest, ByTargetGroupsFiltersAndNightsWithNoTargetLast) {
    Session("/n", "", "L", "2024-03-09");
    Session("/n", "M31", "OIII", "2024-03-09");
    Session("/n", "M31", "Ha", "2024-03-10");
    // The trailing blank does not make a second target: the session joins M31, while its own key
    // keeps the blank.
    Session("/n", "M31 ", "Ha", "2024-03-09");
    Session("/n", "Andromeda", "Ha", "2024-03-09");
    // A filter seen on two nights becomes a group with its nights in order, a filter seen on one
    // night a single line. Ha precedes OIII although it was added later. The session without a
    // target was added first and still comes last.
    EXPECT_EQ(Laid(RailNode::ByTarget(All())), (std::vector<std::string>{
                                                   "Andromeda [t:ANDROMEDA]",
                                                   "  Ha · 2024-03-09 [s:Andromeda|Ha|2024-03-09|300]",
                                                   "M31 [t:M31]",
                                                   "  Ha [f:M31\x1fHA]",
                                                   "    2024-03-09 [s:M31 |Ha|2024-03-09|300]",
                                                   "    2024-03-10 [s:M31|Ha|2024-03-10|300]",
                                                   "  OIII · 2024-03-09 [s:M31|OIII|2024-03-09|300]",
                                                   "No target [t:]",
                                                   "  L · 2024-03-09 [s:|L|2024-03-09|300]",
                                               }));
}

// The keyboard walks the tree's lines: a folded node hides everything below it, an unfolded one inside a folded one
// stays hidden.
TEST_F(RailNodeTest, TheShownNodesAreTheLinesOfTheUnfoldedParents) {
    Session("/x/2024/M31", "M31", "Ha", "2024-03-09");
    Session("/x/2024/M31", "M31", "OIII", "2024-03-09");
    Session("/x/2025", "M42", "L", "2025-01-02");
    RailModel model;
    // The nodes go to the model, not through Laid(), so the fixture does not delete them.
    model.ReplaceAll(RailNode::Tree(All()));
    const auto labels = [&model] {
        std::vector<std::string> shown;
        for (const RailNode* node : model.ShownNodes()) {
            shown.push_back(node->Label().toStdString());
        }
        return shown;
    };
    EXPECT_EQ(labels(), (std::vector<std::string>{"2024 / M31", "2025"}));
    RailNode* folder = model.TopLevel()[0];
    RailNode* night = folder->Children()[0];
    // The inner node is unfolded first on purpose: its own state alone must not bring its lines
    // into view.
    night->SetIsExpanded(true);
    EXPECT_EQ(labels(), (std::vector<std::string>{"2024 / M31", "2025"})) << "its folder is still folded";
    folder->SetIsExpanded(true);
    EXPECT_EQ(labels(), (std::vector<std::string>{"2024 / M31", "M31 · 2024-03-09", "Ha", "OIII", "2025"}));
    model.TopLevel()[1]->SetIsExpanded(true);
    // Folding the night hides Ha and OIII again but leaves its own line, since its folder is still
    // unfolded.
    night->SetIsExpanded(false);
    EXPECT_EQ(labels(), (std::vector<std::string>{"2024 / M31", "M31 · 2024-03-09", "2025", "M42 · L · 2025-01-02"}));
}

TEST_F(RailNodeTest, FlatListsOneLeafPerSessionInTheirOrder) {
    Session("/n", "M42", "L", "2025-01-02");
    // Nothing to make a label of: with target, filter and night empty the line reads "Session".
    Session("/n", "", "", "");
    EXPECT_EQ(Laid(RailNode::Flat(All())),
              (std::vector<std::string>{"M42 · L · 2025-01-02 [s:M42|L|2025-01-02|300]", "Session [s:|||300]"}));
}

TEST_F(RailNodeTest, SessionsInOneFolderSitAtTheTopAndFoldersWithoutACommonPartUnderTheTop) {
    Session("/a/b", "M31", "L", "2024-03-09");
    Session("/a/b", "M42", "L", "2024-03-09");
    // With one folder there is nothing to group by, so the two sessions are the top nodes
    // themselves.
    EXPECT_EQ(Laid(RailNode::Tree(All())).size(), 2u);
    m_sessions.clear();
    Session("/a/x", "M31", "L", "2024-03-09");
    Session("/b/y", "M42", "L", "2024-03-09");
    // The two paths share no folder, so the root is "/" and the labels begin with the first folder
    // below it.
    EXPECT_EQ(RailNode::CommonRoot({"/a/x", "/b/y"}), "/");
    EXPECT_EQ(Laid(RailNode::Tree(All())),
              (std::vector<std::string>{"a / x [d:/a / x]", "  M31 · L · 2024-03-09 [s:M31|L|2024-03-09|300]",
                                        "b / y [d:/b / y]", "  M42 · L · 2024-03-09 [s:M42|L|2024-03-09|300]"}));
}

TEST_F(RailNodeTest, HelpersOfTheLayouts) {
    EXPECT_EQ(RailNode::CommonRoot({"/d/Astro/M31/a", "/d/Astro/M31/b"}), "/d/Astro/M31");
    // Folder names are compared with their case: "Astro" and "astro" differ, so the common part
    // ends at /d.
    EXPECT_EQ(RailNode::CommonRoot({"/d/Astro/M31", "/d/astro/M31"}), "/d");
    EXPECT_EQ(RailNode::CommonRoot({}), "");
    // Spellings of one filter share a place: case, the hyphen and the blank at the end make no
    // difference.
    EXPECT_EQ(RailNode::FilterOrder("h-alpha "), 4);
    EXPECT_EQ(RailNode::FilterOrder("Ha"), 4);
    EXPECT_EQ(RailNode::FilterOrder("SHO"), 7);
    // Runs of blanks shrink to one and letters become capitals, but a single blank inside the name
    // stays: "M 31" and "M31" remain two spellings here.
    EXPECT_EQ(RailNode::Normal("m  31"), "M 31");
    EXPECT_EQ(RailNode::Normal("M31 "), "M31");
    EXPECT_EQ(RailNode::MostCommon({"M31", " M31", "Andromeda", "Andromeda"}), "Andromeda");
    EXPECT_EQ(RailNode::MostCommon({}), "");
    EXPECT_EQ(SessionGroup().Label(), "Session");
}

TEST_F(RailNodeTest, CountsAndContainment) {
    SessionGroup* session = Session("/n", "M31", "L", "2024-03-09");
    Session("/n", "M42", "L", "2024-03-09");
    // The verdict is set after the session was filled, so the count below cannot be one kept from
    // then. The row hands out its result as const, hence the cast.
    const_cast<FrameResult&>(m_rows.front()->Result()).Verdict = "good";
    RailNode* leaf = RailNode::Leaf(session, "M31");
    // Made without Laid(), so it is recorded for deletion by hand.
    m_nodes.push_back(leaf);
    EXPECT_EQ(leaf->Counts(), "1 frame · 1 good · 0 rejected");
    EXPECT_TRUE(leaf->Contains(*m_rows[0]));
    EXPECT_FALSE(leaf->Contains(*m_rows[1]));
}

} // namespace
} // namespace halvorn::app
