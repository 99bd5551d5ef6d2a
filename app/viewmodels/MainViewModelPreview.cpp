/*
 * Draws the selected frame with its overlays, histogram, star profile and field map, and keeps a
 * pinned reference picture to compare it with. ShowPreview submits the reading and drawing as a
 * job, whose result is held in m_kept; Restretch redraws from there without reading the file
 * again. RenderSignature sums up the look of a picture and tells whether the reference or a cached
 * playback picture still fits. Results that come back late are dropped by comparing a generation,
 * a path or the kept pointer.
 */
#include "viewmodels/MainViewModel.h"

#include "common/NanOrder.h"
#include "display/HistogramSource.h"
#include "measure/DetectionOptions.h"
#include "measure/Elongation.h"
#include "measure/FieldMapper.h"
#include "measure/StarDetector.h"
#include "measure/StarProfile.h"
#include "pictures/FitsReader.h"
#include "decoders/PictureFiles.h"
#include "services/MemoryTrim.h"
#include "services/NightVision.h"
#include "stacking/StackAlign.h"
#include "viewmodels/PropertyRule.h"
#include "viewmodels/ScreenPictures.h"
#include "viewmodels/SmearNote.h"

#include <QLocale>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace halvorn::app {

namespace {

constexpr int DisplayWidth = 2400;
constexpr int PlaybackWidth = 1400;
constexpr double HistogramLevels = 65535;
constexpr auto RestretchWait = std::chrono::milliseconds(40);
constexpr auto PreviewRefreshWait = std::chrono::milliseconds(250);
constexpr double SameValue = 0.000001;
// The white slider counts as fully open from here up, so a handle resting just short of 1 still
// reads as automatic.
constexpr double WhiteMaxFrom = 0.999;
constexpr int MinAlignMatches = 8;
constexpr int ProfileHalfSize = 12;
constexpr int ProfileFactor = 14;
constexpr int ProfileStars = 300;
// Below this elongation a star profile is described as round, without a percentage or an angle.
constexpr double RoundBelowPercent = 5;
// Shift and angle must both stay under their limits for two frames to be called already aligned.
constexpr double AlignedShiftPx = 0.5;
constexpr double AlignedAngleDeg = 0.02;
constexpr double DetectThreshold = 5;
constexpr int DetectMinPixels = 5;
constexpr int DetectMaxPixels = 5000;
constexpr int FieldMapCells = 6;
constexpr int RegionHalfSize = 10;
constexpr int RegionFactor = 6;
constexpr auto FullResolutionTrimDelay = std::chrono::milliseconds(4000);

// Formats with the invariant culture, so captions and the render signature do not change with the
// user's number format.
QString Invariant(double value, const char* pattern) {
    return QString::fromStdString(NumberCulture::Invariant().Format(value, pattern));
}

// The frame that shows a session best: the most stars, then the lowest sky (in the one order NaN takes part in).
bool ShowsSessionBetter(const FrameRow* a, const FrameRow* b) {
    // Returns true when a ranks before b, so std::min_element picks the best frame. 900 stars beat
    // 850 whatever the sky; the sky level decides only between equal counts.
    if (a->Result().NStars != b->Result().NStars) {
        return a->Result().NStars > b->Result().NStars;
    }
    return NanOrder::Less(a->Result().SkyLevel, b->Result().SkyLevel);
}

} // namespace

// A frame drawn for the viewer, with what a redraw at another stretch needs.
struct MainViewModel::Rendered {
    std::string Path;
    QImage Picture;
    // Left null for a picture, which is one of the things that makes StretchAvailable false;
    // Restretch relies on that before it reads the image.
    std::shared_ptr<const FitsImage> Image; // none for an ordinary picture
    std::vector<Star> Stars;                // the stars marked
    std::optional<HistogramSource> Source;
    std::optional<HistogramData> Histogram;
    QImage Profile;
    int ProfileStars = 0;
    std::optional<FwhmMap> FieldMap;
    std::vector<RegionTile> Tiles;
    bool IsPicture = false;
    bool WasStretched = false;
};

// The reference laid onto the shown frame: the preview-to-preview matrix (none when not aligned) and its text.
struct MainViewModel::Alignment {
    std::optional<QTransform> Matrix;
    QString Text;
};

// m_stretchWhite holds a slider position, not a level, so it is converted here before drawing.
StretchSetting MainViewModel::CurrentStretch() const {
    return {m_stretch.Strength, m_stretch.Black, StretchSetting::WhiteFraction(m_stretchWhite)};
}

// Strength and black point are compared with a small tolerance, because slider values need not
// equal the constants to the last bit.
bool MainViewModel::StretchIsAuto() const {
    return std::abs(m_stretch.Strength - StretchSetting::AutoStrength) <= SameValue &&
           std::abs(m_stretch.Black - StretchSetting::AutoBlack) <= SameValue && m_stretchWhite >= WhiteMaxFrom;
}

QString MainViewModel::StretchStrengthText() const {
    return Invariant(m_stretch.Strength * 100, "0") + " %";
}

QString MainViewModel::StretchBlackText() const {
    const QString value = Invariant(std::abs(m_stretch.Black), "0.0");
    // The sign follows the rounded text, not the value: -0.04 rounds to "0.0" and gets no minus,
    // while -1.2 gives "-1.2 σ".
    const QString sign = value == "0.0" ? "" : m_stretch.Black > 0 ? "+" : "-";
    return sign + value + " σ";
}

QString MainViewModel::StretchWhiteText() const {
    const double white = StretchSetting::WhiteFraction(m_stretchWhite);
    // A fraction of 0.5 reads "50 %"; from 1 upward there is nothing to cut off and the text is
    // "max".
    return white >= 1 ? QString("max") : Invariant(white * 100, "0.#") + " %";
}

