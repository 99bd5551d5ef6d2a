#pragma once

#include "common/NumberCulture.h"
#include "measure/FrameResult.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/StatusReport.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace halvorn {
class FrameFiles;
class PlateSolving;
}

namespace halvorn::app {

class FrameRow;
class ScanPanel;

// Files from outside: the command line, a second start or a drop. TIFF files are for the editor; ordinary pictures
// are read and measured as pictures (at most 60); frames are scanned with their folder and the opened ones
// selected once the scan ends, however it ends. The window is then in viewer mode. Refused with a status while a
// scan, a re-grade, a move or another opening runs. The rows stay the frame list's: the panel reaches them through
// what it is built with. UI thread only.
class OpenPanel final : public QObject {
    Q_OBJECT

public:
    static constexpr int MaxOpenedPictures = 60;

    // What opening asks of the frame list and the window.
    struct Needs {
        AsyncRunner& Runner;
        StatusReport Status;
        ScanPanel& Scan; // the folder opened frames are scanned from
        const NumberCulture& Culture;
        // Whether a scan, a re-grade or a move runs.
        const PanelState& State;
        // The welcome gone, the single-frame view shown with every verdict and no name filter.
        std::function<void()> ShowSingleView;
        // The list emptied of an earlier scan, in viewer mode.
        std::function<void()> StartViewer;
        // Scans the chosen folder; whether the scan started.
        std::function<bool()> ScanFolder;
        std::function<FrameRow*(const QString& path)> RowOf;
        std::function<void(FrameRow*)> Select;
        // Makes the measured pictures rows and shows them; the first of them, or none.
        std::function<FrameRow*(std::vector<FrameResult>)> ShowPictures;
        // The list's generation, which a clearing raises, and its frame count.
        std::function<int()> ListGeneration;
        std::function<int()> FrameCount;
        // Opens a picture file in the editor.
        std::function<void(const QString& path)> OpenTiff;
        // Shows the stored stack whose file this is, as its card would; false when the file is no stored stack.
        std::function<bool(const QString& path)> ShowStoredStack{};
        // Which files are frames (camera RAW files or not, as the program started).
        const FrameFiles& Files;
        // The program's solving service: opened pictures are solved with the open star database.
        std::shared_ptr<const PlateSolving> Solving{};
    };

    // The status when nothing given could be opened.
    static constexpr const char* DropHint =
        "Drop a FITS frame, a TIFF to edit or a picture (JPEG, PNG, BMP, WebP) to open it.";

    explicit OpenPanel(Needs needs, QObject* parent = nullptr);

    Q_INVOKABLE void OpenFiles(const QStringList& files);
    // Files and folders that exist, as full paths: the files are opened (OpenFiles); a folder given without files
    // is scanned as a chosen one is.
    void OpenPaths(const QStringList& paths);
    // Dropped or chosen paths: the openable ones among them (frames, TIFF files, pictures, folders), in the order
    // given, are opened (OpenPaths) and returned; with none the drop hint is shown as an error.
    Q_INVOKABLE QStringList OpenDroppedFiles(const QStringList& paths);
    void OpenPictures(const QStringList& pictures);
    bool IsOpening() const { return m_isOpening; }

signals:
    // The window selects the rows of these files (several rows: a multiple selection).
    void FilesPicked(const QStringList& paths);

private:
    void OpenFrames(const QStringList& frames);
    // Selects the opened frames once their folder's scan ended, and says how many frames the folder holds.
    void FinishOpening();
    void ShowOpened(FrameRow* first);

    Needs m_needs;
    // A scan, a re-grade, a move or another opening runs.
    bool Busy() const;

    bool m_isOpening = false;
    // Opened frames waiting for their folder's scan: the files, in the order given.
    std::optional<QStringList> m_openedFrames;
    QMetaObject::Connection m_openedScanEnd;
};

} // namespace halvorn::app
