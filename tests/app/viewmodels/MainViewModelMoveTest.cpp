/*
 * Drives the move of frames out of the list from the opening of its dialog to its effects on disk.
 * Rows go straight into the view model, with small text files standing in for the images;
 * MoveRejected, OpenMoveOf or MoveSessionGood opens the dialog, the setters choose the
 * destination, and ConfirmMove queues the work. Nothing has moved until m_services.Settle() runs
 * the queued jobs, so checks before that call see the move under way and checks after it see the
 * result on disk, in the list, the status line, the settings and the scan database. A last pair of
 * tests covers picks from the summary and the rail.
 */
#include "viewmodels/owner/MainViewModel.h"

#include "ViewModelFixture.h"

#include "stores/FileIdentity.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// The two kinds of frame differ in CoherentEllip alone: 0.5 is graded as rejected, 0.02 as good. A
// change to the other numbers could turn good frames into rejected ones and upset the counts in
// the titles.
FrameResult Light(const fs::path& path, bool trailed) {
    FrameResult result;
    result.Path = path.string();
    result.ImageType = "Light Frame";
    result.Measured = true;
    result.NStars = 60;
    result.NShapeStars = 50;
    result.MedianFwhm = 3;
    result.CoherentEllip = trailed ? 0.5 : 0.02;
    result.Object = "M31";
    result.ExpTime = "300";
    return result;
}

// The parent folders are made first because ofstream does not create them. The stream is a
// temporary, so it is flushed and closed by the end of the statement and the content is on disk
// when the function returns.
void Write(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// proves that the file exists.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class MainViewModelMoveTest : public ViewModelFixture {
protected:
    // Rejected frames with files in the folder (or, named in `missing`, without).
    std::vector<FrameRow*> Rejected(const fs::path& folder, const std::vector<std::string>& names,
                                    const std::vector<std::string>& missing = {}) {
        std::vector<FrameRow*> rows;
        for (const auto& name : names) {
            // A name in `missing` still gets its row, and the move of that row then fails for want
            // of a file. Five names with two missing give five rows and three files.
            if (std::find(missing.begin(), missing.end(), name) == missing.end()) {
                Write(folder / name, "frame " + name);
            }
            rows.push_back(m_viewModel.Frames()->InsertRow(Light(folder / name, true)));
        }
        // The rows come in without a scan, so the counts are brought up to date once, after the
        // last of them.
        m_viewModel.Frames()->Recount();
        return rows;
    }

    // gtest builds a new fixture for each test, so no test sees another's files.
    testing::TempDir m_dir;
};

// The refusal expected when the subfolder is not a plain folder name, as with "..".
constexpr const char* PlainName = "Give the subfolder a plain name, e.g. rejected.";

TEST_F(MainViewModelMoveTest, ThePanelShowsTheFirstTargetAndTheFolderCount) {
    auto& vm = m_viewModel;
    Rejected(m_dir.Path() / "n1", {"a.fits"});
    Rejected(m_dir.Path() / "n2", {"b.fits"});
    // With the queue emptied here, the zero pending jobs checked after the refused confirm speak
    // of the move alone.
    m_services.Settle(); // the selected frame's preview
    vm.Move()->MoveRejected();
    ASSERT_TRUE(vm.Move()->IsMoveVisible());
    EXPECT_EQ(vm.Move()->MoveTitle(), "Move 2 rejected frames");
    // The example is the first frame's path before and after, with the default subfolder
    // "rejected" put between n1 and a.fits. The second folder shows up in the count only.
    EXPECT_EQ(vm.Move()->MovePreview().toStdString(), "e.g. " + (m_dir.Path() / "n1" / "a.fits").string() + "\n   → " +
                                                  (m_dir.Path() / "n1" / "rejected" / "a.fits").string() +
                                                  "\n2 frames from 2 folders.");
    // A name that leads out of the frame's folder has no example to show, so the preview shrinks
    // to the count with its line feed in front. Confirming then sets the error, leaves the dialog
    // open and queues nothing.
    vm.Move()->SetMoveSubfolder("..");
    EXPECT_EQ(vm.Move()->MovePreview(), "\n2 frames from 2 folders.");
    vm.Move()->ConfirmMove();
    EXPECT_EQ(vm.Move()->MoveError(), PlainName);
    EXPECT_TRUE(vm.Move()->IsMoveVisible());
    EXPECT_EQ(m_services.PendingJobs(), 0u);
    vm.Move()->CancelMove();
    EXPECT_FALSE(vm.Move()->IsMoveVisible());

    // An empty list of frames is reported on the status line as an error, with the verdict word
    // worked into the text.
    vm.Move()->OpenMoveOf({}, "good");
    EXPECT_EQ(vm.StatusBar()->Status(), "No good frames to move.");
    EXPECT_TRUE(vm.StatusBar()->IsError());
}