// The path check matters between a new selection and the end of its drawing: m_kept then still
// holds the earlier frame, which must not be redrawn as the new one.
bool MainViewModel::StretchAvailable() const {
    return m_kept && m_kept->Image && !m_kept->IsPicture && !m_isPlaying && m_selectedRow != nullptr &&
           m_selectedRow->Result().Path == m_kept->Path;
}

// Gives the reason why the stretch cannot be used. A kept picture is named before playback, and
// with neither of them the note stays empty.
QString MainViewModel::StretchNote() const {
    if (StretchAvailable()) {
        return {};
    }
    if (m_kept && m_kept->IsPicture) {
        return "A picture is shown as it is.";
    }
    if (m_isPlaying) {
        return "The stretch is applied to the frames as they play.";
    }
    return {};
}

void MainViewModel::SetStretchStrength(double value) {
    // The signal and the redraw depend on what Assign returns, as in the other setters here.
    if (Assign(m_stretch.Strength, value)) {
        emit StretchChanged();
        Restretch();
    }
}

void MainViewModel::SetStretchBlack(double value) {
    if (Assign(m_stretch.Black, value)) {
        emit StretchChanged();
        Restretch();
    }
}

void MainViewModel::SetStretchWhite(double slider) {
    if (Assign(m_stretchWhite, slider)) {
        emit StretchChanged();
        Restretch();
    }
}

void MainViewModel::ResetStretch() {
    // While this is set, Restretch returns at once, so the two setters below signal their values
    // without starting a redraw.
    m_resettingStretch = true;
    SetStretchStrength(StretchSetting::AutoStrength);
    SetStretchBlack(StretchSetting::AutoBlack);
    m_resettingStretch = false;
    SetStretchWhite(1);
    // Needed as well as the setter above, which skips its redraw if the white slider did not
    // change. When both calls are made, the second restarts the wait and one picture is drawn.
    Restretch();
}

void MainViewModel::SetShowWhiskers(bool on) {
    if (Assign(m_showWhiskers, on)) {
        emit DisplaySwitchesChanged();
        // A full drawing and not a Restretch: the kept frame carries its stars only if an overlay
        // was on when it was drawn, so it may have none to mark.
        ShowPreview(m_selectedRow);
    }
}

void MainViewModel::SetShowProfileStars(bool on) {
    if (Assign(m_showProfileStars, on)) {
        emit DisplaySwitchesChanged();
        ShowPreview(m_selectedRow);
    }
}

void MainViewModel::SetFullResolution(bool on) {
    if (!Assign(m_fullResolution, on)) {
        return;
    }
    emit DisplaySwitchesChanged();
    // Pictures of the other size are dropped now; their memory goes back once no scan holds frames any more.
    m_trimMemory([scanning = m_scanning] { return !scanning->load(); }, FullResolutionTrimDelay);
    ShowPreview(m_selectedRow);
}

// Only the width is left to the caller: the preview and reference pass 2400 or INT_MAX for full
// resolution, playback passes 1400.
RenderOptions MainViewModel::HeroOptions(int width) const {
    return {m_showWhiskers, m_showProfileStars, m_thresholds.Trail, width, CurrentStretch()};
}

// Whiskers on with the rest off and a trail limit of 0.25 begins "True|False|0.250|False|",
// followed by the stretch. A new setting that alters the drawing must be added here, or
// RefreshReference would take an outdated reference for a current one.
QString MainViewModel::RenderSignature() const {
    const auto flag = [](bool on) { return on ? QString("True") : QString("False"); };
    return flag(m_showWhiskers) + "|" + flag(m_showProfileStars) + "|" + Invariant(m_thresholds.Trail, "0.000") + "|" +
           flag(m_fullResolution) + "|" + CurrentStretch().ToString();
}

void MainViewModel::ClearPreview(const QString& caption) {
    // Cancelled first, so that a drawing still under way does not fill the cleared preview again.
    m_previewRender.Cancel();
    m_preview = QImage();
    m_heroDisplay = QImage();
    m_kept.reset();
    m_histogram.reset();
    m_starProfile = QImage();
    m_starProfileCaption.clear();
    m_previewCaption = caption;
    ClearOptics({});
    emit PreviewChanged();
    // The stretch depends on m_kept, which has just gone, so its availability and note have to be
    // read again.
    emit StretchChanged();
}

// Sends no signal itself; the callers follow it with PreviewChanged once their other fields are
// set.
void MainViewModel::ClearOptics(const QString& caption) {
    m_regionTiles.clear();
    m_fieldMap.reset();
    m_opticsCaption = caption;
}

bool MainViewModel::HasOptics() const {
    // Tiles count only as a full set of nine, but a field map alone is enough.
    return m_regionTiles.size() == 9 || m_fieldMap.has_value();
}

QVariantList MainViewModel::RegionTileValues() const {
    QVariantList tiles;
    for (const RegionTile& tile : m_regionTiles) {
        tiles.push_back(QVariant::fromValue(tile));
    }
    return tiles;
}

QVariantMap MainViewModel::FieldMapValues() const {
    if (!m_fieldMap) {
        return {};
    }
    QVariantList values;
    for (const double value : m_fieldMap->Values) {
        values.push_back(value);
    }
    // Values is one flat list, so Cols and Rows are needed to lay it out. An unknown pixel scale
    // becomes an invalid QVariant instead of a number.
    return {{"Cols", m_fieldMap->Cols},
            {"Rows", m_fieldMap->Rows},
            {"Values", values},
            {"MedianFwhm", m_fieldMap->MedianFwhm},
            {"PixelScale", m_fieldMap->PixelScale ? QVariant(*m_fieldMap->PixelScale) : QVariant()},
            {"Text", QString::fromStdString(m_fieldMap->Text)},
            {"Plain", m_fieldMap->Plain}};
}

