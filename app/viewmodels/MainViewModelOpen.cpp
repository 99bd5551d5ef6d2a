/*
 * Sorts the files a user opens and takes each kind its own way. TIFF files are only reported in
 * the status. Frames are opened by scanning the folder of the first one: their paths wait in
 * m_openedFrames until the scan ends and FinishOpening selects the row. Ordinary pictures skip the
 * scan: a runner job reads and analyzes them, and its completion fills the list. Both ways turn
 * back while other work is running, and both clear earlier results before new rows arrive.
 */
#include "viewmodels/MainViewModel.h"

#include "measure/FrameAnalyzer.h"
#include "decoders/PictureFiles.h"
#include "pictures/TiffReader.h"

#include <filesystem>
#include <system_error>

namespace halvorn::app {

namespace {

namespace fs = std::filesystem;

QString NameOf(const QString& path) {
    return QString::fromStdString(fs::path(path.toStdString()).filename().string());
}

QString FolderOf(const QString& path) {
    return QString::fromStdString(fs::path(path.toStdString()).parent_path().string());
}

// Anything but exactly one takes the plural, so a count of zero reads "0 frames".
QString Plural(qsizetype count) {
    return count == 1 ? "" : "s";
}

} // namespace

void MainViewModel::OpenFiles(const QStringList& files) {
    if (files.isEmpty()) {
        return;
    }
    QStringList rest;
    QString tiff;
    for (const QString& file : files) {
        if (TiffReader::IsTiff(file.toStdString())) {
            // Only the first TIFF is remembered, because the status message names a single file.
            tiff = tiff.isEmpty() ? file : tiff;
        } else {
            rest << file;
        }
    }
    if (!tiff.isEmpty()) {
        // The picture editor is not part of the program yet: the TIFF file is not opened.
        SetStatus(NameOf(tiff) + " was not opened: TIFF files open in the picture editor, which this version does "
                                 "not have yet.",
                  true);
        if (rest.isEmpty()) {
            return;
        }
    }
    QStringList frames;
    for (const QString& file : rest) {
        if (!PictureFiles::IsPicture(file.toStdString())) {
            frames << file;
        }
    }
    // One frame among the files is enough to take the folder route below. For b.jpg and c.fits,
    // frames holds c.fits alone, and only that path is passed on to the scan and the selection.
    if (frames.isEmpty()) {
        OpenPictures(rest);
        return;
    }
    // Checked before the view mode, the filters or the list are touched, so a refused request
    // changes nothing but the status.
    if (m_scan->IsRunning() || m_scan->IsRejudging() || m_isOpening || m_move->IsMoving()) {
        SetStatus("Busy. Open the file again when this finishes.", true);
        return;
    }
    if (m_prompts->WelcomeVisible()) {
        m_prompts->DismissWelcome();
    }
    const QString first = frames.front();
    m_frames->SetViewMode(ViewMode::Single);
    m_frames->SetVerdictFilter(VerdictFilter::All);
    m_frames->SetNameFilter({});
    const bool allListed = std::all_of(frames.begin(), frames.end(),
                                       [this](const QString& file) { return m_frames->RowOf(file) != nullptr; });
    // When the list holds every requested frame, selecting is enough and the results stay. A
    // single missing one leads to a new scan.
    if (allListed) {
        m_frames->SetSelectedRow(m_frames->RowOf(first));
        emit FilesPicked(frames);
        return;
    }
    if (m_hasResults) {
        ClearResults();
    }
    m_frames->SetViewerMode(true);
    // The folder of the first frame alone is scanned, without subfolders, and FinishOpening
    // likewise looks up only that first frame.
    m_scan->SetFolderPath(FolderOf(first));
    m_scan->SetScanSubfolders(false);
    // Has to be paired with RestoreCalculateMetrics on both ways out: in the handler when the scan
    // ends, and below when it does not start.
    m_scan->SuspendCalculateMetrics();
    m_openedFrames = frames;
    // Drops a handler left from an earlier opening, so that one scan ending is not handled twice.
    QObject::disconnect(m_openedScanEnd);
    // The opened frames are selected when the scan of their folder ends, however it ends.
    m_openedScanEnd = connect(m_scan.get(), &ScanPanel::IsRunningChanged, this, [this] {
        // The signal also comes when the scan starts; that call is ignored and the connection
        // stays for the ending.
        if (m_scan->IsRunning() || !m_openedFrames) {
            return;
        }
        QObject::disconnect(m_openedScanEnd);
        m_scan->RestoreCalculateMetrics();
        // After the scan's own ending (its status included) has run.
        m_runner.Post([this] { FinishOpening(); });
    });
    // A scan that did not start sends no ending, so the connection, the metrics setting and the
    // waiting paths are undone here.
    if (!ScanChosenFolders()) {
        QObject::disconnect(m_openedScanEnd);
        m_scan->RestoreCalculateMetrics();
        m_openedFrames.reset();
    }
}

void MainViewModel::FinishOpening() {
    if (!m_openedFrames) {
        return;
    }
    const QStringList opened = *m_openedFrames;
    // The paths are taken out before anything else happens, so a second posted call finds nothing
    // and returns.
    m_openedFrames.reset();
    const QString first = opened.front();
    FrameRow* row = m_frames->RowOf(first);
    if (row == nullptr) {
        SetStatus("Could not open " + NameOf(first) + ": it is not a frame Veldrin can read.", true);
        return;
    }
    m_frames->SetSelectedRow(row);
    emit FilesPicked(opened);
    const QString frames = QString::number(m_frames->FrameCount()) + " frame" + Plural(m_frames->FrameCount());
    if (opened.size() == 1) {
        SetStatus(NameOf(first) + " - " + frames + " in the folder: ←/→ step through them.", false);
    } else {
        SetStatus(QString::number(opened.size()) + " frames selected in " + FolderOf(first) + " (" + frames +
                      " in the folder). Right-click one of them to stack them.",
                  false);
    }
}

void MainViewModel::OpenPictures(const QStringList& pictures) {
    if (pictures.isEmpty()) {
        return;
    }
    if (m_scan->IsRunning() || m_scan->IsRejudging() || m_isOpening || m_move->IsMoving()) {
        SetStatus("Busy. Open the picture again when this finishes.", true);
        return;
    }
    if (m_prompts->WelcomeVisible()) {
        m_prompts->DismissWelcome();
    }
    m_frames->SetViewMode(ViewMode::Single);
    m_frames->SetVerdictFilter(VerdictFilter::All);
    m_frames->SetNameFilter({});
    if (m_hasResults) {
        ClearResults();
    }
    m_frames->SetViewerMode(true);
    m_scan->SetScanSubfolders(false);
    m_scan->SetFolderPath(FolderOf(pictures.front()));
    SetStatus("Reading " + NameOf(pictures.front()) + "…", false);
    std::vector<std::string> paths;
    // At most MaxOpenedPictures paths are read; the first picture is always among the candidates
    // for selection.
    for (const QString& picture : pictures.mid(0, MaxOpenedPictures)) {
        paths.push_back(picture.toStdString());
    }
    // Set before the job starts and cleared first in its completion, whatever the outcome, since
    // OpenFiles and OpenPictures refuse to work while it is true.
    m_isOpening = true;
    // Read after ClearResults above, so that only a later clearing makes the completion drop its
    // rows.
    const int generation = m_resultsGeneration;
    m_runner.Start<std::vector<FrameResult>>(
        [paths](std::stop_token stop) {
            std::vector<FrameResult> results;
            for (const auto& path : paths) {
                // A stop is noticed between pictures, not within one, and leaves the results
                // gathered so far.
                if (stop.stop_requested()) {
                    break;
                }
                try {
                    results.push_back(FrameAnalyzer::Analyze(PictureFiles::Read(path), path));
                } catch (const std::exception& error) {
                    // A picture that cannot be read is listed with its reason; the others are still shown.
                    FrameResult failed;
                    failed.Path = path;
                    failed.Error = error.what();
                    results.push_back(std::move(failed));
                }
            }
            return results;
        },
        [this, generation](Outcome<std::vector<FrameResult>> outcome) {
            m_isOpening = false;
            if (generation != m_resultsGeneration) {
                return; // the list was cleared meanwhile: these rows belong to no list now
            }
            // A cancelled job ends quietly; only a failed one reports to the status.
            if (!outcome.HasValue()) {
                if (outcome.IsFailed()) {
                    SetStatus("Could not open the pictures: " + QString::fromStdString(outcome.Error()), true);
                }
                return;
            }
            auto& results = outcome.Value();
            FrameRow* first = nullptr;
            for (auto& result : results) {
                FrameRow* row = m_frames->InsertRow(std::move(result));
                // Remembers the first row inserted, even when it holds an error, so that its
                // reason can be shown below.
                first = first == nullptr ? row : first;
            }
            RecountVerdicts();
            SetHasResults(!m_frames->AllRows().empty());
            m_frames->ApplyFilter();
            const auto count = static_cast<qsizetype>(m_frames->AllRows().size());
            m_frames->SetResultSummary(QString::number(count) + " picture" + Plural(count));
            if (first == nullptr) {
                return;
            }
            m_frames->SetSelectedRow(first);
            const FrameResult& r = first->Result();
            const QString name = NameOf(QString::fromStdString(r.Path));
            if (r.Error) {
                SetStatus("Could not read " + name + ": " + QString::fromStdString(*r.Error), true);
            } else if (r.Plate && r.Plate->HasWcs()) {
                SetStatus(name + " - " + DescribeSolution(*r.Plate, m_culture), false);
            } else {
                // The view model has no star database yet, so the sky is never searched.
                SetStatus(name + " - the star database is not installed, so the sky cannot be found.", false);
            }
        });
}

} // namespace halvorn::app
