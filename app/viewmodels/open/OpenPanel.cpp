/*
 * Sorts paths given from outside into TIFF files, pictures and frames, and opens each kind its own
 * way. Dropped paths run through OpenDroppedFiles, OpenPaths and OpenFiles, which hands a TIFF to
 * the editor and the rest to OpenFrames or OpenPictures. Frames need a scan of their folder:
 * m_openedFrames holds them until the scan ends and FinishOpening selects them. Pictures are
 * measured in a runner task, with m_isOpening set until its outcome arrives. Busy joins that flag
 * with the panel state and turns a second opening away.
 */
#include "viewmodels/open/OpenPanel.h"

#include "decoders/PictureFiles.h"
#include "measure/FrameAnalyzer.h"
#include "pictures/FitsImage.h"
#include "pictures/TiffReader.h"
#include "services/FileOpenRouter.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/scan/ScanPanel.h"
#include "viewmodels/sky/SkyPanel.h"
#include "workflow/FrameFiles.h"
#include "workflow/PlateSolving.h"

#include <algorithm>
#include <filesystem>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// The last part of the path, for status texts: "/data/m31/a.fits" gives "a.fits".
QString NameOf(const QString& path) {
    return QString::fromStdString(fs::path(path.toStdString()).filename().string());
}

// The path without its last part: "/data/m31/a.fits" gives "/data/m31".
QString FolderOf(const QString& path) {
    return QString::fromStdString(fs::path(path.toStdString()).parent_path().string());
}

// The ending for a counted noun: 1 gives "frame", while 0 and 2 give "frames".
QString Plural(qsizetype count) {
    return count == 1 ? "" : "s";
}

// Reads, measures and solves each picture; one that cannot be read is listed with its reason and the others still
// shown.
std::vector<FrameResult> MeasurePictures(const std::vector<std::string>& paths, const PlateSolving* solving,
                                         const std::stop_token& stop) {
    std::vector<FrameResult> results;
    for (const auto& path : paths) {
        // A stop is noticed between two pictures: the one being read is finished, and the results
        // so far are returned.
        if (stop.stop_requested()) {
            break;
        }
        try {
            const FitsImage image = PictureFiles::Read(path);
            FrameResult measured = FrameAnalyzer::Analyze(image, path);
            // Solving shares the try block with reading, so an exception from it also drops the
            // measurement and lists the picture with its error.
            if (solving != nullptr) {
                solving->Solve(measured, &image);
            }
            results.push_back(std::move(measured));
        } catch (const std::exception& error) {
            FrameResult failed;
            failed.Path = path;
            failed.Error = error.what();
            results.push_back(std::move(failed));
        }
    }
    return results;
}

} // namespace

// Needs holds references (runner, scan panel, culture, state, files), so what they refer to must
// outlive this panel.
OpenPanel::OpenPanel(Needs needs, QObject* parent) : QObject(parent), m_needs(std::move(needs)) {}

void OpenPanel::OpenPaths(const QStringList& paths) {
    QStringList files;
    QString folder;
    for (const QString& path : paths) {
        // With an error code the check does not throw. A path that cannot be examined counts as no
        // directory and goes on as a file.
        std::error_code error;
        if (fs::is_directory(path.toStdString(), error)) {
            // The first folder is kept and later ones are passed over. It matters just when no
            // file was given: a folder and one file open the file.
            folder = folder.isEmpty() ? path : folder;
        } else {
            files << path;
        }
    }
    if (!files.isEmpty()) {
        OpenFiles(files);
    } else if (!folder.isEmpty()) {
        m_needs.Scan.SetFolderPath(folder);
        m_needs.ScanFolder();
    }
}

QStringList OpenPanel::OpenDroppedFiles(const QStringList& paths) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths) {
        texts.push_back(path.toStdString());
    }
    QStringList kept;
    for (const auto& file : FileOpenRouter(m_needs.Files).FilesIn(texts)) {
        kept << QString::fromStdString(file.string());
    }
    // Nothing openable was among the paths, and the empty list tells the caller so.
    if (kept.isEmpty()) {
        m_needs.Status(DropHint, true);
        return kept;
    }
    OpenPaths(kept);
    return kept;
}

