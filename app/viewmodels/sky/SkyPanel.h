#pragma once

#include "catalog/SkyAnnotations.h"
#include "common/NumberCulture.h"
#include "decorations/SkyNotes.h"
#include "grading/RuleSettings.h"
#include "measure/FrameResult.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/CommandCache.h"
#include "viewmodels/common/IDefaultValues.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/RecordCopies.h"
#include "viewmodels/common/StatusReport.h"
#include "viewmodels/sky/SkyAnnotationsPointer.h"
#include "viewmodels/sky/SkyLookPointer.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace halvorn {
class PlateSolving;
} // namespace halvorn

namespace halvorn::app {

struct AppSettings;
class NightVision;
class ScanCache;
class SkyColourSetting;
class SettingsSaver;

// The sky of the picture on screen (the selected frame, or the stack shown): its solution described in one line
// and saved as a ".wcs" file; the annotations the viewer's sky overlay draws over it, with the switches of what
// to draw (kept in the settings); the selected frame measured and solved on the pool when it is to be annotated
// without a solution; and every frame of the list solved once a star database is installed, on the pool with
// progress and Cancel. UI thread only.
class SkyPanel final : public QObject, public IDefaultValues {
    Q_OBJECT
    Q_PROPERTY(bool IsSolving READ IsSolving NOTIFY SolvingChanged)
    Q_PROPERTY(double SolveProgress READ SolveProgress NOTIFY SolveProgressChanged)
    Q_PROPERTY(bool ShowSky READ ShowSky WRITE SetShowSky NOTIFY ShowSkyChanged)
    Q_PROPERTY(bool HasSkyData READ HasSkyData NOTIFY SkyChanged)
    Q_PROPERTY(bool CanAnnotate READ CanAnnotate NOTIFY SkyChanged)
    Q_PROPERTY(bool NeedsMeasuringForSky READ NeedsMeasuringForSky NOTIFY SkyChanged)
    Q_PROPERTY(bool IsMeasuringForSky READ IsMeasuringForSky NOTIFY SkyChanged)
    // The annotations menu's "Solve": the picture on screen has no sky solution and can be solved for one.
    Q_PROPERTY(bool CanSolve READ CanSolve NOTIFY SkyChanged)
    // What the overlay draws: a SkyAnnotationsPointer, null when nothing is to be drawn.
    Q_PROPERTY(QVariant SkyAnnotationData READ SkyAnnotationData NOTIFY SkyChanged)
    Q_PROPERTY(int SkyBin READ SkyBin NOTIFY SkyChanged)
    Q_PROPERTY(bool SkyConstellations READ SkyConstellations WRITE SetSkyConstellations NOTIFY SwitchesChanged)
    Q_PROPERTY(bool SkyObjects READ SkyObjects WRITE SetSkyObjects NOTIFY SwitchesChanged)
    Q_PROPERTY(bool SkyGrid READ SkyGrid WRITE SetSkyGrid NOTIFY SwitchesChanged)
    Q_PROPERTY(bool SkyNamedStars READ SkyNamedStars WRITE SetSkyNamedStars NOTIFY SwitchesChanged)
    Q_PROPERTY(bool SkyDetected READ SkyDetected WRITE SetSkyDetected NOTIFY SwitchesChanged)
    Q_PROPERTY(bool SkyCompass READ SkyCompass WRITE SetSkyCompass NOTIFY SwitchesChanged)
    Q_PROPERTY(double SkyDensity READ SkyDensity WRITE SetSkyDensity NOTIFY SwitchesChanged)
    Q_PROPERTY(bool SkyVisibleOnly READ SkyVisibleOnly WRITE SetSkyVisibleOnly NOTIFY SwitchesChanged)
    // A landscape picture: no annotations below the horizon, at SkyHorizon (0.05 to 1) of the picture's height
    // from its top, "60%" as SkyHorizonText. Not kept: every start begins with the horizon off at 0.6.
    Q_PROPERTY(bool SkyHorizonOn READ SkyHorizonOn WRITE SetSkyHorizonOn NOTIFY HorizonChanged)
    Q_PROPERTY(double SkyHorizon READ SkyHorizon WRITE SetSkyHorizon NOTIFY HorizonChanged)
    Q_PROPERTY(QString SkyHorizonText READ SkyHorizonText NOTIFY HorizonChanged)
    // The annotations' style: the font ("Default" first among the installed families), the text size and the
    // opacity of the label boxes, kept in the settings; the style panel's switch.
    Q_PROPERTY(QStringList SkyFontChoices READ SkyFontChoices CONSTANT)
    Q_PROPERTY(QString SkyFont READ SkyFont WRITE SetSkyFont NOTIFY StyleChanged)
    Q_PROPERTY(double SkyTextScale READ SkyTextScale WRITE SetSkyTextScale NOTIFY StyleChanged)
    Q_PROPERTY(double SkyLabelBackground READ SkyLabelBackground WRITE SetSkyLabelBackground NOTIFY StyleChanged)
    // One colour row per annotation layer (SkyColourSetting), in the order of SkyLook::Layers.
    Q_PROPERTY(QList<QObject*> SkyColourSettings READ SkyColourSettings CONSTANT)
    // The style the overlay draws in (a SkyLookPointer), rebuilt on every change of the font, size, label boxes
    // or a layer's colour.
    Q_PROPERTY(QVariant SkyLook READ SkyLookData NOTIFY StyleChanged)
    Q_PROPERTY(bool SkyStyleOpen READ SkyStyleOpen WRITE SetSkyStyleOpen NOTIFY SkyStyleOpenChanged)
    Q_PROPERTY(halvorn::app::Command* ToggleSkyStyleCommand READ ToggleSkyStyleCommand CONSTANT)

public:
    struct Needs {
        AsyncRunner& Runner;
        StatusReport Status;
        // The program's one solving service.
        std::shared_ptr<const PlateSolving> Solving;
        // The scan database a solved frame is stored in; none when it could not be opened.
        ScanCache* Cache = nullptr;
        // Copies of the list's readable light frames.
        std::function<RecordCopies()> Frames;
        // The plates solved on the copies written into the rows; how many rows got one.
        std::function<int(const RecordCopies& solved)> ApplyPlates;
        // Every session graded again (the new plates' target checks with it).
        std::function<void()> RefreshVerdicts;
        // The frame verdict's thresholds a frame measured in place is graded by.
        std::function<RuleSettings()> Rules;
        // Frames measured in place take their rows' places (the focus frame selected, the chosen ones picked
        // again with it) and the list is graded again.
        std::function<void(std::vector<FrameResult> measured, const std::string& focusPath,
                           const std::vector<std::string>& chosenPaths)>
            ReplaceMeasured;
        // Where the overlay's switches are kept.
        SettingsSaver& Settings;
        // A stack is on screen, and its sky solution (none: it has none).
        std::function<bool()> StackShown;
        std::function<std::optional<PlateSolution>()> StackSolution;
        // Solves the stack on screen, which has no sky solution, against the open database.
        std::function<void()> SolveStack{};
        // The pinned reference is on screen instead of the selected frame.
        std::function<bool()> ShowingReference;
        // The frame list's selected row (its record is the frame on screen) and what runs: a stack being made
        // (any), a scan or a re-grade (busy).
        const PanelState& State;
        // The selected frame's picture as the viewer shows it (null while none is drawn); the visible-only
        // filter keeps the objects that stand out of it.
        std::function<QImage()> ShownFramePicture;
        const NumberCulture& Culture;
        // The colours of the overlay's look are mapped through it.
        const NightVision& Night;
    };

