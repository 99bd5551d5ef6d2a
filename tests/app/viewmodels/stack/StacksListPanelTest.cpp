/*
 * Checks the pop-up that lists the stored stacks: how durations are written, which files may be
 * deleted, and how rows are ordered, filtered, shown and removed. The fixture stores real FITS
 * files and database rows, and has callbacks that hand the panel its sessions and selection.
 * Nights and stacks are set up first, then the list is opened, then Settle lets the queued reading
 * finish; the rows are checked after that. Removing and showing go through Settle as well, because
 * their results arrive later too.
 */
#include "viewmodels/stack/StacksListPanel.h"

#include "../ManualServices.h"
#include "../common/SelectionState.h"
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

#include <QLocale>

#include <filesystem>
#include <fstream>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

TEST(StacksListPanelDuration, WritesSecondsMinutesOrHours) {
    // The default locale is set for the whole process and stays so after this test. It is fixed
    // before the first text is made, so the expected texts do not depend on the machine's
    // settings.
    QLocale::setDefault(QLocale::c());
    // The unit is chosen before rounding: 89.6 is still under 90 and reads "90 s", while 90 itself
    // is 1.5 minutes and reads "2 min". In the same way 3599 rounds up to "60 min" without turning
    // into an hour. With hours the minutes get two digits: 7265 seconds is 2 h, 1 min and 5 s,
    // written "2 h 01 min".
    const struct {
        double Seconds;
        const char* Text;
    } cases[] = {{30, "30 s"}, {89.6, "90 s"}, {90, "2 min"}, {3599, "60 min"}, {5400, "1 h 30 min"}, {7265, "2 h 01 min"}};
    for (const auto& c : cases) {
        EXPECT_EQ(StacksListPanel::Duration(c.Seconds).toStdString(), c.Text) << c.Seconds;
    }
}

// Two places count as the program's own: files directly in the temporary folder, whatever their
// name, and files in a "Stacks" folder whose name ends in "_stack.fits". Even there it must be an
// existing regular file, not a link or a folder. Each refused case breaks one of these conditions,
// so loosening one of them fails under its own name.
TEST(StacksListPanelFiles, OnlyFilesTheProgramWroteMayBeDeleted) {
    halvorn::testing::TempDir dir;
    const fs::path temporary = dir / "stacks";
    fs::create_directories(temporary);
    fs::create_directories(dir / "night" / "Stacks");
    // A folder with the name of a kept stack, so the name alone must not be enough.
    fs::create_directories(dir / "night" / "Stacks" / "folder_stack.fits");
    // The stream is a temporary that closes at the end of its statement, so the file is on disk
    // when the path is returned. That lets a case create its file within the table.
    const auto write = [](const fs::path& path) { std::ofstream(path) << "x"; return path; };
    const fs::path linked = dir / "night" / "Stacks" / "link_stack.fits";
    // The link has a fitting name and place, but leads to a file outside both folders.
    fs::create_symlink(write(dir / "precious.fits"), linked);
    // In the case below the temporary folder, the comma operator makes the subfolder before the
    // file is written into it; a stream does not create missing folders.
    const struct {
        const char* Name;
        fs::path File;
        bool May;
    } cases[] = {
        {"temporary", write(temporary / "0123ABCD.fits"), true},
        {"kept beside the frames", write(dir / "night" / "Stacks" / "M31_Ha_stack.fits"), true},
        {"other name in Stacks", write(dir / "night" / "Stacks" / "M31.fits"), false},
        {"stack name elsewhere", write(dir / "night" / "M31_Ha_stack.fits"), false},
        {"below the temporary folder", (fs::create_directories(temporary / "sub"), write(temporary / "sub" / "a.fits")), false},
        {"a link", linked, false},
        {"a folder", dir / "night" / "Stacks" / "folder_stack.fits", false},
        {"missing", dir / "night" / "Stacks" / "gone_stack.fits", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StacksListPanel::MayDeleteFile(c.File, temporary), c.May) << c.Name;
    }
}