// m_isPlaying is already false when ShowPreview runs here, so it takes the full drawing path and
// not the playback one.
void MainViewModel::SetIsPlaying(bool playing) {
    if (!Assign(m_isPlaying, playing)) {
        return;
    }
    emit IsPlayingChanged();
    emit StretchChanged();
    if (!playing) {
        StopPlaybackWork();
        ShowPreview(m_selectedRow); // the full picture, stars and captions again
    }
}

// Looks in the fixed table first, then in the built-in Balanced profile. If that profile is
// absent, a default-constructed one supplies the values, and an unknown name gives nullopt.
std::optional<double> MainViewModel::DefaultOf(const QString& name) const {
    static const std::map<QString, double> Fixed{{"StretchStrength", StretchSetting::AutoStrength},
                                                 {"StretchBlack", StretchSetting::AutoBlack},
                                                 {"StretchWhite", 1},
                                                 {"SkyTextScale", 1},
                                                 {"SkyDensity", 1},
                                                 {"SkyHorizon", 0.6},
                                                 {"SkyLabelBackground", 0.6},
                                                 {"BuildUpStretchValue", 0}};
    if (const auto found = Fixed.find(name); found != Fixed.end()) {
        return found->second;
    }
    const auto balanced = std::find_if(m_profiles.begin(), m_profiles.end(), [](const ScreeningProfile& profile) {
        // The built-in check passes over a profile that merely carries the same name.
        return profile.IsBuiltIn && profile.Name == "Balanced";
    });
    const ScreeningProfile base = balanced != m_profiles.end() ? *balanced : ScreeningProfile{};
    if (name == "MaxFwhm") {
        return base.MaxFwhm;
    }
    if (name == "HaloRatio") {
        return base.HaloRatio;
    }
    if (name == "MinAltitude") {
        return base.MinAltitude;
    }
    if (name == "CloudThreshold") {
        return base.GlowWarning;
    }
    if (name == "DimmerStarsPercent") {
        return base.DimmerStarsPercent;
    }
    if (name == "TrailPercentLimit") {
        // The profile stores the limit as a trail value, so it is converted to a percentage and
        // rounded to a whole one: 14.6 becomes 15.
        return std::nearbyint(Elongation::Percent(base.Trail));
    }
    return std::nullopt;
}

QVariant MainViewModel::DefaultValueOf(const QString& name) const {
    const auto value = DefaultOf(name);
    return value ? QVariant(*value) : QVariant();
}

