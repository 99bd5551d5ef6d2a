/*
 * Tests the rail beside the frame list: when it is shown or folded to a strip, its search, its
 * layouts, the picked session filter, target corrections, the projects and stacks lists, and a
 * line's menu. The panel gets what it needs from elsewhere as callbacks, which here read and write
 * fixture fields, so a test changes a field and asks the panel again. Rows are added first, then
 * targets and sessions are rebuilt from them. Saves, pool work and pauses wait until a test runs
 * the services, and a stored setting is checked by loading the settings anew.
 */
#include "viewmodels/rail/RailPanel.h"

#include "../ManualServices.h"
#include "pictures/FitsWriter.h"
#include "services/FilterColours.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/menu/MenuModel.h"
#include "viewmodels/menu/RailMenu.h"
#include "viewmodels/rail/RailStacks.h"
#include "viewmodels/report/planner/TargetPlan.h"
#include "viewmodels/stack/StackEntries.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using std::chrono::milliseconds;

// A graded light frame of a target, filter and night.
FrameResult Light(const std::string& path, const std::string& object, const std::string& filter,
                  const std::string& dateObs, const std::string& verdict) {
    // The test frames differ in path, target, filter, time and verdict. Type, exposure and the
    // measured mark are the same for them all, so those do not split sessions here.
    FrameResult result;
    result.Path = path;
    result.ImageType = "Light Frame";
    result.Measured = true;
    result.Object = object;
    result.Filter = filter;
    result.ExpTime = "300";
    result.DateObs = dateObs;
    result.Verdict = verdict;
    return result;
}

// Keys of the top lines in their order. The prefix tells the kind of line: "d:" a folder, "t:" a
// target, "s:" a session.
std::vector<std::string> TopKeys(const RailModel& rail) {
    std::vector<std::string> keys;
    for (const RailNode* node : rail.TopLevel()) {
        keys.push_back(node->Key().toStdString());
    }
    return keys;
}

// The panel over rows the test makes, the settings saver, the runner and the timers: no frame list behind it.
class RailPanelTest : public ::testing::Test {
protected:
    // Stops the runner before a member is destroyed, so that pool work does not meet a panel or
    // rows that are already gone.
    ~RailPanelTest() override { m_runner.Shutdown(); }

    // The callbacks hold the fixture and look at its fields when called, so rows and the shown
    // verdict may change after the panel is made. This runs while m_panel is being initialised, so
    // the members bound here have to be declared above it. AllRows names its return type because a
    // lambda would otherwise return a copy, and the panel would hold a reference to a temporary.
    RailPanel::Needs PanelNeeds() {
        return {.Runner = m_runner,
                .Timers = m_services,
                .Status = [this](const QString& text, bool) { m_status = text; },
                .Look = m_look,
                .AllRows = [this]() -> const std::vector<FrameRow*>& { return m_rows; },
                .LightRows = [this] { return m_rows; },
                .VerdictShown = [this] { return m_verdictShown; },
                .StackEntries =
                    [](RailNode&) {
                        // The one entry offered for a line: its text is what the menu shows and
                        // what arrives in m_acted when it is chosen.
                        return QVariantList{QVariantMap{{"What", "OpenSet"}, {"Text", "Stack the good frames"}}};
                    },
                .ActOnStackEntry =
                    [this](const QVariantMap& entry) { m_acted.push_back(entry.value("Text").toString()); },
                .PlanFor = [this](const QString& target, std::optional<UtcTime> now) -> std::shared_ptr<TargetPlan> {
                    // Records the request and returns no plan: the tests look at who was asked for
                    // and at which moment.
                    m_planned.push_back({target, now});
                    return nullptr;
                }};
    }

    // Two nights of M31 in Ha in one folder, one night of M42 in L (one frame rejected) in another.
    void AddTwoTargets() {
        // a1 at 23:30 and a2 at 01:30 the next day belong to one night, b1 on the following
        // evening to the next. With the two M42 frames that makes three sessions.
        for (const auto& frame : {Light("/d/M31/a1.fits", "M31", "Ha", "2024-03-09T23:30:00", "good"),
                                  Light("/d/M31/a2.fits", "M31", "Ha", "2024-03-10T01:30:00", "good"),
                                  Light("/d/M31/b1.fits", "M31", "Ha", "2024-03-10T23:00:00", "good"),
                                  Light("/d/M42/c1.fits", "M42", "L", "2024-03-09T22:00:00", "good"),
                                  Light("/d/M42/c2.fits", "M42", "L", "2024-03-09T22:10:00", "bad")}) {
            // Owned by m_rowsParent; m_rows merely borrows the pointers.
            auto* row = new FrameRow(std::make_shared<FrameResult>(frame), m_look, &m_rowsParent);
            // The name goes through the panel, as written in the frame it would bypass corrections
            // the user has made.
            row->SetTargetName(m_panel.CanonicalTarget(QString::fromStdString(*frame.Object)));
            m_rows.push_back(row);
        }
        // Targets before sessions, both after the rows are complete: the panel does not see new
        // rows by itself.
        m_panel.RebuildTargets();
        m_panel.RebuildSessions();
    }