// Runs the list panel over a temporary folder, with nights that a test adds as it needs them. The
// lambdas given to the panel read the fixture's members when they are called, so those members are
// declared before it and outlive it.
class StacksListPanelTest : public ::testing::Test {
protected:
    // One scanned night: a frame, its row and its session. The row and the session hold plain
    // pointers to each other, so a Night must stay at its address once it is filled.
    struct Night {
        std::shared_ptr<FrameResult> Result = std::make_shared<FrameResult>();
        std::unique_ptr<FrameRow> Row;
        SessionGroup Session;
    };

    // The frame's path is set before the row is made from it, and the session before the row is
    // told of it. The returned reference stays valid when more nights are added, because the
    // vector moves its unique_ptrs and not the nights they own.
    Night& AddNight(const std::string& target, const std::string& filter, const std::string& night) {
        auto made = std::make_unique<Night>();
        made->Result->Path = (m_dir / night / "a.fits").string();
        made->Row = std::make_unique<FrameRow>(made->Result, m_look);
        made->Session.Fill(QString::fromStdString("rig\x1f" + target + "|" + filter + "|" + night),
                           QString::fromStdString(target), QString::fromStdString(filter),
                           QString::fromStdString(night), {made->Row.get()});
        made->Row->SetSession(&made->Session);
        m_nights.push_back(std::move(made));
        return *m_nights.back();
    }

    // A stack of the key, kept beside the frames ("Stacks/<name>_stack.fits") or in the store's temporary folder.
    StackEntry Store(const std::string& key, bool kept, const std::string& name) {
        const fs::path folder = kept ? m_dir / "Stacks" : m_dir / "stacks";
        fs::create_directories(folder);
        const fs::path path = folder / (name + (kept ? "_stack.fits" : ".fits"));
        FitsWriter::WritePlanes(path, {FloatBuffer(16 * 16, 100.0f)}, 16, 16);
        const StackEntry entry{.Key = key, .Path = path.string(), .Kept = kept, .Frames = 12,
                               .Created = floor<seconds>(system_clock::now())};
        m_entries.Stacks()->Put(entry);
        return entry;
    }

    // Opening just queues the reading of the rows, so the list is not filled until Settle has run.
    void Open() {
        m_list.Open();
        m_services.Settle();
    }

    // Joins the title with the set number, so that one comparison checks the order, the titles and
    // the sets together.
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (const auto& item : m_list.AllStacks()) {
            titles.push_back(item.Title.toStdString() + " / " + std::to_string(item.Set));
        }
        return titles;
    }

    halvorn::testing::TempDir m_dir;
    halvorn::testing::ManualServices m_services;
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    std::vector<std::unique_ptr<Night>> m_nights;
    halvorn::testing::SelectionState m_selection{m_night};
    QString m_status;
    StackEntries m_entries{m_runner, m_dir / "scans.db", m_dir / "stacks"};
    ShownStackPanel m_shown{{.Night = m_night,
                             .State = m_selection.State(),
                             .ShowSelectedFrame = [] {}}};
    StoredStacks m_stored{{.Runner = m_runner,
                           .Status = [this](const QString& text, bool) { m_status = text; },
                           .Entries = m_entries,
                           .Shown = m_shown,
                           .Night = m_night,
                           .State = m_selection.State(),
                           .SetHasStack = [](bool) {}}};
    StacksListPanel m_list{{.Runner = m_runner,
                            .Status = [this](const QString& text, bool) { m_status = text; },
                            .Entries = m_entries,
                            .Shown = m_shown,
                            .Stored = m_stored,
                            .Sessions =
                                [this] {
                                    std::vector<SessionGroup*> sessions;
                                    for (const auto& night : m_nights) {
                                        sessions.push_back(&night->Session);
                                    }
                                    return sessions;
                                },
                            .State = m_selection.State(),
                            .KeptRecentStacks = [] { return 12; },
                            .SelectSession =
                                [this](SessionGroup* session) {
                                    m_selection.Select(session);
                                    return true;
                                },
                            .OpenComparison = [] {}}};
};