// Runs in three ways: a missing or failed row clears the preview, playback fetches a small cached
// picture, and otherwise a job does the full drawing. Each call raises the generation, which is
// what lets a playback callback notice that it was overtaken.
void MainViewModel::ShowPreview(FrameRow* row) {
    ++m_previewCounts.Requested;
    const int generation = ++m_previewGeneration;
    if (row == nullptr || row->Result().Error) {
        ClearPreview(row == nullptr ? QString() : QString::fromStdString(*row->Result().Error));
        return;
    }
    if (m_isPlaying) {
        // A full drawing still under way would otherwise land on top of the playing frames.
        m_previewRender.Cancel();
        const QString caption = "Playing - " + row->ShortName();
        GetPlaybackFrame(row, [this, generation, caption](const QImage& picture) {
            // A late or empty picture is skipped and the last one stays on screen, so an
            // unreadable frame does not blank the playback.
            if (generation != m_previewGeneration || picture.isNull()) {
                return;
            }
            m_preview = picture;
            m_heroDisplay = picture;
            m_previewCaption = caption;
            m_starProfile = QImage();
            m_starProfileCaption = "Star profile pauses while the series plays.";
            ClearOptics({});
            UpdateHistogramForPicture();
            emit PreviewChanged();
        });
        return;
    }
    // Only the caption changes for now; the earlier picture remains until the new one is ready.
    m_previewCaption = "Rendering…";
    emit PreviewChanged();
    // The job holds the shared result and not the row, so it does not need the row to stay in the
    // list.
    const auto result = row->SharedResult();
    const RenderOptions options = HeroOptions(m_fullResolution ? INT_MAX : DisplayWidth);
    const double percentLimit = TrailPercentLimit();
    // The jobs capture this by reference, so m_night has to outlive any drawing in progress.
    const NightVision& night = m_night;
    m_previewRender.Submit(
        [result, options, &night](std::stop_token stop) {
            auto rendered = std::make_shared<Rendered>();
            rendered->Path = result->Path;
            rendered->IsPicture = FitsReader::IsPicture(result->Path);
            auto image = std::make_shared<FitsImage>(PictureFiles::Read(result->Path));
            if (stop.stop_requested()) {
                return rendered; // overtaken: the newer request renders instead
            }
            // Stars are copied only when an overlay will mark them; the profile and field map
            // below use the full measured list in any case.
            if (options.Whiskers || options.ProfileStars) {
                rendered->Stars = result->Stars;
            }
            // Taken from the image data before drawing, so that Restretch can combine it with a
            // new curve without going over the pixels again.
            rendered->Source = HistogramSource::From(image->Data, image->Width, image->Height);
            if (rendered->IsPicture) {
                auto [display, stretched] = PictureFiles::ColourPreview(result->Path, options.MaxWidth, *image);
                rendered->Picture = ScreenBitmap(display, night);
                rendered->WasStretched = stretched;
                // A picture has no frame curve, so the histogram is built with none.
                rendered->Histogram = rendered->Source->With(std::nullopt, HistogramLevels);
            } else {
                const auto drawn = DrawFrame(*image, rendered->Stars, options);
                rendered->Picture = ScreenBitmap(drawn.Picture, night);
                rendered->Histogram = rendered->Source->With(drawn.Curve, HistogramLevels);
                if (!result->Stars.empty()) {
                    const auto profile =
                        StarProfile::Stack(*image, result->Stars, ProfileHalfSize, ProfileFactor, ProfileStars);
                    rendered->ProfileStars = profile.Count;
                    // With no usable star the profile picture stays null, and the zero count makes
                    // DescribeElongation say so.
                    if (profile.Count > 0) {
                        rendered->Profile = ScreenBitmap(profile.Picture, night);
                    }
                }
                rendered->Image = std::move(image);
            }
            if (!result->Stars.empty()) {
                // For a frame, image was moved into rendered above and is null by now; for a
                // picture it was not moved. The choice avoids reading through the emptied pointer.
                const FitsImage& measured = rendered->Image ? *rendered->Image : *image;
                rendered->FieldMap =
                    FieldMapper::Map(result->Stars, measured.Width, measured.Height, result->PixelScale, FieldMapCells);
                rendered->Tiles =
                    RegionTile::Of(FieldMapper::Regions(measured, result->Stars, RegionHalfSize, RegionFactor),
                                   result->PixelScale.value_or(0), night);
            }
            return rendered;
        },
        [this, result, options, percentLimit](Outcome<std::shared_ptr<Rendered>> outcome) {
            // A cancelled drawing leaves the screen alone, since whoever cancelled it sets the
            // preview; a failed one clears it and shows the reason.
            if (outcome.IsCancelled()) {
                return;
            }
            if (outcome.IsFailed()) {
                ClearPreview("Preview unavailable: " + QString::fromStdString(outcome.Error()));
                return;
            }
            ++m_previewCounts.Applied;
            const auto rendered = outcome.Value();
            // From here on StretchAvailable can hold for this frame, and Restretch works from this
            // object.
            m_kept = rendered;
            m_preview = rendered->Picture;
            m_heroDisplay = rendered->Picture;
            m_histogram = rendered->Histogram;
            m_starProfile = rendered->Profile;
            m_starProfileCaption =
                rendered->IsPicture ? QString() : DescribeElongation(*result, rendered->ProfileStars, m_culture);
            m_regionTiles = rendered->Tiles;
            m_fieldMap = rendered->FieldMap;
            // The map's own text comes first. Tiles without a map get no caption, and only when
            // both are missing is the lack of stars given as the reason.
            m_opticsCaption = m_fieldMap               ? QString::fromStdString(m_fieldMap->Text)
                              : !m_regionTiles.empty() ? QString()
                                                       : QString("Too few measured stars to map the field.");
            // Comes after m_histogram is set, because a stack on screen replaces it with the
            // histogram of the stack's picture.
            UpdateHistogramForPicture();
            const QString limit = Invariant(percentLimit, "0");
            const QString stars = QString::number(result->NShapeStars);
            if (rendered->IsPicture) {
                m_previewCaption = rendered->WasStretched
                                       ? "A dark picture, shown stretched (one curve for the three colors)."
                                       : "The picture as it is. Annotate names what is in it.";
            } else if (options.Whiskers && options.ProfileStars) {
                m_previewCaption = "Rings mark the " + stars +
                                   " stars behind the verdict; whiskers show each one's elongation (red above " +
                                   limit + "% longer than wide).";
            } else if (options.Whiskers) {
                m_previewCaption =
                    "Whisker overlay on: green = round star, red = over " + limit + "% longer than wide.";
            } else if (options.ProfileStars) {
                m_previewCaption =
                    "Rings mark the " + stars + " stars used for the trailing check and the star profile.";
            } else {
                m_previewCaption =
                    "Auto-stretched preview. Turn on Whiskers or Profile stars to see which stars were measured.";
            }
            emit PreviewChanged();
            emit StretchChanged();
            // The settings may have changed since the reference was drawn; this brings it to the
            // same look as the new preview.
            RefreshReference();
        });
    // Counts drawings handed over, while Applied counts those that reached the screen, so
    // overtaken ones show up as the difference.
    ++m_previewCounts.Rendered;
}

void MainViewModel::SchedulePreviewRefresh() {
    if (!m_previewRefreshTimer) {
        m_previewRefreshTimer = m_runner.Services().Timers.Make();
    }
    // The selected row is read when the wait ends, so a selection changed within the 250 ms is the
    // one drawn.
    m_previewRefreshTimer->Start(PreviewRefreshWait, false, [this] { ShowPreview(m_selectedRow); });
}

