/*
 * Turns the plate solution of the shown frame or stack into the sky annotations drawn over the
 * picture, and holds the switches that say how they are drawn. A solution goes from ShownSolution
 * through UpdateSkyOverlay and BuildSky into m_annotations, which then feeds both the view and
 * ShownSkyNotes. When a frame has no solution, MeasureShownForSky measures it on the pool, has its
 * row replaced and then runs UpdateSkyOverlay again. The switches and the density are kept in the
 * shared settings, while the horizon lives in the panel's own fields.
 */
#include "viewmodels/sky/SkyPanel.h"

#include "catalog/DsoVisibility.h"
#include "measure/FrameAnalyzer.h"
#include "services/MemoryTrim.h"
#include "settings/AppSettings.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/stack/StackFramesMeasuring.h"
#include "workflow/PlateSolving.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numeric>

namespace halvorn::app {

namespace {

constexpr int LuminanceCells = 400; // along the picture's longer side

QString FileName(const std::string& path) {
    return QString::fromStdString(std::filesystem::path(path).filename().string());
}

// The picture's bytes as the visibility test reads them: four a pixel, rows from the top.
PreviewImage AsPreview(const QImage& picture) {
    // RGB32 fixes the size at four bytes a pixel, whatever format the picture came in. Copying row
    // by row leaves out any padding QImage has at the end of a line: a 3 by 2 picture gives rows
    // of 12 bytes, the second at offset 12, in a buffer of 24.
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    PreviewImage preview{.Pixels = {}, .Width = pixels.width(), .Height = pixels.height()};
    const std::size_t row = static_cast<std::size_t>(pixels.width()) * 4;
    preview.Pixels.resize(row * static_cast<std::size_t>(pixels.height()));
    for (int y = 0; y < pixels.height(); ++y) {
        std::memcpy(preview.Pixels.data() + row * static_cast<std::size_t>(y), pixels.constScanLine(y), row);
    }
    return preview;
}

} // namespace

void SkyPanel::SetShowSky(bool show) {
    if (show == m_showSky) {
        return;
    }
    m_showSky = show;
    emit ShowSkyChanged();
    UpdateSkyOverlay();
    // The overlay is brought up to date first, so an existing solution shows at once and work
    // starts only where one is lacking. NeedsMeasuringForSky is false for a stack, so the two
    // branches never compete: a frame is measured here, a stack goes through Solve.
    if (m_showSky && !HasSkyData() && NeedsMeasuringForSky()) {
        MeasureShownForSky();
    } else if (m_showSky && m_needs.StackShown() && CanSolve()) {
        Solve(); // a stack made before the database was installed
    }
}

// A shown stack takes precedence over the selected frame, even when the stack has no solution; the
// frame's plate must not be drawn over the stack's picture.
std::optional<PlateSolution> SkyPanel::ShownSolution() const {
    if (m_needs.StackShown()) {
        return m_needs.StackSolution();
    }
    const FrameResult* frame = SelectedFrame();
    return frame != nullptr ? frame->Plate : std::nullopt;
}

// A plate can be present without a WCS, so having a solution is not enough: without the WCS there
// is no mapping between pixels and sky to draw from.
bool SkyPanel::HasSkyData() const {
    const std::optional<PlateSolution> solution = ShownSolution();
    return solution && solution->HasWcs();
}

// True only for a light frame without an error or a WCS, while a database is open and no stack is
// running. CanSolve relies on the null check made here: it reads the frame's PlateVersion after
// this has returned true.
bool SkyPanel::NeedsMeasuringForSky() const {
    if (m_needs.StackShown() || !m_needs.Solving || !m_needs.Solving->IsAvailable() ||
        m_needs.State.AnyStackRunning()) {
        return false;
    }
    const FrameResult* frame = SelectedFrame();
    return frame != nullptr && frame->IsLightFrame() && !frame->Error && !(frame->Plate && frame->Plate->HasWcs());
}

QVariant SkyPanel::SkyAnnotationData() const {
    // With nothing to draw the variant is invalid, which differs from a valid one holding a null
    // pointer. Otherwise it shares ownership, so a reader keeps its annotations when
    // UpdateSkyOverlay puts new ones in place.
    return m_annotations ? QVariant::fromValue(m_annotations) : QVariant();
}

std::vector<PixelPoint> SkyPanel::DetectedAtFullResolution(const FrameResult& frame) {
    const int bin = std::max(1, frame.AnalysisBin);
    std::vector<std::size_t> order(frame.Stars.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Brightest first as the record keeps its stars; equal stars keep their order.
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return frame.Stars[a].Flux > frame.Stars[b].Flux; });
    order.resize(std::min(order.size(), MostDetectedStars));
    std::vector<PixelPoint> points;
    points.reserve(order.size());
    for (const std::size_t i : order) {
        // Pixel centres lie on whole numbers, so the half pixel is added before scaling and taken
        // off after. With bin 2, X = 10 becomes 10.5 * 2 - 0.5 = 20.5, the middle of sensor pixels
        // 20 and 21; with bin 1 the position is unchanged.
        points.push_back({(frame.Stars[i].X + 0.5) * bin - 0.5, (frame.Stars[i].Y + 0.5) * bin - 0.5});
    }
    return points;
}