TEST_F(StacksListPanelTest, NightsOfOneTargetListTheirJoinedStackFirstThenByTarget) {
    // The later night is added first and its sets are stored in reverse, so the expected order
    // cannot come from the order of adding: it must be sorted by target, then the joined stack,
    // then night and set.
    Night& second = AddNight("NGC 7000", "Ha", "2024-09-02");
    Night& first = AddNight("NGC 7000", "Ha", "2024-09-01");
    Night& other = AddNight("M 31", "L", "2024-09-01");
    // AllNights is given no parent, so the session belongs to the test. It is needed just for its
    // key and is deleted once the stack is stored.
    SessionGroup* joined = ShownStackPanel::AllNights({&first.Session, &second.Session}, nullptr);
    Store(StackEntries::StackKey(*joined), false, "joined");
    delete joined;
    Store(StackEntries::StackKey(first.Session), false, "first");
    Store(StackEntries::StackKey(second.Session, 1), false, "second-all");
    Store(StackEntries::StackKey(second.Session), false, "second");
    for (int set = 0; set < 5; ++set) {
        Store(StackEntries::StackKey(other.Session, set), false, "m31-" + std::to_string(set));
    }
    m_selection.Select(&first.Session);
    Open();
    // "M 31" sorts before "NGC 7000", so its five sets take places 0 to 4. The loop below relies
    // on this when it uses the set number as an index.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"L · 2024-09-01 / 0", "L · 2024-09-01 / 1", "L · 2024-09-01 / 2",
                                                  "L · 2024-09-01 / 3", "L · 2024-09-01 / 4", "Ha · all 2 nights / 0",
                                                  "Ha · 2024-09-01 / 0", "Ha · 2024-09-02 / 0",
                                                  "Ha · 2024-09-02 / 1"}));
    const QStringList names = {"Good frames", "All frames", "Rejected frames", "Chosen frames", "Matched frames"};
    for (int set = 0; set < 5; ++set) {
        EXPECT_TRUE(m_list.AllStacks()[set].Detail.startsWith(names[set] + " · 12 frames · "))
            << m_list.AllStacks()[set].Detail.toStdString();
        EXPECT_TRUE(m_list.AllStacks()[set].Integration.isEmpty()) << "no EXPTIME card";
        EXPECT_FALSE(m_list.AllStacks()[set].RotationDeg) << "no sky solution";
    }

    // The pop-up opens on the selected target's stacks, one row of segments per session.
    EXPECT_FALSE(m_list.ShowAll());
    // The heading counts stacks and not rows: the joined one, one of the first night and two of
    // the second make 4. The second night's two stacks share a row as segments, which leaves 3
    // rows.
    EXPECT_EQ(m_list.Heading(), "STACKS · NGC 7000 · 4");
    ASSERT_EQ(m_list.Rows().size(), 3u);
    EXPECT_EQ(m_list.Rows()[0].Title, "Ha · all 2 nights");
    ASSERT_EQ(m_list.Rows()[2].Segments.size(), 2u);
    EXPECT_EQ(m_list.Rows()[2].Segments[1].Text, "All");
    EXPECT_EQ(m_list.Rows()[2].Segments[1].RemoveText, "Remove the all stack");
}