TEST_F(MainViewModelMoveTest, ATakenNameGetsTheNextNumberAndTheSettingsKeepTheChoice) {
    auto& vm = m_viewModel;
    const fs::path night = m_dir.Path() / "night";
    Rejected(night, {"a.fits"});
    // Both a.fits and a_2.fits are taken in the destination, so the numbering has to go on to
    // a_3.fits.
    Write(night / "rejected" / "a.fits", "older");
    Write(night / "rejected" / "a_2.fits", "older still");
    vm.Move()->MoveRejected();
    vm.Move()->SetMoveSubfolder("rejected");
    vm.Move()->ConfirmMove();
    // The job is queued but has not run: the moving flag, the status text and the stored mode are
    // set by ConfirmMove itself, not by the end of the move.
    EXPECT_TRUE(vm.Move()->IsMoving());
    EXPECT_EQ(vm.StatusBar()->Status(), "Moving 1 rejected frames…");
    EXPECT_EQ(m_settings.MoveMode, "subfolder");
    m_services.Settle();

    EXPECT_FALSE(vm.Move()->IsMoving());
    EXPECT_FALSE(vm.Move()->IsMoveVisible());
    // The content tells the files apart: the moved frame is under the new number and the older
    // a.fits has not been overwritten.
    EXPECT_EQ(Read(night / "rejected" / "a_3.fits"), "frame a.fits");
    EXPECT_EQ(Read(night / "rejected" / "a.fits"), "older");
    EXPECT_FALSE(fs::exists(night / "a.fits"));
    // The moved frame was the list's one row, so the list is left empty and without results.
    EXPECT_EQ(vm.Frames()->FrameCount(), 0);
    EXPECT_FALSE(vm.Frames()->HasResults());
    EXPECT_EQ(vm.StatusBar()->Status(), "Moved 1 rejected frame to a \"rejected\" subfolder beside each.");
    EXPECT_FALSE(vm.StatusBar()->IsError());
}

TEST_F(MainViewModelMoveTest, FailedFilesStayListedAndAreNamed) {
    auto& vm = m_viewModel;
    const fs::path night = m_dir.Path() / "night";
    // Five rows but files for a, c and e alone: three moves succeed, while b and d fail and keep
    // their rows.
    Rejected(night, {"a.fits", "b.fits", "c.fits", "d.fits", "e.fits"}, {"b.fits", "d.fits"});
    vm.Scan()->SetFolderPath(QString::fromStdString(night.string()));
    vm.Move()->MoveRejected();
    vm.Move()->SetMoveToFlat(true);
    vm.Move()->SetMoveRoot(QString::fromStdString((m_dir.Path() / "out").string()));
    vm.Move()->ConfirmMove();
    // The move is still queued here, so the scan is refused with a message instead of running over
    // files that are about to change place.
    vm.Scan()->Analyse();
    EXPECT_EQ(vm.StatusBar()->Status(), "Wait until the frames are moved, then scan.");
    m_services.Settle();

    EXPECT_EQ(vm.Frames()->FrameCount(), 2);
    EXPECT_NE(vm.Frames()->RowOf(QString::fromStdString((night / "b.fits").string())), nullptr);
    EXPECT_NE(vm.Frames()->RowOf(QString::fromStdString((night / "d.fits").string())), nullptr);
    EXPECT_TRUE(fs::exists(m_dir.Path() / "out" / "e.fits"));
    const std::string status = vm.StatusBar()->Status().toStdString();
    // Two files failed but the text names just the first, b.fits, with its reason. The reason's
    // wording is left open: the test pins its beginning and the closing bracket.
    EXPECT_TRUE(status.starts_with("Moved 3 rejected frames to " + (m_dir.Path() / "out").string() +
                                   " - 2 failed (b.fits: Could not move to "))
        << status;
    EXPECT_TRUE(status.ends_with(")"));
    EXPECT_TRUE(vm.StatusBar()->IsError());
    // The choice of mode and root is kept although part of the move failed.
    EXPECT_EQ(m_settings.MoveMode, "flat");
    EXPECT_EQ(m_settings.MoveRoot, (m_dir.Path() / "out").string());
}