SkyAnnotations SkyPanel::VisibleObjectsOnly(const SkyAnnotations& annotations, const QImage& picture, int bin) {
    // Without a picture there is nothing to judge by, so the objects are all kept rather than all
    // hidden. This also keeps the division by the picture's width below from meeting a zero.
    if (picture.isNull() || picture.width() <= 0 || annotations.Objects.empty()) {
        return annotations;
    }
    const int b = std::max(1, bin);
    const PreviewLuminance luminance = DsoVisibility::Luminance(AsPreview(picture), LuminanceCells);
    // The picture may be smaller than the binned frame, and rounding recovers the whole factor
    // when its width was cut to whole pixels. A sensor 6001 wide with bin 2 and a picture 1500
    // wide gives 2.0003, so 2. The scale from sensor pixels to luminance cells is then 1 / (2 * 2)
    // / Reduction, or 0.0625 for a Reduction of 4. The lower limit of 1 covers a picture larger
    // than the binned frame.
    const double reduction = std::nearbyint(static_cast<double>(annotations.SensorWidth) / b / picture.width());
    const double scale = 1 / (std::max(1.0, reduction) * b) / luminance.Reduction;
    const std::vector<bool> visible =
        DsoVisibility::Visible(luminance, annotations.Objects, annotations.SensorHeight, scale);
    std::vector<DsoMark> kept;
    for (std::size_t i = 0; i < annotations.Objects.size(); ++i) {
        // The verdicts are matched to the objects by index, so both lists must stay in the same
        // order until this loop is done.
        if (visible[i]) {
            kept.push_back(annotations.Objects[i]);
        }
    }
    return annotations.WithObjects(std::move(kept));
}

SkyAnnotations SkyPanel::BuildSky(const PlateSolution& solution) const {
    const FrameResult* frame = m_needs.StackShown() ? nullptr : SelectedFrame();
    // A stack has no frame record behind it, so its annotations get neither detected stars nor the
    // visibility filter, even with SkyVisibleOnly on.
    if (frame == nullptr) {
        return SkyAnnotations::Build(solution);
    }
    const SkyAnnotations annotations = SkyAnnotations::Build(solution, nullptr, DetectedAtFullResolution(*frame));
    return SkyVisibleOnly() ? VisibleObjectsOnly(annotations, m_needs.ShownFramePicture(), frame->AnalysisBin)
                            : annotations;
}

void SkyPanel::UpdateSkyOverlay() {
    const FrameResult* frame = m_needs.StackShown() ? nullptr : SelectedFrame();
    // The bin is set before SkyChanged goes out, so a listener reads a bin and annotations that
    // belong to the same picture. A stack counts as unbinned.
    m_bin = frame != nullptr ? std::max(1, frame->AnalysisBin) : 1;
    const std::optional<PlateSolution> solution = ShownSolution();
    const bool draw = m_showSky && !m_needs.ShowingReference() && solution && solution->HasWcs() &&
                      SkyAnnotations::CanAnnotate(*solution);
    // When any condition fails the old annotations are dropped, so marks from the previous frame
    // cannot stay on a picture they do not fit. SkyChanged is sent in either case.
    m_annotations = draw ? std::make_shared<const SkyAnnotations>(BuildSky(*solution)) : nullptr;
    emit SkyChanged();
}

std::optional<SkyNotes> SkyPanel::ShownSkyNotes() const {
    if (!m_annotations) {
        return std::nullopt;
    }
    const AppSettings& settings = m_needs.Settings.Settings();
    // The notes take a copy of the annotations together with the present settings, so later
    // changes in the panel do not reach them. The default font goes in as an empty name, the same
    // form SetSkyFont stores.
    return SkyNotes{.Sky = *m_annotations,
                    .ArcsecPerPixel = 0,
                    .Objects = settings.SkyObjects,
                    .Stars = settings.SkyNamedStars,
                    .Constellations = settings.SkyConstellations,
                    .Grid = settings.SkyGrid,
                    .Compass = settings.SkyCompass,
                    .ScaleBar = false,
                    .Density = std::clamp(settings.SkyDensity, 0.0, 1.0),
                    .Font = SkyFont() == QLatin1String(DefaultFont) ? std::string() : SkyFont().toStdString(),
                    .TextSize = SkyTextScale()};
}