TEST_F(StacksListPanelTest, TheRefillFollowsTheModeAndTheFilter) {
    Night& here = AddNight("NGC 7000", "Ha", "2024-09-01");
    Night& there = AddNight("M 31", "OIII", "2024-09-01");
    Store(StackEntries::StackKey(here.Session), true, "ngc");
    Store(StackEntries::StackKey(there.Session), false, "m31");
    // The headings count the stacks before filtering, so they stay at 2 even when no row is left.
    // The filter ignores case, and each of its words must be found: "oiii m" keeps the OIII stack
    // of M 31 alone. The mode text names the view one would switch to. In the last case nothing is
    // selected, so there is no target to go back to: the switch is hidden and the full list is
    // shown from the start.
    const struct {
        const char* Name;
        SessionGroup* Selected;
        bool ToggleMode;
        const char* Filter;
        const char* Heading;
        const char* Mode;
        bool ModeVisible;
        bool FilterVisible;
        std::vector<QString> Headers; // the target headings over the rows ("" under a row without one)
        const char* Empty;
    } cases[] = {
        {"the target's", &here.Session, false, "", "STACKS · NGC 7000 · 1", "All stacks…", true, false, {""}, ""},
        {"all of them", &here.Session, true, "", "ALL STACKS · 2", "This target", true, true, {"M 31", "NGC 7000"}, ""},
        {"filtered", &here.Session, true, "oiii m", "ALL STACKS · 2", "This target", true, true, {"M 31"}, ""},
        {"nothing matches", &here.Session, true, "sii", "ALL STACKS · 2", "This target", true, true, {},
         "No stack matches."},
        {"a target without stacks", nullptr, false, "", "ALL STACKS · 2", "This target", false, true,
         {"M 31", "NGC 7000"}, ""},
    };
    for (const auto& c : cases) {
        m_selection.Select(c.Selected);
        Open();
        // Three cases in a row toggle and each of them expects the full list, so Open has to start
        // from the target's own view again. If the mode were carried over, every second toggle
        // would lead back.
        if (c.ToggleMode) {
            m_list.ToggleMode();
        }
        m_list.SetFilterText(c.Filter);
        EXPECT_EQ(m_list.Heading().toStdString(), c.Heading) << c.Name;
        EXPECT_EQ(m_list.ModeText().toStdString(), c.Mode) << c.Name;
        EXPECT_EQ(m_list.ModeVisible(), c.ModeVisible) << c.Name;
        EXPECT_EQ(m_list.FilterVisible(), c.FilterVisible) << c.Name;
        std::vector<QString> headers;
        for (const auto& row : m_list.Rows()) {
            headers.push_back(row.HeaderTarget);
        }
        EXPECT_EQ(headers, c.Headers) << c.Name;
        EXPECT_EQ(m_list.EmptyText().toStdString(), c.Empty) << c.Name;
    }
    // The last case left nothing selected, so the session is selected again to get its own row
    // first.
    m_selection.Select(&here.Session);
    Open();
    EXPECT_EQ(m_list.Rows()[0].Segments[0].Text, "★ Good") << "a saved stack is starred";
}

TEST_F(StacksListPanelTest, RemovingAsksForASavedFileAndNeverDeletesAForeignOne) {
    Night& night = AddNight("NGC 7000", "Ha", "2024-09-01");
    m_selection.Select(&night.Session);
    const StackEntry saved = Store(StackEntries::StackKey(night.Session, 1), true, "NGC_7000_Ha_2024-09-01_all");
    // A row naming a user's file that the program did not write (a damaged or foreign row).
    const fs::path foreign = m_dir / "mine.fits";
    FitsWriter::WritePlanes(foreign, {FloatBuffer(16 * 16, 5.0f)}, 16, 16);
    m_entries.Stacks()->Put({.Key = StackEntries::StackKey(night.Session), .Path = foreign.string(), .Frames = 3,
                             .Created = floor<seconds>(system_clock::now())});
    Open();
    ASSERT_EQ(m_list.AllStacks().size(), 2u);

    // Shows the saved stack first, so that removing it later also has to clear the screen.
    m_list.ShowItem(QString::fromStdString(saved.Key));
    m_services.Settle();
    ASSERT_TRUE(m_shown.StackShown());
    EXPECT_FALSE(m_list.IsOpen()) << "showing closes the pop-up";
    Open();
    // Segment 0 is the good set, here the foreign row, and segment 1 the saved set of all frames.
    EXPECT_TRUE(m_list.Rows()[0].Segments[1].Checked) << "the segment on screen is checked";

    // For a saved file AskRemove only puts the question on the row. KeepFile takes the question
    // back and leaves the file; ConfirmDelete, further down, carries the removal out.
    m_list.AskRemove(QString::fromStdString(saved.Key));
    EXPECT_EQ(m_list.Rows()[0].Confirm, "Delete the saved file of Ha · 2024-09-01 (all)?");
    m_list.KeepFile();
    EXPECT_TRUE(m_list.Rows()[0].Confirm.isEmpty());
    EXPECT_TRUE(fs::exists(saved.Path));

    m_list.AskRemove(QString::fromStdString(saved.Key));
    m_list.ConfirmDelete();
    m_services.Settle();
    EXPECT_EQ(m_status, "Removed the stack Ha · 2024-09-01 (all frames).");
    EXPECT_FALSE(fs::exists(saved.Path));
    EXPECT_FALSE(m_shown.StackShown()) << "the stack on screen gave way to the frame";
    ASSERT_EQ(m_list.AllStacks().size(), 1u);

    // This row is not marked as kept, so no question is asked and the removal runs at once. The
    // status must say that the file was left, as the row is gone from the list either way.
    m_list.AskRemove(QString::fromStdString(StackEntries::StackKey(night.Session)));
    m_services.Settle();
    EXPECT_EQ(m_status, "Removed the stack Ha · 2024-09-01 (good frames); its file was left in place.");
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_TRUE(m_list.AllStacks().empty());
    EXPECT_EQ(m_list.EmptyText(), "No stacks yet.");
}