    testing::UserFolders m_folders;
    testing::ManualServices m_services;
    AppSettings m_settings;
    // Built from the settings and services above, to which it writes and posts, so it has to
    // follow them.
    SettingsSaver m_saver{m_settings, m_services};
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    // Declared before the panel, so the rows it owns outlive it.
    QObject m_rowsParent;
    std::vector<FrameRow*> m_rows;
    // The verdict the frame list is narrowed to; empty means no narrowing.
    QString m_verdictShown;
    QString m_status;
    QStringList m_acted;                                             // the stack entries carried out
    std::vector<std::pair<QString, std::optional<UtcTime>>> m_planned; // the plans asked for
    // Below what its callbacks use, so it is built after those members and destroyed before them.
    RailPanel m_panel{m_saver, PanelNeeds()};
    // Watches the rail's item model through each test and stops the program at the first signal or
    // index that breaks Qt's rules for models. A layout that rebuilds wrongly therefore fails even
    // where no test looks at it.
    QAbstractItemModelTester m_tester{m_panel.RailItems(), QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(RailPanelTest, TheRailShowsOnlyWhereItHasAPlaceAndAsAStripWhileFolded) {
    struct Case {
        bool Sessions;
        bool FrameView;
        bool Folded;
        bool Rail;
        bool Strip;
    };
    for (const Case& c : {Case{false, true, false, false, false}, Case{true, false, false, false, false},
                          Case{true, false, true, false, false}, Case{true, true, false, true, false},
                          Case{true, true, true, false, true}}) {
        // The sessions are added once, when the first case asks for them. They are not taken away
        // again, so a case without sessions has to stand before those with them.
        if (c.Sessions && !m_panel.HasSessions()) {
            AddTwoTargets();
        }
        m_panel.SetInFrameView(c.FrameView);
        m_panel.SetIsRailFolded(c.Folded);
        // Sessions and the frame view together give the rail its place; folding then decides
        // between rail and strip, so the two are not shown at once.
        EXPECT_EQ(m_panel.ShowRail(), c.Rail) << c.Sessions << c.FrameView << c.Folded;
        EXPECT_EQ(m_panel.ShowRailStrip(), c.Strip) << c.Sessions << c.FrameView << c.Folded;
    }
    QSignalSpy shown(&m_panel, &RailPanel::RailShownChanged);
    m_panel.Clear();
    EXPECT_FALSE(m_panel.ShowRail() || m_panel.ShowRailStrip()) << "no sessions, no place";
    EXPECT_GE(shown.count(), 1);
}

TEST_F(RailPanelTest, TheToggleFlipsAndStoresTheFold) {
    // The fixture's panel took its fold when it was made, before this line, so the test needs a
    // panel of its own.
    m_settings.RailFolded = true;
    RailPanel panel(m_saver, PanelNeeds());
    EXPECT_TRUE(panel.IsRailFolded()) << "starts as the settings say";
    QSignalSpy shown(&panel, &RailPanel::RailShownChanged);
    EXPECT_TRUE(panel.ToggleRailCommand()->Run());
    EXPECT_FALSE(panel.IsRailFolded());
    // The store is posted. Loading before this call would give the old fold.
    m_services.RunPosted();
    EXPECT_FALSE(AppSettings::Load().RailFolded);
    EXPECT_TRUE(panel.ToggleRailCommand()->Run());
    m_services.RunPosted();
    EXPECT_TRUE(AppSettings::Load().RailFolded);
    panel.SetIsRailFolded(true);
    // The two toggles gave the two signals; setting the fold it already has adds none.
    EXPECT_EQ(shown.count(), 2) << "the same fold again changes nothing";
}

TEST_F(RailPanelTest, TheSearchSettlesOnceAfterThePauseSinceTheLastKey) {
    QSignalSpy changed(&m_panel, &RailPanel::RailSearchChanged);
    QSignalSpy settled(&m_panel, &RailPanel::RailSearchSettled);
    m_panel.SetRailSearch("m");
    m_services.Advance(milliseconds(100));
    m_panel.SetRailSearch("m3");
    // 270 ms after the first key but 170 ms after the second: a pause counted from the first key
    // would have ended by now. The next 20 ms complete it, so the limit lies between 170 and 190
    // ms.
    m_services.Advance(milliseconds(170));
    EXPECT_EQ(settled.count(), 0) << "typing goes on";
    m_services.Advance(milliseconds(20));
    EXPECT_EQ(settled.count(), 1);
    EXPECT_EQ(changed.count(), 2) << "each key is announced at once";
    EXPECT_TRUE(m_panel.HasRailSearch());

    m_panel.SetRailSearch("m3");
    m_services.Advance(milliseconds(400));
    EXPECT_EQ(settled.count(), 1) << "the same text is no change";
    m_panel.SetRailSearch("  ");
    EXPECT_FALSE(m_panel.HasRailSearch()) << "blanks are no search";
    // Clearing follows the blanks within the same pause, so the two changes settle together and
    // the count rises by one, to 2.
    EXPECT_TRUE(m_panel.ClearRailSearchCommand()->Run());
    EXPECT_TRUE(m_panel.RailSearch().isEmpty());
    m_services.Advance(milliseconds(200));
    EXPECT_EQ(settled.count(), 2);
}

TEST_F(RailPanelTest, EachLayoutGroupsTheSessionsItsOwnWayAndIsStored) {
    AddTwoTargets();
    ASSERT_EQ(m_panel.Sessions().size(), 3u) << "M31 on two nights, M42 on one";
    // Session and row must name each other, since the list filters by the row's session and the
    // rail counts by the session's rows.
    for (const SessionGroup* session : m_panel.Sessions()) {
        for (const FrameRow* row : session->Frames()) {
            EXPECT_EQ(row->Session(), session);
        }
    }
    struct Case {
        const char* Name;
        bool ByTarget;
        bool Tree;
        std::vector<std::string> Top; // empty: three session nodes
    };
    for (const Case& c : {Case{"by folder", false, true, {"d:/M31", "d:/M42"}},
                          Case{"by target", true, true, {"t:M31", "t:M42"}}, Case{"flat", false, false, {}}}) {
        // Two switches make three layouts. By target is tried with the tree switch on, and the
        // target grouping wins over the folders.
        m_panel.SetRailByTarget(c.ByTarget);
        m_panel.SetSessionsAsTree(c.Tree);
        const auto top = TopKeys(*m_panel.RailItems());
        // The flat layout has no groups: its top lines are the three sessions, recognised by their
        // prefix.
        if (c.Top.empty()) {
            ASSERT_EQ(top.size(), 3u) << c.Name;
            for (const auto& key : top) {
                EXPECT_EQ(key.substr(0, 2), "s:") << c.Name;
            }
        } else {
            EXPECT_EQ(top, c.Top) << c.Name;
        }
        EXPECT_EQ(m_panel.RailTargetsChecked(), c.ByTarget) << c.Name;
        m_services.RunPosted();
        const AppSettings stored = AppSettings::Load();
        EXPECT_EQ(stored.RailByTarget, c.ByTarget) << c.Name;
        EXPECT_EQ(stored.SessionsAsTree, c.Tree) << c.Name;
    }
    // Projects are a layout beside the two switches, so neither the folder nor the target button
    // stays checked.
    m_panel.SetRailLayout("projects");
    EXPECT_FALSE(m_panel.RailFoldersChecked() || m_panel.RailTargetsChecked());
    EXPECT_EQ(m_panel.RailSearchHint(), "Search projects");
}

TEST_F(RailPanelTest, APickedNodeAsksTheListToFilterAndARebuildKeepsItByKey) {
    AddTwoTargets();
    QSignalSpy filtered(&m_panel, &RailPanel::SessionFilterChanged);
    ASSERT_TRUE(m_panel.SelectSessionByKey("d:/M42"));
    ASSERT_EQ(filtered.count(), 1);
    // takeFirst() removes the signal from the spy, so the count below starts at nothing again. The
    // flag tells a user's pick, true, from a rebuild, false.
    EXPECT_TRUE(filtered.takeFirst().at(0).toBool()) << "the user's pick";
    EXPECT_EQ(m_panel.SessionCount("bad"), 1);
    EXPECT_EQ(m_panel.SessionCount("good"), 1);

    // Replaces sessions and nodes with new objects. The selection survives because it is looked up
    // by key, and the list is asked to filter again because its old session pointers mean nothing
    // now.
    m_panel.RebuildSessions();
    ASSERT_NE(m_panel.SelectedSession(), nullptr);
    EXPECT_EQ(m_panel.SelectedSession()->Key(), "d:/M42") << "the new node of the same key";
    ASSERT_EQ(filtered.count(), 1) << "the new node covers new session objects";
    EXPECT_FALSE(filtered.takeFirst().at(0).toBool());

    QSignalSpy selected(&m_panel, &RailPanel::SelectedSessionChanged);
    m_panel.Clear();
    EXPECT_EQ(m_panel.SelectedSession(), nullptr);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(filtered.count(), 0) << "a cleared list has nothing to filter";
    EXPECT_TRUE(m_panel.Sessions().empty());
    EXPECT_FALSE(m_panel.HasTargets());
    // A pointer left in a row would refer to a session that has been cleared away.
    EXPECT_EQ(m_rows.front()->Session(), nullptr) << "no row keeps a forgotten session";
    EXPECT_FALSE(m_panel.SelectSessionByKey("d:/M42"));
}

TEST_F(RailPanelTest, TheVerdictFilterKeepsOnlySessionsWithSuchFrames) {
    AddTwoTargets();
    // Flat, so that one top line stands for one session and the lines can be counted.
    m_panel.SetSessionsAsTree(false);
    struct Case {
        const char* Verdict;
        std::size_t Sessions;
    };
    // M42 has a good and a bad frame and so passes both filters; the two M31 nights have good
    // frames only.
    for (const Case& c : {Case{"bad", 1}, Case{"good", 3}, Case{"", 3}}) {
        m_verdictShown = c.Verdict;
        // The panel reads the verdict through its callback and is not told of a change, so the
        // rail has to be built again by hand.
        m_panel.BuildRail(false);
        EXPECT_EQ(m_panel.RailItems()->TopLevel().size(), c.Sessions) << c.Verdict;
    }
}

TEST_F(RailPanelTest, ARenamedTargetIsStoredAppliedRegroupedAndGradedAgain) {
    AddTwoTargets();
    QSignalSpy regrade(&m_panel, &RailPanel::RegradeAsked);
    m_panel.RenameTarget("M42", "M31");
    EXPECT_EQ(regrade.count(), 1) << "one grading for the whole correction";
    // The last row is the rejected M42 frame, so this shows the correction reaching rows already
    // loaded.
    EXPECT_EQ(m_rows.back()->TargetName(), "M31");
    EXPECT_EQ(m_settings.TargetOverrides.at("M42"), "M31");
    m_panel.SetRailByTarget(true);
    EXPECT_EQ(TopKeys(*m_panel.RailItems()), (std::vector<std::string>{"t:M31"}));

    m_panel.ResetTarget("M42");
    EXPECT_EQ(regrade.count(), 2);
    EXPECT_EQ(m_rows.back()->TargetName(), "M42");
    // Going back removes the stored entry, it does not store M42 as a correction to itself.
    EXPECT_EQ(m_settings.TargetOverrides.count("M42"), 0u) << "the cleaned name needs no correction";

    struct Case {
        const char* From;
        const char* To;
        const char* Error;
    };
    // A name of blanks is refused as empty, and a target that no row shows cannot be renamed.
    for (const Case& c :
         {Case{"M42", "  ", "A target needs a name."}, Case{"M 101", "M101", "No target is shown as \"M 101\"."}}) {
        try {
            m_panel.RenameTarget(c.From, c.To);
            // Reached only when the rename went through without an exception, which is the failure
            // here.
            ADD_FAILURE() << c.From << " renamed";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), c.Error);
        }
    }
    EXPECT_EQ(regrade.count(), 2) << "a refused rename grades nothing";
}