void SkyPanel::MeasureInPlaceAsync(std::vector<std::string> paths, std::string focusPath,
                                   std::vector<std::string> chosenPaths, MeasureProgress progress,
                                   std::stop_token token, bool solve, std::function<void(bool finished)> then) {
    // At least one path is a precondition, checked only in builds with assertions on. The tools,
    // rules included, are put together here on the caller's side before the pool starts.
    assert(!paths.empty());
    StackFramesMeasuring::Tools tools{.Cache = m_needs.Cache,
                                      .Rules = m_needs.Rules ? m_needs.Rules() : RuleSettings{},
                                      .Culture = m_needs.Culture,
                                      .Solving = m_needs.Solving.get(),
                                      .SolveFromPixels = solve};
    StackFramesMeasuring::Report report;
    if (progress) {
        // Reports come from the measuring's threads in order; each reaches the caller on the UI thread.
        report = [runner = &m_needs.Runner, alive = std::weak_ptr<bool>(m_alive), progress](int done, int total) {
            runner->Post([alive, progress, done, total] {
                if (alive.lock()) {
                    progress(done, total);
                }
            });
        };
    }
    // Filled on the pool and read back here also after a stop: what was measured keeps its new rows.
    auto measured = std::make_shared<StackFramesMeasuring::Measured>();
    m_needs.Runner.Start<bool>(
        [paths = std::move(paths), tools, report = std::move(report), measured,
         solving = m_needs.Solving](std::stop_token stop) {
            // `solving` holds the open database for the whole measuring, also when an install replaces it.
            StackFramesMeasuring::Measure(paths, tools, report, stop, *measured);
            return !stop.stop_requested();
        },
        [this, alive = m_alive, measured, focusPath = std::move(focusPath), chosenPaths = std::move(chosenPaths),
         then = std::move(then)](Outcome<bool> outcome) {
            // The flag is tested before anything touches `this`, since the panel may have been
            // destroyed while the measuring ran.
            if (!*alive) {
                return;
            }
            // The frames' buffers go back to the system. No condition: the trim runs on a thread of its own, which
            // may not read the panels' state, and a trim during a scan only costs a moment.
            MemoryTrim::Soon({}, std::chrono::milliseconds(1500));
            if (!measured->Results.empty() && m_needs.ReplaceMeasured) {
                m_needs.ReplaceMeasured(std::move(measured->Results), focusPath, chosenPaths);
            }
            // The callback comes after ReplaceMeasured, so it can look up the new rows. It gets
            // true only for a run that neither failed nor was stopped, though a stopped run may
            // still have replaced some rows.
            if (then) {
                then(outcome.HasValue() && outcome.Value());
            }
        },
        std::move(token));
}

void SkyPanel::MeasureShownForSky() {
    const FrameResult* selected = SelectedFrame();
    if (m_measuring || selected == nullptr || m_needs.State.ScanBusy() || m_needs.State.AnyStackRunning()) {
        return;
    }
    // Path and name are copied, because the selected row can be replaced before the callback runs
    // and the pointer must not be used after that.
    const std::string path = selected->Path;
    const QString name = FileName(path);
    m_measuring = true;
    emit SkyChanged();
    m_needs.Status("Measuring " + name + " to find where it points…", false);
    // The stop token passed here has no source behind it, so this measuring cannot be cancelled
    // through it, and no progress is reported.
    MeasureInPlaceAsync({path}, path, {}, {}, {}, true, [this, name](bool) {
        const FrameResult* now = SelectedFrame();
        if (now != nullptr && now->Plate && now->Plate->HasWcs()) {
            m_needs.Status(name + " - " + DescribeSolution(*now->Plate, m_needs.Culture), false);
        } else {
            m_needs.Status(name + ": could not tell where it points - its stars did not match the catalogue.", true);
        }
        // Cleared before the signals, as CanSolve refuses while it is set and a listener asking
        // during them would get the old answer.
        m_measuring = false;
        emit PlatesChanged();
        UpdateSkyOverlay();
    });
}