// A stored stack shown from elsewhere (the rail's list), without the pop-up's list: a session's own stack with its
// row selected, a stack of several nights with the nights it joins, any other stack on its own (as a recent card
// opens it, with a session of its own).
TEST_F(StacksListPanelTest, AStoredStackShownFromElsewhereFindsItsSessionOrItsNights) {
    Night& first = AddNight("NGC 7000", "Ha", "2024-09-01");
    Night& second = AddNight("NGC 7000", "Ha", "2024-09-02");
    // Joined from the two nights for its key alone and deleted after use, so the panel has to
    // rebuild such a session from the nights it finds.
    SessionGroup* joined = ShownStackPanel::AllNights({&first.Session, &second.Session}, nullptr);
    const StackEntry nights = Store(StackEntries::StackKey(*joined, 1), false, "nights-all");
    delete joined;
    const StackEntry own = Store(StackEntries::StackKey(second.Session, 2), false, "second-rejected");
    // The key matches no session, so the stack can be shown only with a session made for it, which
    // carries this text as its key.
    const StackEntry foreign = Store("made elsewhere", false, "foreign");
    const struct {
        const char* Name;
        StackEntry Entry;
        SessionGroup* Selected; // the row selected first; none: the selection stays
        std::string ShownSession; // the session the stack on screen is of
    } cases[] = {
        {"a session's own stack", own, &second.Session, second.Session.Key().toStdString()},
        {"a stack of two nights", nights, nullptr,
         "all\x1f" + first.Session.Key().toStdString() + "\x1f" + second.Session.Key().toStdString()},
        {"a stack of nothing scanned", foreign, nullptr, "made elsewhere"},
    };
    for (const auto& c : cases) {
        // Each case starts from the first night. A stack of one session must move the selection to
        // its own night, while the other two must leave it here, which the check below can tell
        // apart.
        m_selection.Select(&first.Session);
        m_list.ShowStored(c.Entry);
        m_services.Settle();
        EXPECT_EQ(m_shown.ShownStackKey().toStdString(), c.Entry.Key) << c.Name;
        EXPECT_EQ(m_selection.Selected(), c.Selected != nullptr ? c.Selected : &first.Session) << c.Name;
        // Must stop the case if there is no session, since the next line reads its key.
        ASSERT_NE(m_shown.ShownStackSession(), nullptr) << c.Name;
        EXPECT_EQ(m_shown.ShownStackSession()->Key().toStdString(), c.ShownSession) << c.Name;
    }
    EXPECT_FALSE(m_list.IsOpen()) << "the pop-up stays as it was";
}

TEST_F(StacksListPanelTest, WithNothingScannedTheRecentStacksAreListed) {
    Store("M 81|R|2024-10-01\x1f/x", false, "older");
    // Without a session the title and set are read from the key: "M 82|G|2024-10-02" gives "G ·
    // 2024-10-02", and "all" after the \x1e gives set 1, where a key without that part gives set
    // 0. The literal is split because the "a" of "all" would otherwise be read as part of the hex
    // escape.
    Store("M 82|G|2024-10-02\x1f/y\x1e" "all", false, "newer");
    Open();
    ASSERT_EQ(m_list.AllStacks().size(), 2u);
    for (const auto& item : m_list.AllStacks()) {
        EXPECT_EQ(item.Session, nullptr);
    }
    std::vector<std::string> titles = Titles();
    // Store stamps whole seconds, so both stacks can have the same time and their order in the
    // list is not fixed. Sorting leaves just the titles to compare.
    std::ranges::sort(titles);
    EXPECT_EQ(titles, (std::vector<std::string>{"G · 2024-10-02 / 1", "R · 2024-10-01 / 0"}));
}

} // namespace
} // namespace halvorn::app