// A rename cannot cross file systems, so the bytes have to be copied to the other device and the
// source removed. The measurement stored for the frame has to end up under the new path all the
// same.
TEST_F(MainViewModelMoveTest, TheStoredMeasurementFollowsAFrameToAnotherFileSystem) {
    struct stat shm {};
    struct stat temp {};
    // Equal device numbers would mean a plain rename, which is not the case under test, so the
    // test is skipped then, as it is where /dev/shm does not exist.
    if (stat("/dev/shm", &shm) != 0 || stat(m_dir.Path().c_str(), &temp) != 0 || shm.st_dev == temp.st_dev) {
        GTEST_SKIP() << "no tmpfs on another device than the temporary folder";
    }
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path out = fs::path("/dev/shm") / ("halvorn-vm-move-" + std::to_string(getpid()));
    // The folder lies outside m_dir, so it needs its own removal. A destructor also runs when an
    // ASSERT leaves the test early, and the error_code overload reports a failure without throwing
    // from it.
    struct Cleanup {
        fs::path Path;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(Path, ignored);
        }
    } cleanup{out};
    // With two names taken the frame lands as a_3.fits, so the record must follow the number
    // finally given and not the file's old name.
    Write(out / "a.fits", "first");
    Write(out / "a_2.fits", "second");
    const fs::path night = m_dir.Path() / "night";
    Rejected(night, {"a.fits"});
    {
        // The record is written under the old path before the move. The block ends the store's
        // life here, so the lookup further down goes through a newly opened one.
        auto store = ScanCache::TryOpen();
        ASSERT_NE(store, nullptr);
        store->Put(m_viewModel.Frames()->AllRows()[0]->Result(), false, *FileIdentity::Of(night / "a.fits"));
        store->Flush();
    }
    auto& vm = m_viewModel;
    vm.Move()->MoveRejected();
    vm.Move()->SetMoveToFlat(true);
    vm.Move()->SetMoveRoot(QString::fromStdString(out.string()));
    vm.Move()->ConfirmMove();
    m_services.Settle();

    EXPECT_EQ(Read(out / "a_3.fits"), "frame a.fits");
    EXPECT_FALSE(fs::exists(night / "a.fits"));
    auto store = ScanCache::TryOpen();
    ASSERT_NE(store, nullptr);
    // The record is found under the numbered name and is gone from the old one: it was moved, not
    // copied.
    EXPECT_TRUE(store->TryGet((out / "a_3.fits").string(), false, false).has_value());
    EXPECT_FALSE(store->TryGet((night / "a.fits").string(), false, false).has_value());
}

