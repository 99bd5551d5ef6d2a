#pragma once

#include "colour/ColourPalette.h"
#include "colour/StackFiles.h"
#include "common/NumberCulture.h"
#include "services/FilterColours.h"
#include "viewmodels/common/AsyncRunner.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn::app {

class CombineFileRow;

// What a finished combination hands on: the picture, the palette and the stack files in the palette's role order.
struct CombinedStacks {
    StackFilesResult Result;
    ColourPalette Palette = ColourPalette::Rgb;
    std::vector<std::string> Paths;
};

// The "Color picture from stacks" window's state: stack files of any origin, each with its filter role, the
// palettes those roles allow, the note under the palette choice and one status line. Describing added files
// (headers only) and combining run on the pool; rows are made and changed on the UI thread only. One model per
// open window, on services of its own.
class CombineStacksViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> Files READ FileObjects NOTIFY FilesChanged)
    Q_PROPERTY(bool HasFiles READ HasFiles NOTIFY FilesChanged)
    Q_PROPERTY(QStringList RoleNames READ RoleNames CONSTANT)
    Q_PROPERTY(QStringList PaletteNames READ PaletteNames NOTIFY PalettesChanged)
    Q_PROPERTY(int PaletteIndex READ PaletteIndex WRITE SetPaletteIndex NOTIFY PaletteIndexChanged)
    Q_PROPERTY(QString Duplicates READ Duplicates NOTIFY PaletteIndexChanged)
    Q_PROPERTY(QString PaletteNote READ PaletteNote NOTIFY PaletteIndexChanged)
    Q_PROPERTY(bool CanCombine READ CanCombine NOTIFY PaletteIndexChanged)
    Q_PROPERTY(QString Status READ Status NOTIFY StatusChanged)
    Q_PROPERTY(bool HasStatus READ HasStatus NOTIFY StatusChanged)
    Q_PROPERTY(bool StatusIsError READ StatusIsError NOTIFY StatusChanged)
    Q_PROPERTY(bool Busy READ Busy NOTIFY BusyChanged)
    Q_PROPERTY(bool Idle READ Idle NOTIFY BusyChanged)

public:
    static constexpr auto EmptyNote = "Add the stacks of one target: a file per filter.";
    static constexpr auto NoPaletteNote = "These filters make no color picture: RGB needs red, green and blue; LRGB "
                                          "adds luminance; HOO needs Ha and OIII; SHO adds SII.";
    static constexpr auto UnreadablePrefix = "Not a FITS, XISF or TIFF picture: ";
    static constexpr auto NoRoleText =
        "The filter of a file could not be read from its header or name: choose it in its row.";

    // `files` (may be empty) are described and added at once, as AddFiles does.
    CombineStacksViewModel(std::vector<std::string> files, const NightVision& night, NumberCulture culture,
                           ViewModelServices services, QObject* parent = nullptr);
    ~CombineStacksViewModel() override;

    const std::vector<CombineFileRow*>& Rows() const { return m_rows; }
    QList<QObject*> FileObjects() const;
    bool HasFiles() const { return !m_rows.empty(); }
    QStringList RoleNames() const;
    const std::vector<ColourPalette>& Palettes() const { return m_palettes; }
    QStringList PaletteNames() const;
    int PaletteIndex() const { return m_paletteIndex; }
    void SetPaletteIndex(int index);
    std::optional<ColourPalette> Palette() const;
    QString Duplicates() const;
    QString PaletteNote() const;
    bool CanCombine() const;
    const QString& Status() const { return m_status; }
    bool HasStatus() const { return !m_status.isEmpty(); }
    bool StatusIsError() const { return m_statusIsError; }
    bool Busy() const { return m_busy; }
    bool Idle() const { return !m_busy; }
    // Whether added files are still being described.
    bool Describing() const { return m_describing > 0; }
    // The last successful combination, kept for whoever handles Combined.
    const std::optional<CombinedStacks>& LastCombined() const { return m_combined; }

    // Describes the paths not listed yet (compared exactly) on the pool and appends their rows in role order.
    void AddFiles(std::vector<std::string> paths);
    Q_INVOKABLE void AddFiles(const QStringList& paths);
    // Takes a row off the list; the file is not touched.
    Q_INVOKABLE void RemoveFile(int index);
    // Combines the chosen files by the chosen palette on the pool; Combined follows a success. Does nothing unless
    // CanCombine.
    Q_INVOKABLE void Combine();
    // Asks a running combination to stop; nothing otherwise.
    Q_INVOKABLE void CancelCombine();
    void SetStatus(const QString& text, bool isError);
    // Recomputes the palettes the roles allow and keeps the palette chosen before when it is still offered.
    void Refresh();

signals:
    void FilesChanged();
    void PalettesChanged();
    void PaletteIndexChanged();
    void StatusChanged();
    void BusyChanged();
    void Combined();

private:
    struct Described;
    void Append(Described described);
    void SetBusy(bool busy);

    FilterColours m_colours;
    NumberCulture m_culture;
    std::vector<CombineFileRow*> m_rows;
    std::vector<ColourPalette> m_palettes;
    int m_paletteIndex = -1;
    QString m_status;
    bool m_statusIsError = false;
    bool m_busy = false;
    int m_describing = 0;
    std::unique_ptr<std::stop_source> m_cancel;
    std::optional<CombinedStacks> m_combined;
    AsyncRunner m_runner;
};

} // namespace halvorn::app
