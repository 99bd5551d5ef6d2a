#pragma once

#include "decorations/SkyNotes.h"
#include "stores/StackStore.h"
#include "viewmodels/common/StatusReport.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>

namespace halvorn::app {

class PanelState;
class AsyncRunner;
class FrameRow;
class NightVision;
class SessionGroup;
class ShownStackPanel;
class StackEntries;

// The viewer's Save menu (`Save`): the picture as shown with its annotations saved as JPEG or PNG or copied, only
// its sky solution saved as ".wcs", and the stack on screen saved as its 32-bit FITS file or as a JPEG or JPEG XL
// render; the names the save dialogs suggest. Encoding and copying run on the pool; every file goes through
// "<path>.part" and a rename. UI thread.
class SavePanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool IsSaving READ IsSaving NOTIFY SavingChanged)
    // The viewer shows a picture: the Save menu and "Open with" are enabled.
    Q_PROPERTY(bool HasPicture READ HasPicture NOTIFY PictureChanged)
    // The stretch preset of a JPEG or JPEG XL stack render, 0 ("Normal") to 2 ("Extreme").
    Q_PROPERTY(int SaveStretch READ SaveStretch WRITE SetSaveStretch NOTIFY SaveStretchChanged)
    Q_PROPERTY(QString PictureDialogTitle READ PictureDialogTitle CONSTANT)
    Q_PROPERTY(QString StackDialogTitle READ StackDialogTitle CONSTANT)
    Q_PROPERTY(QStringList PictureFileTypes READ PictureFileTypes CONSTANT)
    Q_PROPERTY(QStringList StackFileTypes READ StackFileTypes CONSTANT)

public:
    struct Needs {
        AsyncRunner& Runner;
        StatusReport Status;
        StackEntries& Entries;
        const ShownStackPanel& Shown;
        const NightVision& Night;
        // The selected row.
        const PanelState& State;
        // The stored file of the stack on screen; empty when it has none.
        std::function<std::string()> ShownStackPath;
        // The stack renders are not downsized (the stack card's full-resolution switch).
        std::function<bool()> FullResolution;
        // The bitmap the viewer shows (the stack, the frame's preview or its full-size picture after 1:1).
        std::function<QImage()> ShownPicture;
        // The sky annotations the viewer draws over it; none when it draws none.
        std::function<std::optional<SkyNotes>()> ShownSkyNotes;
        // Writes the shown picture's sky solution as a ".wcs" file and reports on the status line.
        std::function<void(const QString& path)> SaveWcs;
        // Puts a bitmap on the clipboard; false when there is no clipboard.
        std::function<bool(const QImage&)> CopyImage;
        // The colour picture on screen: the name its save proposes ("NGC_7000_HOO.jpg"; empty without one), and
        // its saving to a local path by the path's extension.
        std::function<QString()> ColourFileName{};
        std::function<void(const QString& path)> SaveColour{};
    };

    // The widest stack render (the curve is fitted on the picture binned to this side) unless full resolution.
    static constexpr int RenderSide = 2400;

    explicit SavePanel(Needs needs, QObject* parent = nullptr);

    bool IsSaving() const { return m_saving > 0; }
    bool HasPicture() const { return !m_needs.ShownPicture().isNull(); }
    int SaveStretch() const { return m_stretch; }
    void SetSaveStretch(int stretch);

    static QString PictureDialogTitle() { return QStringLiteral("Save the picture"); }
    static QString StackDialogTitle() { return QStringLiteral("Save the stack"); }
    // "Name (*.a *.b)" filters in the order the dialogs offer them.
    static QStringList PictureFileTypes();
    static QStringList StackFileTypes();

    // "M_94_IRCUT_2025-03-26_stack.fits": the stack on screen's (or the selected row's session's) friendly name
    // for the frame set of its newest stored stack; "stack.fits" without a session. A colour picture on screen
    // proposes its own name ("NGC_7000_HOO.jpg").
    Q_INVOKABLE QString SuggestedStackFileName() const;
    // The stack's name without extension, else the selected frame's file stem, else "picture"; "_annotated"
    // appended when the viewer draws sky annotations.
    Q_INVOKABLE QString SuggestedPictureFileName() const;

    // Saves the stack on screen (none shown: the selected session's newest stack) to a path or file URL: a byte
    // copy of its FITS file, or a picture's render at the save stretch (PictureFile: a JPEG, JPEG XL, PNG or TIFF
    // name). Nothing to save: nothing happens. A colour picture on screen is saved as itself: its picture, or FITS
    // of its linear planes.
    Q_INVOKABLE void SaveStackAsync(const QString& path);
    // Saves the picture as shown with its annotations in the format its extension says (PictureFile); ".wcs" saves
    // only its sky solution.
    Q_INVOKABLE void SavePictureAsync(const QString& path);
    // Puts the picture as shown with its annotations on the clipboard.
    Q_INVOKABLE void CopyPicture();

    // The pixel size of the last picture saved or copied (the driver reports it).
    QSize LastPictureSize() const { return m_lastSize; }

signals:
    void SavingChanged();
    // The viewer's picture changed (the owner says so).
    void PictureChanged();
    void SaveStretchChanged();

private:
    std::optional<std::filesystem::path> StackFile() const;
    void Begin();
    void End();

    Needs m_needs;
    int m_stretch = 0;
    int m_saving = 0;
    QSize m_lastSize;
};

} // namespace halvorn::app