    // At most this many of a frame's detected stars are drawn, brightest first.
    static constexpr std::size_t MostDetectedStars = 3000;

    explicit SkyPanel(Needs needs, QObject* parent = nullptr);
    ~SkyPanel() override;

    // "RA 05h 35m, Dec −05° 23′ · field 0.5° × 0.3° · 0.3″/px · north is up · 412 stars matched".
    static QString DescribeSolution(const PlateSolution& solution, const NumberCulture& culture);
    // Writes the selected frame's sky solution as a header-only FITS ".wcs" file (through "<path>.part") and says
    // so in the status line; an ordinary picture's rows run top-down, so its Y axis is turned round.
    Q_INVOKABLE void SaveWcsFile(const QString& path);

    bool IsSolving() const { return m_stop.has_value(); }
    double SolveProgress() const { return m_progress; }

    // Solves, on the pool, every frame of the list the open database has not tried; the plates reach the rows
    // here, the scan database from the pool; then every session is graded again. `then` hears how many frames got
    // a plate and whether it was cancelled. A request while one runs, or without a database, is dropped.
    void SolveScannedFramesAsync(std::function<void(int solved, bool cancelled)> then = {});
    // After an install: the frames of the list and the stack on screen solved, the status line saying so.
    void SolveAfterInstall();
    // A star database is open and the picture on screen (a stack, or a light frame) has no sky solution: a frame
    // the open database has already tried in vain is not offered again.
    bool CanSolve() const;
    // The annotations menu's "Solve": the stack on screen solved, or the selected frame measured and solved.
    Q_INVOKABLE void Solve();
    Q_INVOKABLE void CancelSolving();