TEST_F(RailPanelTest, ProjectsAreListedOnThePoolAndAFailedListingKeepsTheCards) {
    std::vector<ProjectListing> listed(2);
    listed[0].Name = "M31 Andromeda";
    listed[1].Name = "Veil";
    bool fail = false;
    // The fixture's panel has no project listing, so this test makes a panel with one. The
    // callback uses listed and fail by reference; they are declared before the panel and outlive
    // it.
    RailPanel::Needs needs = PanelNeeds();
    needs.ListProjects = [&]() -> std::vector<ProjectListing> {
        if (fail) {
            throw std::runtime_error("the projects folder is gone");
        }
        return listed;
    };
    RailPanel panel(m_saver, std::move(needs));
    panel.RefreshProjectsAsync();
    EXPECT_TRUE(panel.IsLoadingProjects());
    // Asked during a running listing, it must neither be lost nor start a second one beside the
    // first.
    panel.RefreshProjectsAsync(); // asked again meanwhile: one more listing after this one
    m_services.Settle();
    EXPECT_FALSE(panel.IsLoadingProjects());
    // One listing fills both the start page's cards and the rail's.
    EXPECT_EQ(panel.StartProjects().Count(), 2);
    EXPECT_EQ(panel.RailProjects().Count(), 2);

    fail = true;
    // The exception is thrown in the pool's work. It has to come back as a status message and must
    // not replace the cards with an empty list.
    panel.RefreshProjectsAsync();
    m_services.Settle();
    EXPECT_EQ(m_status, "Could not read the projects: the projects folder is gone");
    EXPECT_EQ(panel.StartProjects().Count(), 2) << "the cards shown stay";
}

