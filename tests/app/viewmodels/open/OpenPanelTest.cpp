/*
 * Tests how the open panel sorts the files it is given: frames lead to a folder scan or to rows
 * that already exist, pictures to a background read, the first TIFF to the editor. The fixture
 * plays the rest of the window through callbacks that count calls and record their arguments in
 * its own fields. Background work waits in m_services until a test calls Settle, so a test can
 * check the state between a request and its result. A scan has no worker here: a test adds the
 * rows it would find and ends it with SetRunning(false, false, false).
 */
#include "viewmodels/open/OpenPanel.h"

#include "../ManualServices.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/scan/ScanPanel.h"
#include "workflow/FrameFiles.h"

#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// The panel over a scan card and a frame list the test plays: rows exist for the paths in m_rows, a scan starts when
// m_scanStarts says so.
class OpenPanelTest : public ::testing::Test {
protected:
    // The destructor body runs before any member is destroyed, so the runner is shut down while
    // the panel and the fields its callbacks write to still exist.
    ~OpenPanelTest() override { m_runner.Shutdown(); }

    // Adds a row the way a scan would: RowOf then finds it by its path and FrameCount includes it.
    // A second call with the same path replaces the map entry. The parent is declared after
    // m_look, so it is destroyed before the look that the rows refer to.
    FrameRow* Row(const QString& path) {
        FrameResult result;
        result.Path = path.toStdString();
        auto* row = new FrameRow(std::make_shared<FrameResult>(result), m_look, &m_rowsParent);
        m_rows[path] = row;
        return row;
    }

    QString Path(const std::string& name) const { return QString::fromStdString((m_dir.Path() / name).string()); }

    // Writes real PNG files, because the panel reads them from disk. Numbering from 100 keeps
    // every name used here at three digits, so name order equals list order: 63 pictures run from
    // p100.png to p162.png.
    QStringList Pictures(int count) {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            QImage picture(16, 12, QImage::Format_RGB32);
            picture.fill(qRgb(20 + i, 30, 40));
            paths << Path("p" + std::to_string(100 + i) + ".png");
            picture.save(paths.back());
        }
        return paths;
    }

    testing::UserFolders m_folders;
    testing::TempDir m_dir;
    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    NumberCulture m_culture = NumberCulture::Invariant();
    ScanPanel m_scan{m_saver, m_services};
    QObject m_rowsParent;
    std::map<QString, FrameRow*> m_rows;
    PanelState m_state;
    bool m_scanStarts = true;
    // Raising this between an opening and Settle tells the panel that the list it was reading for
    // has been cleared.
    int m_generation = 0;
    int m_viewers = 0;
    int m_scans = 0;
    FrameRow* m_selected = nullptr;
    std::vector<FrameResult> m_pictures;
    QString m_status;
    bool m_isError = false;
    FrameFiles m_frameFiles{true};
    // Declared after the members it is given references to, since members are built in declaration
    // order. The callbacks capture the fixture itself and read its fields at the time of the call,
    // so a test can change m_scanStarts or m_generation later.
    OpenPanel m_panel{{.Runner = m_runner,
                       .Status =
                           [this](const QString& text, bool isError) {
                               m_status = text;
                               m_isError = isError;
                           },
                       .Scan = m_scan,
                       .Culture = m_culture,
                       .State = m_state,
                       .ShowSingleView = [] {},
                       .StartViewer = [this] { ++m_viewers; },
                       .ScanFolder =
                           [this] {
                               // A refused scan is counted too, so m_scans tells how often the
                               // panel asked. An accepted one marks the scan card as running
                               // before the callback returns.
                               ++m_scans;
                               if (m_scanStarts) {
                                   m_scan.SetRunning(true, true, false);
                               }
                               return m_scanStarts;
                           },
                       .RowOf = [this](const QString& path) { return m_rows.contains(path) ? m_rows[path] : nullptr; },
                       .Select = [this](FrameRow* row) { m_selected = row; },
                       .ShowPictures =
                           [this](std::vector<FrameResult> results) {
                               // Returns a row for the first result, or null for none. That row is
                               // what reaches m_selected in the picture tests.
                               m_pictures = std::move(results);
                               return m_pictures.empty() ? nullptr : Row(QString::fromStdString(m_pictures[0].Path));
                           },
                       .ListGeneration = [this] { return m_generation; },
                       .FrameCount = [this] { return static_cast<int>(m_rows.size()); },
                       .OpenTiff = [this](const QString& path) { m_tiffs << path; },
                       .Files = m_frameFiles}};
    QStringList m_tiffs;
};