void OpenPanel::OpenFiles(const QStringList& files) {
    if (files.isEmpty()) {
        return;
    }
    QStringList rest;
    QString tiff;
    for (const QString& file : files) {
        if (TiffReader::IsTiff(file.toStdString())) {
            // One TIFF goes to the editor, the first given: from a.tif, b.tif and c.fits, a.tif is
            // edited, b.tif is passed over and c.fits goes on below.
            tiff = tiff.isEmpty() ? file : tiff;
        } else {
            rest << file;
        }
    }
    if (!tiff.isEmpty()) {
        m_needs.OpenTiff(tiff);
        if (rest.isEmpty()) {
            return;
        }
    }
    // What is neither a TIFF nor a picture counts as a frame here, so an unreadable file ends up
    // in OpenFrames and is reported after the scan.
    QStringList frames;
    for (const QString& file : rest) {
        if (!PictureFiles::IsPicture(file.toStdString())) {
            frames << file;
        }
    }
    // A stack the program made is no frame of its folder (a scan passes over it): it opens as that stack.
    if (frames.size() == 1 && FrameFiles::IsProgramStack(frames.front().toStdString()) && m_needs.ShowStoredStack &&
        m_needs.ShowStoredStack(frames.front())) {
        // ShowStoredStack may be unset, so it is tested before it is called. When it answers false
        // the file goes on as an ordinary frame.
        return;
    }
    // Frames win over pictures: with one frame and three pictures the frame alone is opened.
    // Neither call gets an empty list, which OpenFrames relies on when it takes the front.
    if (frames.isEmpty()) {
        OpenPictures(rest);
    } else {
        OpenFrames(frames);
    }
}

bool OpenPanel::Busy() const {
    return m_needs.State.ScanBusy() || m_needs.State.FramesMoving() || m_isOpening;
}

// Frames that already have rows are just selected. Otherwise their folder is scanned and the
// selection waits for the end of the scan.
void OpenPanel::OpenFrames(const QStringList& frames) {
    if (Busy()) {
        m_needs.Status("Busy. Open the file again when this finishes.", true);
        return;
    }
    m_needs.ShowSingleView();
    const QString first = frames.front();
    // One file without a row is enough to need the scan.
    if (std::all_of(frames.begin(), frames.end(), [this](const QString& file) { return m_needs.RowOf(file); })) {
        m_needs.Select(m_needs.RowOf(first));
        emit FilesPicked(frames);
        return;
    }
    m_needs.StartViewer();
    ScanPanel& scan = m_needs.Scan;
    scan.SetFolderPath(FolderOf(first));
    scan.SetScanSubfolders(false);
    // Every way out from here has to call RestoreCalculateMetrics: the handler does it when the
    // scan ends, and the branch at the bottom when it did not start.
    scan.SuspendCalculateMetrics();
    // The files and the connection are in place before ScanFolder runs, so that even a scan that
    // ends at once finds them.
    m_openedFrames = frames;
    QObject::disconnect(m_openedScanEnd);
    // The opened frames are selected when the scan of their folder ends, however it ends.
    m_openedScanEnd = connect(&scan, &ScanPanel::IsRunningChanged, this, [this] {
        // The signal also comes when the scan starts; that call is passed over because IsRunning
        // is then true.
        if (m_needs.Scan.IsRunning() || !m_openedFrames) {
            return;
        }
        // The handler serves one scan. Left connected, it would also answer the scans that follow.
        QObject::disconnect(m_openedScanEnd);
        m_needs.Scan.RestoreCalculateMetrics();
        // After the scan's own ending (its status included) has run.
        m_needs.Runner.Post([this] { FinishOpening(); });
    });
    if (!m_needs.ScanFolder()) {
        // No scan started, so no end will come: the connection, the suspended metrics and the
        // waiting files are all taken back here.
        QObject::disconnect(m_openedScanEnd);
        scan.RestoreCalculateMetrics();
        m_openedFrames.reset();
    }
}

