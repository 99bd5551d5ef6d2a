/*
 * Scans made-up light frames into a view model and checks what its hand-off panel derives from
 * their sessions: roles, filter types, labels, workflows and the line describing a stack. Facts
 * are worked out from the scanned rows, while a filter type the user stored takes precedence over
 * the derived one. Stored types live in the database at ScanCache::DefaultPath(), so a second
 * store on that path sees them. Several answers depend on the selected frame, which the tests set
 * with Select after the scan.
 */
#include "viewmodels/handoffs/HandOffsPanel.h"

#include "../ScannedFixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

class HandOffsPanelTest : public ScannedFixture {
protected:
    HandOffsPanel& HandOffs() { return *m_viewModel.HandOffs(); }
    // Returns the first session whose key contains the filter name, as a reference into the given
    // vector, which must outlive it. Without a match it throws, which fails the test instead of
    // reading a missing entry.
    static const HandOffsPanel::FilterFacts& FactsOf(const std::vector<HandOffsPanel::FilterFacts>& all,
                                                     const std::string& filter) {
        for (const auto& facts : all) {
            if (facts.Key.find(filter) != std::string::npos) {
                return facts;
            }
        }
        throw std::runtime_error("no session of " + filter);
    }
};

TEST_F(HandOffsPanelTest, ScannedSessionsGetTheirRolesTypesAndLabels) {
    // The frames flagged true come from a colour camera: their Ha session gets no single role but
    // counts as dual band. The OIII session without the flag gets the role 'O'. "Panel 2" is
    // dropped from the target to give the base name "Veil".
    Scan({ScannedLight("/d/a/1.fits", "Veil Panel 2", "Ha", true),
          ScannedLight("/d/a/2.fits", "Veil Panel 2", "Ha", true),
          ScannedLight("/d/b/1.fits", "Veil Panel 2", "OIII", false, "180"),
          ScannedLight("/d/b/2.fits", "Veil Panel 2", "OIII", false, "180")});
    const auto facts = HandOffs().FilterTypeFacts();
    ASSERT_EQ(facts.size(), 2U);
    const auto& colour = FactsOf(facts, "Ha");
    EXPECT_EQ(colour.Role, std::nullopt);
    EXPECT_EQ(colour.DualBandKind, 1);
    EXPECT_EQ(colour.FilterType, "HaOiii");
    EXPECT_EQ(colour.ExposureLabel, "300 s");
    EXPECT_EQ(colour.BaseName, "Veil");
    const auto& mono = FactsOf(facts, "OIII");
    EXPECT_EQ(mono.Role, 'O');
    EXPECT_EQ(mono.FilterType, "Broadband");
    EXPECT_EQ(mono.ExposureLabel, "180 s");
}

TEST_F(HandOffsPanelTest, StoredTypeWinsAndIsKeptUnderTheBaseName) {
    Scan({ScannedLight("/d/a/1.fits", "Veil Panel 2", "Ha", true),
          ScannedLight("/d/a/2.fits", "Veil Panel 2", "Ha", true)});
    QSignalSpy changed(&HandOffs(), &HandOffsPanel::FilterTypesChanged);
    // Stored under the full panel name but found again as "veil" and "HA": the key is the base
    // name, and case does not matter. The derived dual-band kind of 1 gives way to 0.
    HandOffs().StoreFilterType("Veil Panel 2", "Ha", CameraFilterType::Broadband);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(HandOffs().FilterTypeFacts().front().DualBandKind, 0);
    ASSERT_NE(HandOffs().FilterTypes(), nullptr);
    EXPECT_EQ(HandOffs().FilterTypes()->Get("veil", "HA"), CameraFilterType::Broadband);
    // A new store over the same database reads what was kept.
    EXPECT_EQ(FilterTypeStore(ScanCache::DefaultPath()).Get("Veil", "Ha"), CameraFilterType::Broadband);
}

// The filter-type table is read on the pool as the panel is made (its first making creates the table, a wait for the
// disk): the panel answers what the table held when the pool read it, neither what it held as the panel was made
// (read on the UI thread then) nor what was written after (read on the UI thread at the first use).
TEST_F(HandOffsPanelTest, TheFilterTypesAreReadOnThePoolAsThePanelIsMade) {
    // A set of services of its own, so the pool's read waits until Settle and the test can write
    // to the table before and after it.
    testing::ManualServices services;
    MainViewModel later(m_settings, ScanCache::TryOpen(), services.Services(), m_night, {});
    // The order of the next steps tells the moments apart: a read while the panel was made would
    // find no type, the read in Settle finds SiiOiii, and a read at the first use would find
    // Broadband.
    FilterTypeStore(ScanCache::DefaultPath()).Set("Veil", "Ha", CameraFilterType::SiiOiii);
    services.Settle();
    FilterTypeStore(ScanCache::DefaultPath()).Set("Veil", "Ha", CameraFilterType::Broadband);
    ASSERT_NE(later.HandOffs()->FilterTypes(), nullptr);
    EXPECT_EQ(later.HandOffs()->FilterTypes()->Get("Veil", "Ha"), CameraFilterType::SiiOiii);
}