// The stacks layout shows the rail's stacks list, searched with the rail's words, and whatever the layout, every
// line carries the mark of its stored stacks from the list's last reading of the store.
TEST_F(RailPanelTest, TheStacksLayoutListsTheStacksAndEveryLineIsMarked) {
    halvorn::testing::TempDir dir;
    StackEntries entries{m_runner, dir / "scans.db", dir / "stacks"};
    FilterColours colours{m_night};
    RailStacks stacks{m_runner, entries, colours, [](const StackEntry&) {}};
    m_panel.ListStacksWith(stacks);
    AddTwoTargets();
    m_panel.SetRailByTarget(true);
    // Gives the first session of a target, so for M31 one of its two nights. The result is used
    // unchecked: the target has to exist.
    const auto sessionOf = [&](const QString& target) {
        return *std::ranges::find_if(m_panel.Sessions(), [&](const SessionGroup* s) { return s->Target() == target; });
    };
    // Files a stack for a session as stacking would leave it: a small real picture on disk and an
    // entry under the session's key. The picture matters, as the end of the test shows by deleting
    // it. The kept flag makes the difference between saved and temporary.
    const auto store = [&](const SessionGroup& session, const std::string& name, bool kept) {
        const std::filesystem::path path = dir / (name + ".fits");
        FitsWriter::WritePlanes(path, {FloatBuffer(8 * 8, 1.0f)}, 8, 8);
        entries.Stacks()->Put({.Key = StackEntries::StackKey(session, 0), .Path = path.string(), .Kept = kept,
                               .Frames = 2,
                               .Created = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())});
    };
    store(*sessionOf("M31"), "m31", false);
    store(*sessionOf("M42"), "m42", true);
    // Joins note and opacity in one text, such as " @1.000000" for a line without a mark. A key
    // that is not in the rail gives a text of its own, so a missing line is not mistaken for an
    // unmarked one.
    const auto noteOf = [&](const QString& key) {
        for (const RailNode* node : m_panel.RailItems()->AllNodes()) {
            if (node->Key() == key) {
                return node->StackNote().toStdString() + " @" + std::to_string(node->StackOpacity());
            }
        }
        return std::string("no line ") + key.toStdString();
    };
    EXPECT_EQ(noteOf("t:M42"), " @1.000000") << "nothing is marked before the store is read";
    // Reads the store on the pool. The marks are in place once the services have settled.
    stacks.Refresh();
    m_services.Settle();
    EXPECT_EQ(noteOf("t:M42"), "Stacked\nSaved next to the frames @1.000000");
    // M31 has two nights and one stack, hence 1 of 2. That stack is temporary, which also dims the
    // mark to 0.55.
    EXPECT_EQ(noteOf("t:M31"), "1 of 2 sessions have a stack of their own\nTemporary: kept in the app's own folder; "
                               "at the next start the newest 12 are remembered @0.550000");
    m_panel.SetRailByTarget(false);
    EXPECT_EQ(noteOf("d:/M42"), "Stacked\nSaved next to the frames @1.000000") << "a rebuilt rail is marked at once";

    QSignalSpy hints(&m_panel, &RailPanel::RailHintChanged);
    m_panel.SetRailLayout("stacks");
    EXPECT_GE(hints.count(), 1);
    m_services.Settle();
    EXPECT_TRUE(m_panel.RailShowsStacks());
    EXPECT_FALSE(m_panel.RailShowsSessions() || m_panel.RailShowsProjects());
    EXPECT_FALSE(m_panel.RailFoldersChecked() || m_panel.RailTargetsChecked());
    EXPECT_EQ(m_panel.RailSearchHint(), "Search stacks");
    EXPECT_EQ(m_panel.RailHint(), stacks.RailHint());
    EXPECT_EQ(stacks.Cards().size(), 2u);
    // No time is advanced here, so the pause that settles the session search cannot have ended.
    m_panel.SetRailSearch("m42");
    EXPECT_EQ(stacks.Cards().size(), 1u) << "the list follows every key, not the settled search";
    m_panel.SetRailSearch("sii");
    EXPECT_EQ(m_panel.RailHint(), "No stack matches the search.");
    // The search is shared by the layouts, so it is emptied before the others are looked at.
    m_panel.ClearRailSearch();

    m_panel.SetRailLayout("projects");
    EXPECT_TRUE(m_panel.RailShowsProjects());
    EXPECT_FALSE(m_panel.RailShowsStacks());
    m_panel.SetRailLayout("folders");
    EXPECT_TRUE(m_panel.RailShowsSessions());
    EXPECT_TRUE(m_panel.RailFoldersChecked());

    // Takes away the picture but leaves the entry in the store. Reading again must notice that the
    // file is gone.
    std::filesystem::remove(dir / "m42.fits");
    stacks.Refresh();
    m_services.Settle();
    EXPECT_EQ(noteOf("d:/M42"), " @1.000000") << "a line whose stacks are gone loses its mark";
}