void OpenPanel::FinishOpening() {
    if (!m_openedFrames) {
        return;
    }
    const QStringList opened = *m_openedFrames;
    // Emptied before the selection and the signal below, so that an opening started from either
    // keeps its own waiting files.
    m_openedFrames.reset();
    const QString first = opened.front();
    // The first file decides: if it has no row, the opening is reported as failed, even when later
    // files have theirs.
    FrameRow* row = m_needs.RowOf(first);
    if (row == nullptr) {
        m_needs.Status("Could not open " + NameOf(first) + ": it is not a frame Veldrin can read.", true);
        return;
    }
    m_needs.Select(row);
    emit FilesPicked(opened);
    const int count = m_needs.FrameCount();
    const QString frames = QString::number(count) + " frame" + Plural(count);
    if (opened.size() == 1) {
        m_needs.Status(NameOf(first) + " - " + frames + " in the folder: ←/→ step through them.", false);
    } else {
        m_needs.Status(QString::number(opened.size()) + " frames selected in " + FolderOf(first) + " (" + frames +
                           " in the folder). Right-click one of them to stack them.",
                       false);
    }
}

void OpenPanel::OpenPictures(const QStringList& pictures) {
    if (pictures.isEmpty()) {
        return;
    }
    if (Busy()) {
        m_needs.Status("Busy. Open the picture again when this finishes.", true);
        return;
    }
    m_needs.ShowSingleView();
    m_needs.StartViewer();
    // No scan runs for pictures; the scan panel is still pointed at the folder of the first one.
    m_needs.Scan.SetScanSubfolders(false);
    m_needs.Scan.SetFolderPath(FolderOf(pictures.front()));
    m_needs.Status("Reading " + NameOf(pictures.front()) + "…", false);
    std::vector<std::string> paths;
    // Of 75 pictures the first 60 are read and the other 15 are left out.
    for (const QString& picture : pictures.mid(0, MaxOpenedPictures)) {
        paths.push_back(picture.toStdString());
    }
    // Set before the task starts, so that Busy refuses another opening until the completion below
    // clears it.
    m_isOpening = true;
    // Read after StartViewer, which empties the list itself; a number taken earlier could make
    // this opening's own results look outdated.
    const int generation = m_needs.ListGeneration();
    // The task copies the paths and the shared solver, so both stay alive while it runs. The
    // panel's own members are touched in the completion.
    m_needs.Runner.Start<std::vector<FrameResult>>(
        [paths, solving = m_needs.Solving](std::stop_token stop) {
            return MeasurePictures(paths, solving.get(), stop);
        },
        [this, generation](Outcome<std::vector<FrameResult>> outcome) {
            // Cleared ahead of the checks below, since an early return would otherwise leave the
            // panel busy for good.
            m_isOpening = false;
            if (generation != m_needs.ListGeneration()) {
                return; // the list was cleared meanwhile: these rows belong to no list now
            }
            // An outcome that has no value and did not fail ends without a status.
            if (!outcome.HasValue()) {
                if (outcome.IsFailed()) {
                    m_needs.Status("Could not open the pictures: " + QString::fromStdString(outcome.Error()), true);
                }
                return;
            }
            ShowOpened(m_needs.ShowPictures(std::move(outcome.Value())));
        });
}

// Selects the first opened picture and reports on it alone. The cases go from a reading error over
// a solution found to the two reasons for having none: the solver found nothing, or it is not
// available.
void OpenPanel::ShowOpened(FrameRow* first) {
    if (first == nullptr) {
        return;
    }
    m_needs.Select(first);
    const FrameResult& r = first->Result();
    const QString name = NameOf(QString::fromStdString(r.Path));
    if (r.Error) {
        m_needs.Status("Could not read " + name + ": " + QString::fromStdString(*r.Error), true);
    } else if (r.Plate && r.Plate->HasWcs()) {
        m_needs.Status(name + " - " + SkyPanel::DescribeSolution(*r.Plate, m_needs.Culture), false);
    } else if (m_needs.Solving && m_needs.Solving->IsAvailable()) {
        m_needs.Status(name + " - no place in the sky was found for it (" + QString::number(r.NStars) +
                           " stars; it needs at least a dozen sharp ones and a field between about 1 and 100 "
                           "degrees).",
                       false);
    } else {
        m_needs.Status(name + " - the star database is not installed, so the sky cannot be found.", false);
    }
}

} // namespace halvorn::app