TEST_F(HandOffsPanelTest, WorkflowsAreOfferedForColourCamerasAndMosaicPalettes) {
    // Lagoon Field is a colour camera's session, Crab Field a plain one in Red, and the two Veil
    // panels have two Ha frames but a single OIII frame each.
    Scan({ScannedLight("/d/c/1.fits", "Lagoon Field", "UV/IR", true),
          ScannedLight("/d/c/2.fits", "Lagoon Field", "UV/IR", true), ScannedLight("/d/p/h1.fits", "Veil_1", "Ha"),
          ScannedLight("/d/p/h2.fits", "Veil_1", "Ha"), ScannedLight("/d/p/o1.fits", "Veil_1", "OIII"),
          ScannedLight("/d/p/h3.fits", "Veil_2", "Ha"), ScannedLight("/d/p/h4.fits", "Veil_2", "Ha"),
          ScannedLight("/d/p/o3.fits", "Veil_2", "OIII"), ScannedLight("/d/s/r1.fits", "Crab Field", "Red"),
          ScannedLight("/d/s/r2.fits", "Crab Field", "Red")});
    EXPECT_FALSE(HandOffs().HasWorkflows(false)); // nothing selected
    EXPECT_TRUE(HandOffs().HasWorkflows(true));
    Select("/d/c/1.fits");
    EXPECT_TRUE(HandOffs().HasWorkflows(false));
    Select("/d/s/r1.fits");
    EXPECT_FALSE(HandOffs().HasWorkflows(false));
    // Each panel has one OIII frame, so only Ha is a panel role: no palette yet.
    Select("/d/p/h1.fits");
    EXPECT_FALSE(HandOffs().HasWorkflows(false));
    const std::vector<SessionFacts> facts = HandOffs().SessionFactsOf();
    // With h1.fits selected, both Veil panels are gathered under the selected target. The roles
    // are just "H", since one OIII frame per panel is not enough to count.
    const auto sources = HandOffs().WorkflowSourcesOf(facts, std::nullopt, {});
    ASSERT_TRUE(sources);
    EXPECT_EQ(sources->Target, "Veil_1");
    EXPECT_EQ(sources->Panels.size(), 2U);
    EXPECT_EQ(sources->PanelRoles, "H");
    // The base name offers its panels to be joined, while the full name of one panel offers none.
    EXPECT_EQ(HandOffs().TargetsToJoin("Veil"), (std::vector<std::string>{"Veil_1", "Veil_2"}));
    EXPECT_TRUE(HandOffs().TargetsToJoin("Veil_1").empty());
}

TEST_F(HandOffsPanelTest, TheWorkflowEntryFollowsTheSelection) {
    Scan({ScannedLight("/d/c/1.fits", "Lagoon Field", "UV/IR", true),
          ScannedLight("/d/c/2.fits", "Lagoon Field", "UV/IR", true), ScannedLight("/d/s/r1.fits", "Crab Field", "Red"),
          ScannedLight("/d/s/r2.fits", "Crab Field", "Red")});
    QSignalSpy changed(&HandOffs(), &HandOffsPanel::HasWorkflowsChanged);
    EXPECT_FALSE(HandOffs().HasWorkflows());
    Select("/d/c/1.fits");
    EXPECT_TRUE(HandOffs().HasWorkflows());
    Select("/d/s/r1.fits");
    EXPECT_FALSE(HandOffs().HasWorkflows());
    // Two changes, on with the colour session and off with the plain one; the scan itself selected
    // nothing that offers a workflow.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(HandOffsPanelTest, TheRememberedFrameSetIsSharedByEveryPanelOfATargetAndFilter) {
    Scan({ScannedLight("/d/a/1.fits", "Veil_1", "Ha"), ScannedLight("/d/b/1.fits", "Veil_2", "Ha"),
          ScannedLight("/d/b/2.fits", "Veil_2", "OIII")});
    // The key is the base name and the filter in capitals, so this one entry answers for both
    // Veil_1 and Veil_2.
    m_settings.WorkflowFrameSets["VEIL|HA"] = 1;
    m_settings.WorkflowFrameSets["VEIL|OIII"] = 2; // not a frame set of workflows: good frames
    for (const SessionFacts& session : HandOffs().SessionFactsOf()) {
        EXPECT_EQ(HandOffs().WorkflowSetOf(session), session.Filter == "Ha" ? 1 : 0) << session.Key;
    }
}

TEST(HandOffsStackLine, TheLineSaysTheFramesTheirSetAndWhenTooFew) {
    struct LineCase {
        int Frames;
        std::string Key;
        std::string Starts;
        bool Warned;
    };
    const auto created = std::chrono::sys_seconds(std::chrono::seconds(1725228600)); // 2024-09-01 22:10 UTC
    // The part of the key after \x1e names the frame set: "all" adds the rejected ones to the
    // wording, while "matched" or no such part still says good frames. Four frames are too few and
    // five are enough. The literal is split before "all" because a hex escape runs on over hex
    // digits and would swallow the a.
    for (const LineCase& c : {LineCase{20, "k\x1f/d", "20 good frames, made ", false},
                              LineCase{20, "k\x1f/d\x1e" "all", "20 frames, rejected ones too, made ", false},
                              LineCase{4, "k\x1f/d", "4 good frames, made ", true},
                              LineCase{5, "k\x1f/d\x1e" "matched", "5 good frames, made ", false}}) {
        const std::string line = HandOffsPanel::StackLine({.Key = c.Key, .Frames = c.Frames, .Created = created});
        EXPECT_TRUE(line.starts_with(c.Starts)) << line;
        // Compared with the flag, so the warning must also be absent where it is not expected. The
        // date in the middle of the line is left unchecked.
        EXPECT_EQ(line.ends_with("  \u26a0 too few to take satellite trails out"), c.Warned) << line;
    }
}

} // namespace
} // namespace halvorn::app