// The order of the drop is kept, not sorted: b.fits stays before a.fits. notes.txt falls out by
// its kind and gone.fits because it does not exist. The files hold just "x", so keeping them does
// not depend on readable contents.
TEST_F(OpenPanelTest, DroppedFilesKeepTheOpenableOnesInOrder) {
    for (const char* name : {"b.fits", "a.fits", "notes.txt"}) {
        std::ofstream(m_dir.Path() / name) << "x";
    }
    const QStringList kept = m_panel.OpenDroppedFiles({Path("b.fits"), Path("notes.txt"), Path("a.fits"), Path("gone.fits")});
    EXPECT_EQ(kept, (QStringList{Path("b.fits"), Path("a.fits")}));
    EXPECT_EQ(m_scans, 1) << "the frames are scanned with their folder";
    EXPECT_FALSE(m_isError);
}

TEST_F(OpenPanelTest, DroppingNothingOpenableShowsTheHintAsAnError) {
    std::ofstream(m_dir.Path() / "notes.txt") << "x";
    for (const QStringList& dropped : {QStringList{Path("notes.txt")}, QStringList{}}) {
        // Cleared so that the second drop, an empty list, cannot pass on the text left by the
        // first.
        m_status.clear();
        EXPECT_TRUE(m_panel.OpenDroppedFiles(dropped).isEmpty());
        EXPECT_EQ(m_status, OpenPanel::DropHint);
        EXPECT_TRUE(m_isError);
    }
    EXPECT_EQ(m_scans, 0);
    EXPECT_EQ(m_viewers, 0);
}

TEST_F(OpenPanelTest, ADroppedFolderAloneIsScanned) {
    const fs::path night = m_dir.Path() / "night";
    fs::create_directories(night);
    const QString folder = QString::fromStdString(night.string());
    EXPECT_EQ(m_panel.OpenDroppedFiles({folder}), QStringList{folder});
    EXPECT_EQ(m_scan.FolderPath(), folder);
    EXPECT_EQ(m_scans, 1);
}

// One TIFF is passed on even when two are given, and it does not keep the frames around it from
// being scanned: frame1, edit.tif, frame2 gives one editor call and one scan.
TEST_F(OpenPanelTest, TheFirstTiffGoesToTheEditorAndTheFramesAreScanned) {
    struct Case {
        const char* Name;
        QStringList Files;
        QStringList Tiffs;
        int Scans;
    };
    const Case cases[] = {
        {"a TIFF alone", {Path("notes.tif")}, {Path("notes.tif")}, 0},
        {"the first of two, any case", {Path("a.TIFF"), Path("b.tif")}, {Path("a.TIFF")}, 0},
        {"a TIFF and two frames", {Path("frame1.fits"), Path("edit.tif"), Path("frame2.fits")}, {Path("edit.tif")},
         1},
    };
    for (const Case& c : cases) {
        m_tiffs.clear();
        m_scans = 0;
        // Ends a scan that an earlier case may have started; a running scan would make the next
        // opening be refused as busy.
        m_scan.SetRunning(false, false, false);
        m_panel.OpenFiles(c.Files);
        EXPECT_EQ(m_tiffs, c.Tiffs) << c.Name;
        EXPECT_EQ(m_scans, c.Scans) << c.Name;
    }
}

// A scan, a re-grade and a move of frames, as the shared state tells them, each hold any opening back.
TEST_F(OpenPanelTest, NothingIsOpenedWhileSomethingElseRuns) {
    struct Case {
        const char* Name;
        bool Pictures;
        const char* Status;
    };
    struct Runs {
        const char* Name;
        std::function<void(PanelState&, bool on)> Set;
    };
    for (const Runs& runs : {Runs{"scan", [](PanelState& state, bool on) { state.SetScanRunning(on, false); }},
                             Runs{"re-grade", [](PanelState& state, bool on) { state.SetScanRunning(false, on); }},
                             Runs{"move", [](PanelState& state, bool on) { state.SetFramesMoving(on); }}}) {
        // Each kind of work is switched on alone and off again after both cases, so a refusal can
        // be traced to that one kind.
        runs.Set(m_state, true);
        for (const Case& c : {Case{"frames", false, "Busy. Open the file again when this finishes."},
                              Case{"pictures", true, "Busy. Open the picture again when this finishes."}}) {
            m_status.clear();
            m_panel.OpenFiles(c.Pictures ? Pictures(1) : QStringList{Path("a.fits")});
            EXPECT_EQ(m_status, c.Status) << runs.Name << ", " << c.Name;
            EXPECT_TRUE(m_isError) << runs.Name << ", " << c.Name;
        }
        runs.Set(m_state, false);
    }
    EXPECT_EQ(m_viewers, 0);
    EXPECT_EQ(m_scans, 0);
    EXPECT_FALSE(m_panel.IsOpening());
}