    bool ShowSky() const { return m_showSky; }
    // Switched on for a frame without a solution that can be measured for one, it measures and solves it.
    void SetShowSky(bool show);
    bool HasSkyData() const;
    bool NeedsMeasuringForSky() const;
    bool CanAnnotate() const { return HasSkyData() || NeedsMeasuringForSky() || CanSolve(); }
    bool IsMeasuringForSky() const { return m_measuring; }
    QVariant SkyAnnotationData() const;
    const std::shared_ptr<const SkyAnnotations>& Annotations() const { return m_annotations; }
    int SkyBin() const { return m_bin; }

    bool SkyConstellations() const;
    bool SkyObjects() const;
    bool SkyGrid() const;
    bool SkyNamedStars() const;
    bool SkyDetected() const;
    bool SkyCompass() const;
    double SkyDensity() const;
    bool SkyVisibleOnly() const;
    void SetSkyVisibleOnly(bool on);
    void SetSkyConstellations(bool on);
    void SetSkyObjects(bool on);
    void SetSkyGrid(bool on);
    void SetSkyNamedStars(bool on);
    void SetSkyDetected(bool on);
    void SetSkyCompass(bool on);
    void SetSkyDensity(double density);

    bool SkyHorizonOn() const { return m_horizonOn; }
    void SetSkyHorizonOn(bool on);
    static constexpr double MinHorizon = 0.05;
    static constexpr double DefaultHorizon = 0.6;
    double SkyHorizon() const { return m_horizon; }
    // Kept within MinHorizon to 1; a value that is no number is ignored.
    void SetSkyHorizon(double height);
    QString SkyHorizonText() const;
    // Where the horizon, text size, label box and label density sliders go back to on a double click.
    std::optional<double> DefaultOf(const QString& name) const override;

    static constexpr double MinTextScale = 0.6;
    static constexpr double MaxTextScale = 2.5;
    static constexpr const char* DefaultFont = "Default";