void MainViewModel::Restretch() {
    if (m_resettingStretch) {
        return;
    }
    if (!m_restretchTimer) {
        m_restretchTimer = m_runner.Services().Timers.Make();
    }
    // Each change starts the wait again, so a dragged slider draws only its last value.
    m_restretchTimer->Start(RestretchWait, false, [this] {
        // Checked when the wait is over, because the selection or playback may have changed since
        // the slider moved.
        if (!StretchAvailable()) {
            return;
        }
        // Keeps the drawn frame alive for the job and serves as its identity: the completion
        // compares this pointer with m_kept.
        const auto kept = m_kept;
        const RenderOptions options = HeroOptions(m_fullResolution ? INT_MAX : DisplayWidth);
        const NightVision& night = m_night;
        ++m_previewCounts.Restretched;
        m_restretchRender.Submit(
            [kept, options, &night](std::stop_token) {
                // Works on a copy because the kept object is still in use by the view. The copy
                // shares the image through its pointer, so the frame's pixels are not duplicated.
                auto redrawn = std::make_shared<Rendered>(*kept);
                const auto drawn = DrawFrame(*kept->Image, kept->Stars, options);
                redrawn->Picture = ScreenBitmap(drawn.Picture, night);
                redrawn->Histogram =
                    kept->Source ? std::optional(kept->Source->With(drawn.Curve, HistogramLevels)) : std::nullopt;
                return redrawn;
            },
            [this, kept](Outcome<std::shared_ptr<Rendered>> outcome) {
                if (outcome.IsFailed()) {
                    SetStatus("Could not redraw the picture: " + QString::fromStdString(outcome.Error()), true);
                    return;
                }
                if (!outcome.HasValue() || m_kept != kept || !StretchAvailable()) {
                    return; // another frame was shown meanwhile
                }
                // Must be compared before m_preview is replaced. Equal cache keys mean that the
                // large view shows the preview; if it shows something else, such as a stack, it is
                // left as it is.
                const bool heroWasPreview = m_heroDisplay.cacheKey() == m_preview.cacheKey();
                m_kept = outcome.Value();
                m_preview = m_kept->Picture;
                if (heroWasPreview) {
                    m_heroDisplay = m_preview;
                }
                m_histogram = m_kept->Histogram;
                UpdateHistogramForPicture();
                emit PreviewChanged();
                RefreshReference();
            });
    });
}

// For 40 stars at 12 percent and 35 degrees the text is "Mean of 40 stars - 12% longer than wide
// at 35°.", followed by whatever SmearNote adds. Below 5 percent the shape is just "round".
QString MainViewModel::DescribeElongation(const FrameResult& result, int stars, const NumberCulture& culture) {
    if (stars == 0) {
        return "Not enough measured stars to stack a profile.";
    }
    const double percent = Elongation::Percent(result.CoherentEllip);
    const QString shape = percent < RoundBelowPercent
                              ? QString("round")
                              : QString::fromStdString(culture.Format(percent, "0")) + "% longer than wide at " +
                                    QString::fromStdString(culture.Format(result.TrailAngle, "0")) + "°";
    return "Mean of " + QString::number(stars) + " stars - " + shape + "." + SmearNote(result);
}

QString MainViewModel::HistogramCaption() const {
    if (!m_histogram) {
        return {};
    }
    const QLocale locale;
    // Channels are tested first, so a color histogram shows its three medians and never reaches
    // the single sky level below.
    if (m_histogram->Channels) {
        const auto& channels = *m_histogram->Channels;
        return "sky level · red " + QString::number(HistogramData::MedianLevel(channels[0])) + " · green " +
               QString::number(HistogramData::MedianLevel(channels[1])) + " · blue " +
               QString::number(HistogramData::MedianLevel(channels[2])) + " (of 255)";
    }
    if (m_histogram->IsPicture) {
        return "sky level " + Invariant(m_histogram->Sky, "0") + " (of 255)";
    }
    // A frame's levels are given in the file's own units and through the user's locale, unlike the
    // 0 to 255 levels above.
    return "sky " + locale.toString(std::round(m_histogram->Sky), 'f', 0) + " · brightest " +
           locale.toString(std::round(m_histogram->Maximum), 'f', 0);
}