TEST_F(OpenPanelTest, FramesThatAllHaveRowsAreSelectedWithoutAScan) {
    // The row of b.fits is the expected one although a.fits sorts first in m_rows, which separates
    // the first file given from the first row listed.
    FrameRow* first = Row(Path("b.fits"));
    Row(Path("a.fits"));
    QSignalSpy picked(&m_panel, &OpenPanel::FilesPicked);
    m_panel.OpenFiles({Path("b.fits"), Path("a.fits")});
    EXPECT_EQ(m_selected, first) << "the first file given";
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.front().at(0).toStringList(), (QStringList{Path("b.fits"), Path("a.fits")}));
    EXPECT_EQ(m_scans, 0);
    EXPECT_EQ(m_viewers, 0) << "the list stays as it is";
}

// Follows one opening through: the panel narrows the scan settings, asks for the scan, waits for
// its end, then restores the metrics setting and selects the frame.
TEST_F(OpenPanelTest, AFrameIsScannedWithItsFolderAloneAndSelectedWhenTheScanEnds) {
    m_scan.SetScanSubfolders(true);
    m_scan.SetCalculateMetrics(true);
    QSignalSpy picked(&m_panel, &OpenPanel::FilesPicked);
    m_panel.OpenFiles({Path("f1.fits")});
    EXPECT_EQ(m_viewers, 1);
    EXPECT_EQ(m_scan.FolderPath(), QString::fromStdString(m_dir.Path().string()));
    EXPECT_FALSE(m_scan.ScanSubfolders());
    EXPECT_FALSE(m_scan.CalculateMetrics()) << "the folder is listed from the headers alone";

    // The rows are added after OpenFiles; had f1.fits a row before, it would be selected without
    // any scan. Three rows give the "3 frames" in the status below.
    Row(Path("f0.fits"));
    FrameRow* opened = Row(Path("f1.fits"));
    Row(Path("f2.fits"));
    m_scan.SetRunning(false, false, false);
    m_services.Settle();
    EXPECT_TRUE(m_scan.CalculateMetrics()) << "the user's choice is back";
    EXPECT_EQ(m_selected, opened);
    EXPECT_EQ(picked.count(), 1);
    EXPECT_EQ(m_status, "f1.fits - 3 frames in the folder: ←/→ step through them.");
    EXPECT_FALSE(m_isError);
}

// Covers the two ways an opening ends without a frame: the scan ends but no row has the path, or
// the scan is refused at once.
TEST_F(OpenPanelTest, AScanThatEndsWithoutTheFrameOrDoesNotStartSelectsNothing) {
    m_scan.SetCalculateMetrics(true);
    m_panel.OpenFiles({Path("notes.txt")});
    m_scan.SetRunning(false, false, false);
    m_services.Settle();
    EXPECT_EQ(m_status, "Could not open notes.txt: it is not a frame Veldrin can read.");
    EXPECT_TRUE(m_isError);

    m_scanStarts = false;
    m_panel.OpenFiles({Path("f1.fits")});
    EXPECT_TRUE(m_scan.CalculateMetrics()) << "no scan, nothing suspended";
    // With the row present, a leftover wait would find and select it when the next scan ends.
    Row(Path("f1.fits"));
    m_scan.SetRunning(true, true, false);
    m_scan.SetRunning(false, false, false); // a later scan of the user's own
    m_services.Settle();
    EXPECT_EQ(m_selected, nullptr) << "no opening waits for it";
}

// With three pictures over the limit, the extra ones at the end are left out, and the first path
// given is the one selected.
TEST_F(OpenPanelTest, AtMostSixtyPicturesAreReadAndTheFirstIsShown) {
    const QStringList pictures = Pictures(OpenPanel::MaxOpenedPictures + 3);
    m_panel.OpenFiles(pictures);
    EXPECT_TRUE(m_panel.IsOpening());
    EXPECT_EQ(m_status, "Reading p100.png…");
    m_services.Settle();
    EXPECT_FALSE(m_panel.IsOpening());
    ASSERT_EQ(m_pictures.size(), static_cast<std::size_t>(OpenPanel::MaxOpenedPictures));
    ASSERT_NE(m_selected, nullptr);
    EXPECT_EQ(m_selected->Result().Path, pictures.front().toStdString());
    EXPECT_EQ(m_status, "p100.png - the star database is not installed, so the sky cannot be found.");
}

// The read itself finishes, but the generation no longer matches the one at its start, so
// ShowPictures is not given the results and the opening still ends.
TEST_F(OpenPanelTest, PicturesReadForAListClearedMeanwhileAreDropped) {
    m_panel.OpenFiles(Pictures(2));
    ++m_generation;
    m_services.Settle();
    EXPECT_FALSE(m_panel.IsOpening());
    EXPECT_TRUE(m_pictures.empty());
    EXPECT_EQ(m_selected, nullptr);
}

} // namespace
} // namespace halvorn::app