// A line's menu is built from the panel's needs: the stack card's entries (carried out through the card), the plan
// of a single target asked at the moment given, the stitcher once two targets are scanned; the menu before goes.
TEST_F(RailPanelTest, ALinesMenuTakesItsEntriesFromTheOtherPanels) {
    AddTwoTargets();
    // No line, no menu: a null node is answered with null and asks for no plan.
    EXPECT_EQ(m_panel.RailMenuFor(nullptr, {}, {}), nullptr);
    const auto top = m_panel.RailItems()->TopLevel();
    const auto m31 = std::ranges::find_if(top, [](const RailNode* node) { return node->Label().contains("M31"); });
    ASSERT_NE(m31, top.end());
    // A fixed moment, so the one handed on to the plan can be compared exactly.
    const UtcTime now = UtcTime(std::chrono::hours(24 * 20000));
    int mosaics = 0;
    // A QPointer turns null when its object is destroyed, which lets the end of the test see
    // whether this menu is gone.
    QPointer<MenuModel> first = m_panel.RailMenuFor(*m31, {}, {.Plan = [](std::shared_ptr<TargetPlan>) {}, .Mosaic = [&] { ++mosaics; }}, now);
    ASSERT_FALSE(first.isNull());
    // Ends the test if nothing was asked for, since front() on an empty vector is undefined.
    ASSERT_EQ(m_planned.size(), 1U);
    EXPECT_EQ(m_planned.front().first, "M31");
    EXPECT_EQ(m_planned.front().second, now);
    const int stack = first->IndexOf("Stack the good frames");
    // An entry that is missing gives a negative index, which must not reach Trigger().
    ASSERT_GE(stack, 0);
    EXPECT_TRUE(first->Trigger(stack));
    EXPECT_EQ(m_acted, QStringList{"Stack the good frames"});
    const int mosaic = first->IndexOf(QString::fromUtf8(RailMenu::MosaicText));
    ASSERT_GE(mosaic, 0) << "two targets are scanned";
    EXPECT_TRUE(first->Trigger(mosaic));
    EXPECT_EQ(mosaics, 1);
    MenuModel* second = m_panel.RailMenuFor(*m31, {}, {.Plan = [](std::shared_ptr<TargetPlan>) {}, .Mosaic = [] {}});
    ASSERT_NE(second, nullptr);
    // deleteLater() waits for an event loop and the test runs none, so the pending deletions are
    // carried out here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the menu before goes";
    EXPECT_FALSE(m_planned.back().second.has_value()) << "no moment given: the present one";
}

} // namespace
} // namespace halvorn::app