bool SkyPanel::SkyConstellations() const { return m_needs.Settings.Settings().SkyConstellations; }
bool SkyPanel::SkyObjects() const { return m_needs.Settings.Settings().SkyObjects; }
bool SkyPanel::SkyGrid() const { return m_needs.Settings.Settings().SkyGrid; }
bool SkyPanel::SkyNamedStars() const { return m_needs.Settings.Settings().SkyNamedStars; }
bool SkyPanel::SkyDetected() const { return m_needs.Settings.Settings().SkyDetected; }
bool SkyPanel::SkyCompass() const { return m_needs.Settings.Settings().SkyCompass; }
// Limited on reading as well as in SetSkyDensity, since the settings can hold a number that did
// not come through the setter: 1.7 reads as 1.
double SkyPanel::SkyDensity() const { return std::clamp(m_needs.Settings.Settings().SkyDensity, 0.0, 1.0); }
bool SkyPanel::SkyVisibleOnly() const { return m_needs.Settings.Settings().SkyVisibleOnly; }

void SkyPanel::SetSkyVisibleOnly(bool on) {
    // SetSwitch does not tell whether it changed anything, so the old value is read first; an
    // unchanged switch then costs no rebuild.
    const bool before = SkyVisibleOnly();
    SetSwitch(&AppSettings::SkyVisibleOnly, on);
    if (before != on) {
        UpdateSkyOverlay(); // the filter changes what is drawn, not only how
    }
}

// The shared path of the on/off settings: the new value is in place before the save is requested
// and listeners are told. The annotations are not rebuilt, so a switch that affects their content
// needs its own call, as in SetSkyVisibleOnly.
void SkyPanel::SetSwitch(bool AppSettings::*member, bool on) {
    AppSettings& settings = m_needs.Settings.Settings();
    if (settings.*member == on) {
        return;
    }
    settings.*member = on;
    m_needs.Settings.Request();
    emit SwitchesChanged();
}

void SkyPanel::SetSkyConstellations(bool on) { SetSwitch(&AppSettings::SkyConstellations, on); }
void SkyPanel::SetSkyObjects(bool on) { SetSwitch(&AppSettings::SkyObjects, on); }
void SkyPanel::SetSkyGrid(bool on) { SetSwitch(&AppSettings::SkyGrid, on); }
void SkyPanel::SetSkyNamedStars(bool on) { SetSwitch(&AppSettings::SkyNamedStars, on); }
void SkyPanel::SetSkyDetected(bool on) { SetSwitch(&AppSettings::SkyDetected, on); }
void SkyPanel::SetSkyCompass(bool on) { SetSwitch(&AppSettings::SkyCompass, on); }

void SkyPanel::SetSkyHorizonOn(bool on) {
    if (on == m_horizonOn) {
        return;
    }
    m_horizonOn = on;
    emit HorizonChanged();
}

void SkyPanel::SetSkyHorizon(double height) {
    // NaN and the infinities are ignored and the last height stays; clamping could not bring NaN
    // into range.
    if (!std::isfinite(height)) {
        return;
    }
    const double kept = std::clamp(height, MinHorizon, 1.0);
    // Compared after clamping, so dragging on past the end of the range sends no further signals:
    // with the height at 1, a request for 1.2 changes nothing.
    if (kept == m_horizon) {
        return;
    }
    m_horizon = kept;
    emit HorizonChanged();
}

QString SkyPanel::SkyHorizonText() const {
    return QString::number(std::lround(m_horizon * 100)) + QLatin1Char('%');
}

// The name has to match the property exactly, case included; an unknown one gives no value, so the
// caller can tell it from a default of zero.
std::optional<double> SkyPanel::DefaultOf(const QString& name) const {
    if (name == QLatin1String("SkyHorizon")) {
        return DefaultHorizon;
    }
    if (name == QLatin1String("SkyTextScale") || name == QLatin1String("SkyDensity")) {
        return 1.0;
    }
    if (name == QLatin1String("SkyLabelBackground")) {
        return AppSettings{}.SkyLabelBackground;
    }
    return std::nullopt;
}

void SkyPanel::SetSkyDensity(double density) {
    const double clamped = std::clamp(density, 0.0, 1.0);
    AppSettings& settings = m_needs.Settings.Settings();
    if (settings.SkyDensity == clamped) {
        return;
    }
    settings.SkyDensity = clamped;
    // A dragged slider asks many times; the saver writes once per turn of the event loop.
    m_needs.Settings.Request();
    emit SwitchesChanged();
}

} // namespace halvorn::app