namespace {

double MarkOf(const std::optional<HistogramData>& histogram, double HistogramData::*mark) {
    // NaN says that there is no mark; zero could be mistaken for a real position at the left edge.
    return histogram ? (*histogram).*mark : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

double MainViewModel::HistogramBlack() const {
    return MarkOf(m_histogram, &HistogramData::BlackMark);
}

double MainViewModel::HistogramMid() const {
    return MarkOf(m_histogram, &HistogramData::MidMark);
}

double MainViewModel::HistogramWhite() const {
    return MarkOf(m_histogram, &HistogramData::WhiteMark);
}

double MainViewModel::HistogramSky() const {
    return MarkOf(m_histogram, &HistogramData::SkyMark);
}

// True only for a histogram of a frame's own data, not for one made from a picture on screen.
bool MainViewModel::HistogramHasFile() const {
    return m_histogram && !m_histogram->IsPicture;
}

QString MainViewModel::HistogramStretchedLabel() const {
    return m_histogram && m_histogram->IsPicture ? "The picture" : "After the stretch";
}

std::optional<HistogramData> MainViewModel::PictureHistogram(const QImage& picture) {
    if (picture.isNull()) {
        return std::nullopt;
    }
    // Blue, green, red, alpha bytes: the 32-bit ARGB words as a little-endian machine stores them.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    const QImage bytes = picture.convertToFormat(QImage::Format_ARGB32);
    // The span covers whole rows with their padding, so the row length in bytes is passed
    // separately from the width.
    return HistogramData::OfPicture(std::span(bytes.constBits(), static_cast<std::size_t>(bytes.sizeInBytes())),
                                    bytes.width(), bytes.height(), static_cast<int>(bytes.bytesPerLine()));
}

// Keeps the histogram in step with the large view. A shown stack is measured from its picture;
// once it is gone, the picture histogram it left gives way to the kept frame's. A frame's
// histogram is otherwise not touched.
void MainViewModel::UpdateHistogramForPicture() {
    if (StackShown() && !m_heroDisplay.isNull()) {
        m_histogram = PictureHistogram(m_heroDisplay);
    } else if (m_histogram && m_histogram->IsPicture) {
        m_histogram = m_kept ? m_kept->Histogram : std::nullopt;
    }
}

QString MainViewModel::HistogramRangeText() const {
    if (!m_histogram) {
        return {};
    }
    const QLocale locale;
    return locale.toString(std::round(m_histogram->Low), 'f', 0) + " – " +
           locale.toString(std::round(m_histogram->High), 'f', 0);
}

void MainViewModel::SetReference() {
    if (m_preview.isNull() || m_selectedRow == nullptr) {
        return;
    }
    // A best frame still being drawn is given up here, otherwise it would replace the reference
    // just chosen.
    m_referenceRender.Cancel();
    m_pinning.reset();
    // The preview on screen is reused as it is, so setting the reference by hand needs no drawing.
    m_referencePreview = m_preview;
    m_referencePath = m_selectedRow->Result().Path;
    m_referenceSignature = RenderSignature();
    m_referenceLabel = "ref: " + m_selectedRow->ShortName();
    emit ReferenceChanged();
    UpdateStretchReferences();
}

void MainViewModel::ClearReference() {
    m_referenceRender.Cancel();
    m_pinning.reset();
    m_referencePreview = QImage();
    // The old signature can stay, since RefreshReference returns as soon as there is no path.
    m_referencePath.reset();
    m_referenceLabel.clear();
    SetBlinkAlign({}, std::nullopt);
    emit ReferenceChanged();
    UpdateStretchReferences();
}

// Looks for the good, measured light frame of the row's session to compare it with, never the row
// itself, and gives null when there is none.
FrameRow* MainViewModel::BestInSession(const FrameRow* row) const {
    if (row == nullptr) {
        return nullptr;
    }
    const std::string key = SessionKeyOf(*row);
    std::vector<FrameRow*> candidates;
    for (FrameRow* other : m_allRows) {
        const auto& result = other->Result();
        if (other != row && result.IsLightFrame() && result.Measured && !result.Error && result.Verdict == "good" &&
            SessionKeyOf(*other) == key) {
            candidates.push_back(other);
        }
    }
    std::vector<FrameRow*> sameSide;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(sameSide),
                 [&](const FrameRow* other) { return other->Result().PierSide == row->Result().PierSide; });
    // Frames from the same side of the pier come first: one good frame there wins over three on
    // the other side, even if those have more stars. The other side is used only when this one has
    // none.
    const auto& pool = sameSide.empty() ? candidates : sameSide;
    const auto best = std::min_element(pool.begin(), pool.end(), ShowsSessionBetter);
    return best == pool.end() ? nullptr : *best;
}

// The comparison is offered for a bad frame only; PinBest itself does not look at the verdict.
bool MainViewModel::CanCompareWithBest() const {
    return m_selectedRow != nullptr && m_selectedRow->Result().Verdict == "bad" &&
           BestInSession(m_selectedRow) != nullptr;
}

void MainViewModel::PinBest() {
    FrameRow* best = BestInSession(m_selectedRow);
    if (best == nullptr) {
        return;
    }
    // The reference changes only once the best frame is drawn: a frame that cannot be read changes nothing.
    m_pinning = best->Result().Path;
    RenderReference(best, "best: " + best->ShortName());
}

void MainViewModel::RefreshReference() {
    if (m_pinning || !m_referencePath || m_referenceSignature == RenderSignature()) {
        return; // a best frame being pinned is drawn again once it is shown, when the look changed meanwhile
    }
    FrameRow* row = RowOf(QString::fromStdString(*m_referencePath));
    if (row != nullptr) {
        // The present label is passed on, so a redraw keeps "ref:" or "best:" as it was.
        RenderReference(row, m_referenceLabel);
    }
}

void MainViewModel::RenderReference(FrameRow* row, const QString& label) {
    const auto result = row->SharedResult();
    const RenderOptions options = HeroOptions(m_fullResolution ? INT_MAX : DisplayWidth);
    // Taken when the job is submitted, together with the options. If the settings change while it
    // draws, the stored signature differs from the current one and RefreshReference draws again.
    const QString signature = RenderSignature();
    const std::string path = result->Path;
    const NightVision& night = m_night;
    m_referenceRender.Submit(
        [result, options, &night](std::stop_token) { return RenderFrameForScreen(*result, options, night); },
        [this, path, signature, label](Outcome<QImage> picture) {
            const bool pinned = m_pinning == path;
            // Ends the pinning before the outcome is looked at, so that a failure does not keep
            // RefreshReference waiting for good.
            if (pinned) {
                m_pinning.reset();
            }
            if (picture.IsFailed()) {
                if (pinned) {
                    SetStatus("Could not read the best frame: " + QString::fromStdString(picture.Error()), true);
                }
                return; // a redraw that fails leaves the reference as it was
            }
            // A redraw is accepted only while its frame is still the reference; a pinned frame is
            // accepted because it is about to become it.
            if (!picture.HasValue() || (!pinned && m_referencePath != path)) {
                return;
            }
            m_referencePath = path;
            m_referencePreview = picture.Value();
            m_referenceSignature = signature;
            m_referenceLabel = label;
            emit ReferenceChanged();
            if (pinned) {
                UpdateStretchReferences();
                // Draws once more if the look changed while the pin was pending. It ends there
                // when nothing changed, because the signatures then match.
                RefreshReference();
            }
        });
}

std::tuple<std::vector<Star>, int, int> MainViewModel::DetectStars(const std::string& path) {
    const FitsImage image = PictureFiles::Read(path);
    float peak = 0;
    for (const float value : image.Data) {
        // NaN and infinite pixels are skipped, as an infinite one would become the peak and upset
        // the saturation level. The peak does not go below zero.
        peak = std::isfinite(value) ? std::max(peak, value) : peak;
    }
    const auto background = StarDetector::ComputeTileBackground(image, StarDetector::DefaultTileSize);
    auto stars = StarDetector::Detect(image, background,
                                      {.SaturationLevel = StarDetector::SaturationLevel(image, peak),
                                       .ThresholdSigma = DetectThreshold,
                                       .MinPixels = DetectMinPixels,
                                       .MaxPixels = DetectMaxPixels});
    return std::tuple(std::move(stars), image.Width, image.Height);
}

void MainViewModel::SetBlinkAlign(const QString& text, std::optional<QTransform> matrix) {
    if (m_referenceAlign != matrix) {
        m_referenceAlign = matrix;
    }
    m_blinkAlignText = text;
    // Sent even if the matrix stays the same, because the text may have changed.
    emit ReferenceChanged();
}

void MainViewModel::AlignReference() {
    // An earlier alignment belongs to another pair of pictures, so it is stopped even when nothing
    // new will be aligned.
    m_alignRun.Cancel();
    FrameRow* reference = m_referencePath ? RowOf(QString::fromStdString(*m_referencePath)) : nullptr;
    if (reference == nullptr || m_selectedRow == nullptr || m_referencePreview.isNull() || m_preview.isNull() ||
        reference == m_selectedRow) {
        SetBlinkAlign({}, std::nullopt);
        return;
    }
    // Removes the old matrix as well, so that it is not applied to the new pair while the job
    // runs.
    SetBlinkAlign("aligning…", std::nullopt);
    const auto shown = m_selectedRow->SharedResult();
    const auto pinned = reference->SharedResult();
    // Only the widths go to the job, which therefore never touches the preview images themselves.
    const double referenceWidth = m_referencePreview.width();
    const double previewWidth = m_preview.width();
    m_alignRun.Submit(
        [shown, pinned, referenceWidth, previewWidth, cache = m_starCache](std::stop_token) {
            const auto starsOf = [&cache](const FrameResult& result) {
                // Stars measured by the scan are used if the frame size is known too; otherwise
                // the star cache is asked, with detection from the file as its way to fill an
                // entry.
                if (!result.Stars.empty() && result.Width > 0) {
                    return std::tuple(result.Stars, result.Width, result.Height);
                }
                const auto found = cache->Get(result.Path, [&] {
                    auto [stars, width, height] = DetectStars(result.Path);
                    return StarCache::Entry{std::move(stars), width, height};
                });
                return std::tuple(found->Stars, found->Width, found->Height);
            };
            auto alignment = std::make_shared<Alignment>();
            const auto [shownStars, width, height] = starsOf(*shown);
            const auto [pinnedStars, pinnedWidth, pinnedHeight] = starsOf(*pinned);
            // The map below uses one width and height for both frames, so it holds only when they
            // are the same size.
            if (width != pinnedWidth || height != pinnedHeight) {
                alignment->Text = "different sizes: not aligned";
                return alignment;
            }
            // The reference frame's stars laid onto the shown frame's.
            const auto registered = StackAlign::Register(shownStars, pinnedStars, MinAlignMatches);
            if (!registered) {
                alignment->Text = "could not be aligned: too few matching stars";
                return alignment;
            }
            const auto& t = registered->Transform;
            // The length of the translation part, in frame pixels and not in preview pixels.
            const double shift = std::hypot(t.Br, t.Bi);
            // The angle comes from the first column of the matrix: with M00 at 1 and M10 at 0.001
            // it is about 0.057 degrees, which is above the limit and is reported.
            const double angle = std::atan2(t.M10(), t.M00()) * 180 / std::numbers::pi;
            // Preview pixels (rows from the top) to frame pixels (row 0 at the bottom) and back.
            const double sr = referenceWidth / width;
            // Both scales are preview pixels per frame pixel: a preview 2400 wide of a frame 4800
            // wide gives 0.5. They are kept apart because the two previews can have different
            // widths.
            const double sp = previewWidth / width;
            const auto map = [&](double x, double y) {
                const double fx = x / sr;
                // Turns the rows over: at a height of 1000 and a scale of 0.5, preview row 0
                // becomes frame row 999 and row 100 becomes 799. The return value turns them back.
                const double fy = height - 1 - y / sr;
                const double tx = t.M00() * fx + t.M01() * fy + t.Br;
                const double ty = t.M10() * fx + t.M11() * fy + t.Bi;
                return QPointF(tx * sp, sp * (height - 1 - ty));
            };
            // The map is affine, so three points fix it: the origin gives the shift, and one step
            // along each axis gives the two rows of the QTransform.
            const QPointF origin = map(0, 0);
            const QPointF alongX = map(1, 0) - origin;
            const QPointF alongY = map(0, 1) - origin;
            alignment->Matrix = QTransform(alongX.x(), alongX.y(), alongY.x(), alongY.y(), origin.x(), origin.y());
            // Only the text differs here; the matrix is set in both cases, so even a tiny shift is
            // still applied.
            if (shift < AlignedShiftPx && std::abs(angle) < AlignedAngleDeg) {
                alignment->Text = "already aligned";
            } else {
                alignment->Text = "aligned (moved " + Invariant(shift, "0.#") + " px";
                // The turn is mentioned only if it counts by itself: 3.2 pixels and 0.01 degrees
                // read "aligned (moved 3.2 px)".
                if (std::abs(angle) >= AlignedAngleDeg) {
                    alignment->Text += ", turned " + Invariant(angle, "0.##") + "°";
                }
                alignment->Text += ")";
            }
            return alignment;
        },
        [this](Outcome<std::shared_ptr<Alignment>> outcome) {
            // A cancelled run matches neither branch and changes nothing, since the call that
            // cancelled it sets its own text.
            if (outcome.HasValue()) {
                SetBlinkAlign(outcome.Value()->Text, outcome.Value()->Matrix);
            } else if (outcome.IsFailed()) {
                SetBlinkAlign("could not be aligned", std::nullopt);
            }
        });
}

void MainViewModel::UpdateStretchReferences() {
    if (!m_frameImages) {
        return;
    }
    if (!m_sessionStretch) {
        // Without the session stretch, an empty optional is passed in place of a map of
        // references.
        m_frameImages->SetStretchReferences(std::nullopt);
        return;
    }
    m_frameImages->SetStretchReferences(StretchReferencesOf(m_allRows, m_referencePath));
}

// Picks one reference path for each session: the pinned frame if it belongs there, else the best
// good frame, else the best of those left. A pinned frame thus affects its own session alone.
std::map<std::string, std::string> MainViewModel::StretchReferencesOf(std::span<FrameRow* const> rows,
                                                                      const std::optional<std::string>& pinned) {
    std::map<std::string, std::vector<const FrameRow*>> sessions;
    for (const FrameRow* row : rows) {
        // Sessions made up only of failed or non-light frames get no entry.
        if (row->Result().IsLightFrame() && !row->Result().Error) {
            sessions[SessionKeyOf(*row)].push_back(row);
        }
    }
    std::map<std::string, std::string> references;
    for (const auto& [key, members] : sessions) {
        const auto held = std::find_if(members.begin(), members.end(),
                                       [&](const FrameRow* row) { return pinned && row->Result().Path == *pinned; });
        if (held != members.end()) {
            references[key] = (*held)->Result().Path;
            continue;
        }
        std::vector<const FrameRow*> good;
        std::copy_if(members.begin(), members.end(), std::back_inserter(good),
                     [](const FrameRow* row) { return row->Result().Measured && row->Result().Verdict == "good"; });
        const auto& pool = good.empty() ? members : good;
        // A session is created by adding its first row, so the pool is never empty and the
        // iterator can be dereferenced.
        references[key] = (*std::min_element(pool.begin(), pool.end(), ShowsSessionBetter))->Result().Path;
    }
    return references;
}

// The callback may run before this method returns, when the picture is cached or the row has
// failed, or later from the job. A null picture means that there is nothing to show.
void MainViewModel::GetPlaybackFrame(FrameRow* row, std::function<void(QImage)> then) {
    const std::string path = row->Result().Path;
    if (QImage cached = m_playCache.Lookup(path, RenderSignature()); !cached.isNull()) {
        then(cached);
        return;
    }
    if (row->Result().Error) {
        then({});
        return;
    }
    const auto result = row->SharedResult();
    const RenderOptions options = HeroOptions(PlaybackWidth);
    const NightVision& night = m_night;
    m_runner.Start<QImage>(
        [result, options, &night](std::stop_token) { return RenderFrameForScreen(*result, options, night); },
        [this, path, then = std::move(then)](Outcome<QImage> picture) {
            // A finished picture passes through the cache on its way to the caller, while a failed
            // or cancelled job gives a null one and stores nothing.
            then(picture.HasValue() ? m_playCache.Remember(path, picture.Value()) : QImage());
        });
}

void MainViewModel::PrefetchAround(FrameRow* row, int count) {
    // The earlier chain is stopped first, so a new position does not leave two of them fetching.
    StopPlaybackWork();
    const auto& shown = m_rows->Items();
    const auto at = std::find(shown.begin(), shown.end(), row);
    if (row == nullptr || at == shown.end() || shown.empty()) {
        return;
    }
    m_prefetch = std::make_shared<std::stop_source>();
    const std::size_t start = static_cast<std::size_t>(at - shown.begin());
    // A negative count becomes 0, and the row itself is left out: 20 asked for in a list of 10
    // gives 9.
    const std::size_t targets = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), shown.size() - 1);
    auto queue = std::make_shared<std::vector<std::string>>();
    for (std::size_t i = 1; i <= targets; ++i) {
        // Wraps around the end: in a list of 10, position 8 with three targets queues rows 9, 0
        // and 1. Paths are stored, not row pointers, because a row may be gone by the time its
        // turn comes.
        queue->push_back(shown[(start + i) % shown.size()]->Result().Path);
    }
    // One frame at a time, each fetched after the last one came back, until stopped.
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    *next = [this, queue, stop = m_prefetch, next](std::size_t index) {
        // Looked up anew at each step; the end of the queue and a row no longer found both give
        // null and end the chain.
        FrameRow* target = index < queue->size() ? RowOf(QString::fromStdString((*queue)[index])) : nullptr;
        // A stop takes effect between frames; one already being drawn is finished first.
        if (stop->stop_requested() || target == nullptr) {
            --m_prefetching;
            return;
        }
        GetPlaybackFrame(target, [next, index](const QImage&) { (*next)(index + 1); });
    };
    // Raised before the first step, because with an empty queue that step ends the chain at once
    // and lowers the count again.
    ++m_prefetching;
    (*next)(0);
}

void MainViewModel::ClearImageCaches() {
    // Comes before the clearing, so that the prefetch chain does not go on to fill the cache
    // again.
    StopPlaybackWork();
    m_playCache.Clear();
    if (m_frameImages) {
        m_frameImages->Clear();
    }
}

void MainViewModel::StopPlaybackWork() {
    if (m_prefetch) {
        // The chain shares this stop source and still sees the request after the member is reset.
        m_prefetch->request_stop();
        m_prefetch.reset();
    }
}

} // namespace halvorn::app