// A database that refuses to follow the moves does not undo them: the files are moved and counted as moved, and the
// status line says, apart, how many keep their stored measurement under the old name.
TEST_F(MainViewModelMoveTest, MovesTheDatabaseCannotFollowAreCountedApartWithAWarning) {
    const fs::path night = m_dir.Path() / "night";
    // c.fits has a row but no file, so one run shows both a failed move and moves that go
    // unrecorded.
    Rejected(night, {"a.fits", "b.fits", "c.fits"}, {"c.fits"});
    {
        auto store = ScanCache::TryOpen();
        ASSERT_NE(store, nullptr);
        // Just the two frames with files get a record, since FileIdentity::Of needs a file to look
        // at.
        for (const char* name : {"a.fits", "b.fits"}) {
            store->Put(Light(night / name, true), false, *FileIdentity::Of(night / name));
        }
        store->Flush();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(ScanCache::DefaultPath().c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    // The trigger aborts any UPDATE of the frames table with a text of the test's own. It is
    // stored in the database file, so it outlives this connection and also meets the one used by
    // the move.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse_update BEFORE UPDATE ON frames BEGIN SELECT RAISE(ABORT, 'no room "
                           "on the test disk'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    auto& vm = m_viewModel;
    vm.Move()->MoveRejected();
    vm.Move()->SetMoveToFlat(true);
    vm.Move()->SetMoveRoot(QString::fromStdString((m_dir.Path() / "out").string()));
    vm.Move()->ConfirmMove();
    m_services.Settle();

    EXPECT_TRUE(fs::exists(m_dir.Path() / "out" / "a.fits"));
    EXPECT_TRUE(fs::exists(m_dir.Path() / "out" / "b.fits"));
    // The same two files are counted in both lists: Unrecorded marks moves that succeeded on disk,
    // not further failures.
    EXPECT_EQ(vm.Move()->LastMove().Moved.size(), 2u);
    EXPECT_EQ(vm.Move()->LastMove().Unrecorded.size(), 2u);
    EXPECT_EQ(vm.Frames()->FrameCount(), 1); // the missing c.fits stays listed
    const std::string status = vm.StatusBar()->Status().toStdString();
    // The failure in brackets is c.fits alone. The unrecorded moves follow as a sentence of their
    // own that carries the trigger's text as the reason.
    EXPECT_TRUE(status.starts_with("Moved 2 rejected frames to " + (m_dir.Path() / "out").string() +
                                   " - 1 failed (c.fits: "))
        << status;
    EXPECT_TRUE(status.ends_with("). 2 moved frames keep their stored measurement under the old name (The scan "
                                 "database cannot be written: no room on the test disk); they are measured again when "
                                 "next scanned."))
        << status;
    EXPECT_TRUE(vm.StatusBar()->IsError());
}

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

// Three kept frames and a trailed one form a single M31 group. Picking its "kept" line switches to
// the grid, narrows the list to those three and selects the first; going back lifts the focus and
// shows all four again.
TEST_F(MainViewModelMoveTest, ASummaryPickFocusesTheListUntilCleared) {
    auto& vm = m_viewModel;
    for (const char* name : {"a.fits", "b.fits", "c.fits"}) {
        vm.Frames()->InsertRow(Light(m_dir.Path() / name, false));
    }
    vm.Frames()->InsertRow(Light(m_dir.Path() / "d.fits", true));
    vm.Frames()->Recount();
    vm.Frames()->SetView("summary");
    ASSERT_TRUE(vm.Summary()->HasStorage());
    ASSERT_EQ(vm.Summary()->SummaryGroups().size(), 1u);
    vm.Summary()->OpenSummaryLine(0, "kept");
    EXPECT_TRUE(vm.Frames()->HasFocus());
    EXPECT_EQ(vm.Frames()->FocusTitle(), "M31 - 3 kept frames");
    EXPECT_TRUE(vm.Frames()->IsGridView());
    EXPECT_EQ(vm.Frames()->ShownRows().Items().size(), 3u);
    EXPECT_EQ(vm.Frames()->SelectedRow(), vm.Frames()->ShownRows().Items().front());
    vm.Frames()->BackToSummary();
    EXPECT_FALSE(vm.Frames()->HasFocus());
    EXPECT_TRUE(vm.Frames()->IsSummaryView());
    EXPECT_EQ(vm.Frames()->ShownRows().Items().size(), 4u);
}

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

// The session move stays unavailable until a rail node is selected. Its labels count the node's
// frames by verdict, two rejected and one good, and choose "frames" or "frame" to suit. Opening
// the move of the good ones proposes the subfolder "good".
TEST_F(MainViewModelMoveTest, TheSelectedRailNodesFramesCanBeMoved) {
    auto& vm = m_viewModel;
    Rejected(m_dir.Path() / "night", {"a.fits", "b.fits"});
    vm.Frames()->InsertRow(Light(m_dir.Path() / "night" / "c.fits", false));
    vm.Frames()->Recount();
    vm.Rail()->RebuildSessions();
    EXPECT_FALSE(vm.Move()->HasSessionMove());
    const auto nodes = vm.Rail()->RailItems()->AllNodes();
    ASSERT_FALSE(nodes.empty());
    vm.Rail()->SetSelectedSession(nodes.back());
    EXPECT_TRUE(vm.Move()->HasSessionMove());
    EXPECT_TRUE(vm.Move()->HasSessionRejected());
    EXPECT_EQ(vm.Move()->SessionMoveRejectedLabel(), "Move 2 rejected frames from " + nodes.back()->Label() + "…");
    EXPECT_EQ(vm.Move()->SessionMoveGoodLabel(), "Move 1 good frame from " + nodes.back()->Label() + "…");
    vm.Move()->MoveSessionGood();
    EXPECT_EQ(vm.Move()->MoveTitle(), "Move 1 good frame");
    EXPECT_EQ(vm.Move()->MoveSubfolder(), "good");
}

} // namespace
} // namespace halvorn::app