    // The installed font families, sorted as the user's language sorts them, "Default" first.
    const QStringList& SkyFontChoices() const;
    // The stored font when it is installed, else "Default".
    QString SkyFont() const;
    void SetSkyFont(const QString& font);
    // The stored values, kept within 0.6 to 2.5 and 0 to 1 however the file holds them.
    double SkyTextScale() const;
    void SetSkyTextScale(double scale);
    double SkyLabelBackground() const;
    void SetSkyLabelBackground(double opacity);
    bool SkyStyleOpen() const { return m_styleOpen; }
    void SetSkyStyleOpen(bool open);
    Command* ToggleSkyStyleCommand();
    QList<QObject*> SkyColourSettings() const;
    const std::vector<SkyColourSetting*>& ColourSettings() const { return m_colours; }
    QVariant SkyLookData() const { return QVariant::fromValue(m_look); }
    const SkyLookPointer& Look() const { return m_look; }
    // Back to the default font, size 1, boxes at 0.6 and every layer's default colour; the stored font name and
    // colours emptied, the style rebuilt and saved once.
    Q_INVOKABLE void ResetSkyStyle();

    // The annotations of a solution: the selected frame's detected stars with it (brightest first, at most
    // MostDetectedStars, at full resolution) unless a stack is on screen; with the visible-only switch, only the
    // objects that stand out of the frame's picture on screen.
    SkyAnnotations BuildSky(const PlateSolution& solution) const;
    // Detected stars of a frame measured on a plane binned by `bin`, in full-resolution pixels.
    static std::vector<PixelPoint> DetectedAtFullResolution(const FrameResult& frame);
    // The objects of the annotations that stand out of the picture (shown `bin` times binned and reduced to its
    // width); all of them when it has no pixels.
    static SkyAnnotations VisibleObjectsOnly(const SkyAnnotations& annotations, const QImage& picture, int bin);
    // The overlay as the annotated picture draws it: the annotations with the switches; none without annotations.
    std::optional<SkyNotes> ShownSkyNotes() const;

    // The picture on screen, the selection or the stack changed.
    void UpdateSkyOverlay();

    // `done` frames of `total` finished, heard on the UI thread.
    using MeasureProgress = std::function<void(int done, int total)>;
    // Measures these frames (not empty) on the pool as a scan does, the scan database asked first and given every
    // new measurement, and, with `solve`, solves each from its pixels (a stored measurement without a solution is
    // read again). Back on the UI thread the measured frames take their rows' places, the focus frame is selected,
    // the chosen frames are picked again with it and the list is graded; `then` hears whether it ran to its end
    // (false: stopped by `token`, the frames finished by then keeping their new rows).
    void MeasureInPlaceAsync(std::vector<std::string> paths, std::string focusPath,
                             std::vector<std::string> chosenPaths, MeasureProgress progress, std::stop_token token,
                             bool solve, std::function<void(bool finished)> then);
    // Measures the selected frame in place from its pixels and solves it, for Annotate: a frame scanned with its
    // header alone becomes a measured row with its plate. The status line says how it went.
    Q_INVOKABLE void MeasureShownForSky();

signals:
    void ShowSkyChanged();
    void SkyChanged();
    void SwitchesChanged();
    void StyleChanged();
    void SkyStyleOpenChanged();
    void SolvingChanged();
    void SolveProgressChanged();
    void HorizonChanged();
    // Frames got new plates: the sky on screen may have changed.
    void PlatesChanged();

private:
    // The record of the frame on screen (the selected row's), or none.
    const FrameResult* SelectedFrame() const;
    void SetProgress(double value);
    void InitSkyStyle();
    // The look made of the style on screen; the settings record given its values, saved when they changed.
    void RebuildSkyLook();
    void SetSwitch(bool AppSettings::*member, bool on);
    std::optional<PlateSolution> ShownSolution() const;

    Needs m_needs;
    bool m_showSky = false;
    bool m_styleOpen = false;
    bool m_styleUpdating = false;
    std::vector<SkyColourSetting*> m_colours; // children of this panel
    SkyLookPointer m_look;
    bool m_horizonOn = false;
    double m_horizon = DefaultHorizon;
    mutable std::optional<QStringList> m_fonts;
    CommandCache m_commands{*this};
    bool m_measuring = false;
    int m_bin = 1;
    std::shared_ptr<const SkyAnnotations> m_annotations;
    std::optional<std::stop_source> m_stop;
    double m_progress = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace halvorn::app
