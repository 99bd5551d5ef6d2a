/*
 * Draws the selected frame for the viewer as a background job and keeps the result, so that a
 * stretch change redraws from memory without reading the file again. ShowPreview is the entry: it
 * clears, plays or submits Render, whose outcome ShowRendered copies into the fields that the
 * getters read. Restretch works on the kept rendering and replaces it only if that one is still on
 * show. While a series plays, the pictures pass through a cache that PrefetchAround fills ahead.
 * The histogram is the frame's, unless a stack is on screen, whose own count then takes its place.
 */
#include "viewmodels/preview/PreviewPanel.h"

#include "decoders/PictureFiles.h"
#include "display/HistogramSource.h"
#include "measure/Elongation.h"
#include "measure/FieldMapper.h"
#include "measure/StarProfile.h"
#include "pictures/BayerLayout.h"
#include "pictures/Debayer.h"
#include "pictures/FitsReader.h"
#include "services/NightVision.h"
#include "viewmodels/common/FwhmMapValues.h"
#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/common/ScreenPictures.h"
#include "viewmodels/common/SmearNote.h"
#include "viewmodels/screening/ScreeningPanel.h"

#include <QLocale>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace halvorn::app {

namespace {

// Width of the pictures drawn for playback and prefetch; the still picture uses DisplayWidth or
// its full size.
constexpr int PlaybackWidth = 1400;
constexpr double HistogramLevels = 65535;
constexpr auto RestretchWait = std::chrono::milliseconds(40);
constexpr auto PreviewRefreshWait = std::chrono::milliseconds(250);
constexpr double SameValue = 0.000001;
// A white slider from here up passes as the maximum, so 0.9995 still counts as the automatic
// stretch.
constexpr double WhiteMaxFrom = 0.999;
constexpr int ProfileHalfSize = 12;
constexpr int ProfileFactor = 14;
constexpr int ProfileStars = 300;
constexpr double RoundBelowPercent = 5;
constexpr int FieldMapCells = 6;
constexpr int RegionHalfSize = 10;
constexpr int RegionFactor = 6;
constexpr auto FullResolutionTrimDelay = std::chrono::milliseconds(4000);
constexpr double BinFactor = 2; // a Bayer frame's plane is its mosaic binned 2 x 2

// A Bayer frame at its full size, for "1:1": the mosaic interpolated to full-size planes and drawn as their
// luminance, with the stars' places and sizes carried from the binned plane they were measured on. None for a
// frame without a mosaic or a known layout: its plane is its full size already.
std::optional<std::pair<FitsImage, std::vector<Star>>> FullSizeOf(const FitsImage& image, std::span<const Star> stars) {
    if (image.Raw.empty() || image.RawWidth < 2) {
        return std::nullopt;
    }
    const auto layout = BayerLayout::From(image.Header);
    // Whole rows only: a part of a row at the end of the data is lost in the division.
    const auto rows = static_cast<int>(image.Raw.size() / static_cast<std::size_t>(image.RawWidth));
    if (!layout || rows < 2) {
        return std::nullopt;
    }
    FitsImage full;
    full.Data = Debayer::Luminance(Debayer::Bilinear(image.Raw, image.RawWidth, rows, *layout));
    // The mosaic repeats every two pixels, so an odd size loses its last column or row: 4145
    // becomes 4144.
    full.Width = image.RawWidth / 2 * 2;
    full.Height = rows / 2 * 2;
    std::vector<Star> scaled(stars.begin(), stars.end());
    // Binned pixel 10 covers the full columns 20 and 21, so a star at X 10 moves to 20.5, and an
    // Fwhm of 2.5 becomes 5. Only places and lengths are converted; the other fields keep their
    // values.
    for (Star& star : scaled) {
        // A binned pixel covers two full ones: its centre lies between them.
        star.X = star.X * BinFactor + 0.5;
        star.Y = star.Y * BinFactor + 0.5;
        star.SigmaMajor *= BinFactor;
        star.SigmaMinor *= BinFactor;
        star.Fwhm *= BinFactor;
        star.WFwhm *= BinFactor;
    }
    return std::pair(std::move(full), std::move(scaled));
}

} // namespace

PreviewPanel::PreviewPanel(AsyncRunner& runner, Needs needs, QObject* parent)
    : QObject(parent), m_runner(runner), m_needs(std::move(needs)) {
    // The histogram changes along with the picture, so PreviewChanged is passed on as
    // HistogramChanged. A stack's count that arrives later emits HistogramChanged by itself.
    connect(this, &PreviewPanel::PreviewChanged, this, &PreviewPanel::HistogramChanged);
}

QString PreviewPanel::Invariant(double value, const char* pattern) {
    return QString::fromStdString(NumberCulture::Invariant().Format(value, pattern));
}

// A frame drawn for the viewer, with what a redraw at another stretch needs.
struct PreviewPanel::Rendered {
    // StretchAvailable compares this with the selected frame, to tell whether the kept rendering
    // is the one wanted.
    std::string Path;
    QImage Picture;
    std::shared_ptr<const FitsImage> Image; // none for an ordinary picture
    std::vector<Star> Stars;                // the stars marked
    // Made once from the frame's data; a redraw asks it for the histogram under the new curve.
    std::optional<HistogramSource> Source;
    std::optional<HistogramData> Histogram;
    QImage Profile;
    // How many stars went into the profile; with 0 the profile picture stays null and the caption
    // says so.
    int ProfileStars = 0;
    std::optional<FwhmMap> FieldMap;
    std::vector<RegionTile> Tiles;
    bool IsPicture = false;
    bool WasStretched = false;
};

// White is kept as a slider position and has to go through WhiteFraction before a drawing can use
// it.
StretchSetting PreviewPanel::CurrentStretch() const {
    return {m_stretch.Strength, m_stretch.Black, StretchSetting::WhiteFraction(m_stretchWhite)};
}

bool PreviewPanel::StretchIsAuto() const {
    return std::abs(m_stretch.Strength - StretchSetting::AutoStrength) <= SameValue &&
           std::abs(m_stretch.Black - StretchSetting::AutoBlack) <= SameValue && m_stretchWhite >= WhiteMaxFrom;
}

QString PreviewPanel::StretchStrengthText() const {
    return Invariant(m_stretch.Strength * 100, "0") + " %";
}

// The value is rounded before its sign is chosen, so that -0.04 reads "0.0 σ" without a minus,
// while -0.26 reads "-0.3 σ".
QString PreviewPanel::StretchBlackText() const {
    const QString value = Invariant(std::abs(m_stretch.Black), "0.0");
    const QString sign = value == "0.0" ? "" : m_stretch.Black > 0 ? "+" : "-";
    return sign + value + " σ";
}

QString PreviewPanel::StretchWhiteText() const {
    const double white = StretchSetting::WhiteFraction(m_stretchWhite);
    return white >= 1 ? QString("max") : Invariant(white * 100, "0.#") + " %";
}

// True only when the kept rendering can be redrawn for what is selected now. After a new selection
// m_kept is still the earlier frame's until the next one is drawn, which the path test catches.
bool PreviewPanel::StretchAvailable() const {
    return m_kept && m_kept->Image && !m_kept->IsPicture && !m_isPlaying && Selected() != nullptr &&
           Selected()->Result().Path == m_kept->Path;
}

// An empty note means either that the stretch works or that there is no drawn frame to explain.
QString PreviewPanel::StretchNote() const {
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

void PreviewPanel::SetStretchStrength(double value) {
    if (Assign(m_stretch.Strength, value)) {
        emit StretchChanged();
        Restretch();
    }
}

void PreviewPanel::SetStretchBlack(double value) {
    if (Assign(m_stretch.Black, value)) {
        emit StretchChanged();
        Restretch();
    }
}

void PreviewPanel::SetStretchWhite(double slider) {
    if (Assign(m_stretchWhite, slider)) {
        emit StretchChanged();
        Restretch();
    }
}

// The first two setters run with m_resettingStretch up, so they signal their change but ask for no
// redraw. The last Restretch covers a white that is at 1 already, where its setter does nothing;
// when both ask, the timer merges them into one drawing.
void PreviewPanel::ResetStretch() {
    m_resettingStretch = true;
    SetStretchStrength(StretchSetting::AutoStrength);
    SetStretchBlack(StretchSetting::AutoBlack);
    m_resettingStretch = false;
    SetStretchWhite(1);
    Restretch();
}

// Whiskers and rings are drawn into the picture, and the stars are kept only while one of them is
// on, so a switch needs a new rendering and not just a Restretch.
void PreviewPanel::SetShowWhiskers(bool on) {
    if (Assign(m_showWhiskers, on)) {
        emit DisplaySwitchesChanged();
        ShowPreview(Selected());
    }
}

void PreviewPanel::SetShowProfileStars(bool on) {
    if (Assign(m_showProfileStars, on)) {
        emit DisplaySwitchesChanged();
        ShowPreview(Selected());
    }
}

// The delayed condition is given the scan flag and not the panel, since it is tested long after
// this call has returned.
void PreviewPanel::SetFullResolution(bool on) {
    if (!Assign(m_fullResolution, on)) {
        return;
    }
    emit DisplaySwitchesChanged();
    // Pictures of the other size are dropped now; their memory goes back once no scan holds frames any more.
    m_needs.TrimMemory([scanning = m_needs.Scanning] { return !scanning->load(); }, FullResolutionTrimDelay);
    ShowPreview(Selected());
}

// Gathers the drawing choices by value, so that a job in progress keeps those of its request. A
// width of INT_MAX asks for full size; Render, Restretch and ShowRendered test for exactly that
// value.
RenderOptions PreviewPanel::HeroOptions(int width) const {
    return {m_showWhiskers, m_showProfileStars, m_needs.Screening.Thresholds().Trail, width, CurrentStretch()};
}

// The playback cache is looked up with this beside the path. Whiskers on, rings off, a trail
// threshold of 0.45 and no full size give True|False|0.450|False| followed by the stretch. A new
// drawing choice that playback follows belongs in here too, or the lookup could not tell its
// pictures apart.
QString PreviewPanel::RenderSignature() const {
    const auto flag = [](bool on) { return on ? QString("True") : QString("False"); };
    return flag(m_showWhiskers) + "|" + flag(m_showProfileStars) + "|" +
           Invariant(m_needs.Screening.Thresholds().Trail, "0.000") + "|" + flag(m_fullResolution) + "|" +
           CurrentStretch().ToString();
}

// Cancelling comes first, so that a rendering still in progress cannot fill the viewer again.
// StretchChanged is needed as well, because without m_kept the stretch is no longer available.
void PreviewPanel::ClearPreview(const QString& caption) {
    m_previewRender.Cancel();
    m_preview = QImage();
    m_heroDisplay = QImage();
    m_shownAtFullSize = false;
    m_kept.reset();
    m_histogram.reset();
    m_starProfile = QImage();
    m_starProfileCaption.clear();
    m_previewCaption = caption;
    ClearOptics({});
    emit PreviewChanged();
    emit StretchChanged();
}

// Emits nothing itself; ClearPreview and ShowPlaying follow it with PreviewChanged.
void PreviewPanel::ClearOptics(const QString& caption) {
    m_regionTiles.clear();
    m_fieldMap.reset();
    m_opticsCaption = caption;
}

// Tiles count only as a full set of nine; a field map is enough by itself.
bool PreviewPanel::HasOptics() const {
    return m_regionTiles.size() == 9 || m_fieldMap.has_value();
}

QVariantList PreviewPanel::RegionTileValues() const {
    QVariantList tiles;
    for (const RegionTile& tile : m_regionTiles) {
        tiles.push_back(QVariant::fromValue(tile));
    }
    return tiles;
}

QVariantMap PreviewPanel::FieldMapValues() const { return m_fieldMap ? FwhmMapValues(*m_fieldMap) : QVariantMap(); }

// Starting only raises the flag and signals; the pictures come with the next ShowPreview calls,
// which the flag sends on to ShowPlaying.
void PreviewPanel::SetIsPlaying(bool playing) {
    if (!Assign(m_isPlaying, playing)) {
        return;
    }
    emit IsPlayingChanged();
    emit StretchChanged();
    if (!playing) {
        StopPlaybackWork();
        ShowPreview(Selected()); // the full picture, stars and captions again
    }
}

void PreviewPanel::ShowPreview(FrameRow* row) {
    ++m_previewCounts.Requested;
    // Raised before the early returns: a playback picture still on its way carries the older
    // number and is dropped by ShowPlaying, even if the selection was cleared or playback stopped
    // since.
    const int generation = ++m_previewGeneration;
    // An unreadable frame's error is the frame's reasons line already: the caption does not say it a second time.
    if (row == nullptr || row->Result().Error) {
        ClearPreview({});
        return;
    }
    if (m_isPlaying) {
        ShowPlaying(row, generation);
        return;
    }
    // Only the caption changes here; the picture before stays on show until the new one is ready.
    m_previewCaption = "Rendering…";
    emit PreviewChanged();
    // The job shares the result, so it does not depend on the row still being in the list.
    const auto result = row->SharedResult();
    // Options and limit are read once and used for both the drawing and its caption, so that a
    // setting changed meanwhile cannot make the two disagree.
    const RenderOptions options = HeroOptions(m_fullResolution ? INT_MAX : DisplayWidth);
    const double percentLimit = m_needs.Screening.TrailPercentLimit();
    const NightVision& night = m_needs.Night;
    m_previewRender.Submit(
        [result, options, &night](std::stop_token stop) { return Render(result, options, night, stop); },
        [this, result, options, percentLimit](Outcome<std::shared_ptr<Rendered>> outcome) {
            // Whatever cancelled the job, be it a newer request, playback or ClearPreview, sets
            // the viewer's state itself.
            if (outcome.IsCancelled()) {
                return;
            }
            if (outcome.IsFailed()) {
                ClearPreview("Preview unavailable: " + QString::fromStdString(outcome.Error()));
                return;
            }
            ShowRendered(*result, options, percentLimit, outcome.Value());
        });
    ++m_previewCounts.Rendered;
}

void PreviewPanel::ShowPlaying(FrameRow* row, int generation) {
    // A still picture that finishes late would otherwise cover the playing frames.
    m_previewRender.Cancel();
    const QString caption = "Playing - " + row->ShortName();
    GetPlaybackFrame(row, [this, generation, caption](const QImage& picture) {
        // A frame overtaken by a later request is dropped, and a null picture leaves the last one
        // on show instead of a blank viewer.
        if (generation != m_previewGeneration || picture.isNull()) {
            return;
        }
        m_preview = picture;
        m_heroDisplay = picture;
        m_showingReference = false;
        m_shownAtFullSize = false;
        m_previewCaption = caption;
        m_starProfile = QImage();
        m_starProfileCaption = "Star profile pauses while the series plays.";
        ClearOptics({});
        UpdateHistogramForPicture();
        emit PreviewChanged();
    });
}

// Runs inside the job without access to the panel, which is why the options and the night state
// are passed in and everything made goes back in one Rendered.
std::shared_ptr<PreviewPanel::Rendered> PreviewPanel::Render(const std::shared_ptr<const FrameResult>& result,
                                                             const RenderOptions& options, const NightVision& night,
                                                             std::stop_token stop) {
    auto rendered = std::make_shared<Rendered>();
    rendered->Path = result->Path;
    rendered->IsPicture = FitsReader::IsPicture(result->Path);
    auto image = std::make_shared<FitsImage>(PictureFiles::Read(result->Path));
    if (stop.stop_requested()) {
        return rendered; // overtaken: the newer request renders instead
    }
    // Stars are kept here only for the overlays; the profile, the map and the tiles below take
    // theirs from the result, whatever the switches say.
    if (options.Whiskers || options.ProfileStars) {
        rendered->Stars = result->Stars;
    }
    rendered->Source = HistogramSource::From(image->Data, image->Width, image->Height);
    if (rendered->IsPicture) {
        auto [display, stretched] = PictureFiles::ColourPreview(result->Path, options.MaxWidth, *image);
        rendered->Picture = ScreenBitmap(display, night);
        rendered->WasStretched = stretched;
        rendered->Histogram = rendered->Source->With(std::nullopt, HistogramLevels);
    } else {
        const auto full = options.MaxWidth == INT_MAX ? FullSizeOf(*image, rendered->Stars) : std::nullopt;
        const auto drawn =
            full ? DrawFrame(full->first, full->second, options) : DrawFrame(*image, rendered->Stars, options);
        rendered->Picture = ScreenBitmap(drawn.Picture, night);
        rendered->Histogram = rendered->Source->With(drawn.Curve, HistogramLevels);
        if (!result->Stars.empty()) {
            // The profile is cut from the frame as it was read, not from the full-size planes,
            // because the star places in the result belong to that plane.
            const auto profile =
                StarProfile::Stack(*image, result->Stars, ProfileHalfSize, ProfileFactor, ProfileStars);
            rendered->ProfileStars = profile.Count;
            if (profile.Count > 0) {
                rendered->Profile = ScreenBitmap(profile.Picture, night);
            }
        }
        // Moved last, as the lines above still read it. Afterwards image is empty for a frame
        // file, so the step below has to choose between the two pointers.
        rendered->Image = std::move(image);
    }
    if (!result->Stars.empty()) {
        const FitsImage& measured = rendered->Image ? *rendered->Image : *image;
        rendered->FieldMap =
            FieldMapper::Map(result->Stars, measured.Width, measured.Height, result->PixelScale, FieldMapCells);
        // The tiles get 0 for an unknown pixel scale, whereas the map above is given the optional
        // itself.
        rendered->Tiles = RegionTile::Of(FieldMapper::Regions(measured, result->Stars, RegionHalfSize, RegionFactor),
                                         result->PixelScale.value_or(0), night);
    }
    return rendered;
}

// The fields are all set before the first signal, so that a reader never sees the new picture with
// the old captions. m_kept goes in early because UpdateHistogramForPicture reads it.
void PreviewPanel::ShowRendered(const FrameResult& result, const RenderOptions& options, double percentLimit,
                                const std::shared_ptr<Rendered>& rendered) {
    ++m_previewCounts.Applied;
    m_kept = rendered;
    m_preview = rendered->Picture;
    m_heroDisplay = rendered->Picture;
    m_showingReference = false; // a newly shown frame is the frame, whatever the blink showed before
    m_shownAtFullSize = options.MaxWidth == INT_MAX;
    m_histogram = rendered->Histogram;
    m_starProfile = rendered->Profile;
    m_starProfileCaption =
        rendered->IsPicture ? QString() : DescribeElongation(result, rendered->ProfileStars, m_needs.Culture);
    m_regionTiles = rendered->Tiles;
    m_fieldMap = rendered->FieldMap;
    // Tiles without a map leave the caption empty; the note about too few stars appears only when
    // both are missing.
    m_opticsCaption = m_fieldMap               ? QString::fromStdString(m_fieldMap->Text)
                      : !m_regionTiles.empty() ? QString()
                                               : QString("Too few measured stars to map the field.");
    // Has to follow the assignment of m_histogram, which a stack on screen replaces with its own
    // count.
    UpdateHistogramForPicture();
    m_previewCaption = CaptionOf(result, *rendered, options, percentLimit);
    emit PreviewChanged();
    emit StretchChanged();
    RefreshReference();
}

// The picture case comes first, since Render draws no marks on a picture and the switches mean
// nothing there. The limit is shown without decimals: 20.4 reads 20.
QString PreviewPanel::CaptionOf(const FrameResult& result, const Rendered& rendered, const RenderOptions& options,
                                double percentLimit) {
    const QString limit = Invariant(percentLimit, "0");
    const QString stars = QString::number(result.NShapeStars);
    if (rendered.IsPicture) {
        return rendered.WasStretched ? "A dark picture, shown stretched (one curve for the three colors)."
                                     : "The picture as it is. Annotate names what is in it.";
    }
    if (options.Whiskers && options.ProfileStars) {
        return "Rings mark the " + stars +
               " stars behind the verdict; whiskers show each one's elongation (red above " + limit +
               "% longer than wide).";
    }
    if (options.Whiskers) {
        return "Whisker overlay on: green = round star, red = over " + limit + "% longer than wide.";
    }
    if (options.ProfileStars) {
        return "Rings mark the " + stars + " stars used for the trailing check and the star profile.";
    }
    return "Auto-stretched preview. Turn on Whiskers or Profile stars to see which stars were measured.";
}

// The row is read when the timer fires and not when the refresh was asked for, so a selection
// changed within the wait is the one drawn.
void PreviewPanel::SchedulePreviewRefresh() {
    if (!m_previewRefreshTimer) {
        m_previewRefreshTimer = m_runner.Services().Timers.Make();
    }
    m_previewRefreshTimer->Start(PreviewRefreshWait, false, [this] { ShowPreview(Selected()); });
}

void PreviewPanel::Restretch() {
    if (m_resettingStretch) {
        return;
    }
    if (!m_restretchTimer) {
        m_restretchTimer = m_runner.Services().Timers.Make();
    }
    // Each change starts the wait again, so a dragged slider draws only its last value.
    m_restretchTimer->Start(RestretchWait, false, [this] {
        // Tested again after the wait, in which playback may have begun or another frame been
        // selected.
        if (!StretchAvailable()) {
            return;
        }
        // This pointer keeps the image alive for the job and is also the mark by which the outcome
        // is matched to the frame on show.
        const auto kept = m_kept;
        const RenderOptions options = HeroOptions(m_fullResolution ? INT_MAX : DisplayWidth);
        const NightVision& night = m_needs.Night;
        ++m_previewCounts.Restretched;
        m_restretchRender.Submit(
            [kept, options, &night](std::stop_token) {
                // The copy shares the image and takes over the profile, tiles and field map, since
                // only the picture and the histogram depend on the stretch. The kept rendering
                // itself is not altered, because the panel goes on using it while the job runs.
                auto redrawn = std::make_shared<Rendered>(*kept);
                const auto full = options.MaxWidth == INT_MAX ? FullSizeOf(*kept->Image, kept->Stars) : std::nullopt;
                const auto drawn = full ? DrawFrame(full->first, full->second, options)
                                        : DrawFrame(*kept->Image, kept->Stars, options);
                redrawn->Picture = ScreenBitmap(drawn.Picture, night);
                redrawn->Histogram =
                    kept->Source ? std::optional(kept->Source->With(drawn.Curve, HistogramLevels)) : std::nullopt;
                return redrawn;
            },
            [this, kept](Outcome<std::shared_ptr<Rendered>> outcome) {
                // A failed redraw leaves the last picture on show and is told in the status.
                if (outcome.IsFailed()) {
                    m_needs.Status("Could not redraw the picture: " + QString::fromStdString(outcome.Error()), true);
                    return;
                }
                if (!outcome.HasValue() || m_kept != kept || !StretchAvailable()) {
                    return; // another frame was shown meanwhile
                }
                // Asked before m_preview is replaced, as the assignment changes the key. Equal
                // keys mean that the viewer shows the frame; otherwise it shows the reference,
                // which must not be overwritten by the redrawn frame.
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

QString PreviewPanel::DescribeElongation(const FrameResult& result, int stars, const NumberCulture& culture) {
    if (stars == 0) {
        return "Not enough measured stars to stack a profile.";
    }
    const double percent = Elongation::Percent(result.CoherentEllip);
    // Below 5 percent the angle is left out: 4.9 reads "round", while 5 at an angle of 32 reads
    // "5% longer than wide at 32°".
    const QString shape = percent < RoundBelowPercent
                              ? QString("round")
                              : QString::fromStdString(culture.Format(percent, "0")) + "% longer than wide at " +
                                    QString::fromStdString(culture.Format(result.TrailAngle, "0")) + "°";
    return "Mean of " + QString::number(stars) + " stars - " + shape + "." + SmearNote(result);
}

// Channels are tested first, so a color histogram gives three medians, another picture one level
// of 255, and a frame file its own values. There a sky of 1234.6 reads 1,235 under an English
// locale.
QString PreviewPanel::HistogramCaption() const {
    if (!m_histogram) {
        return {};
    }
    const QLocale locale;
    if (m_histogram->Channels) {
        const auto& channels = *m_histogram->Channels;
        return "sky level · red " + QString::number(HistogramData::MedianLevel(channels[0])) + " · green " +
               QString::number(HistogramData::MedianLevel(channels[1])) + " · blue " +
               QString::number(HistogramData::MedianLevel(channels[2])) + " (of 255)";
    }
    if (m_histogram->IsPicture) {
        return "sky level " + Invariant(m_histogram->Sky, "0") + " (of 255)";
    }
    return "sky " + locale.toString(std::round(m_histogram->Sky), 'f', 0) + " · brightest " +
           locale.toString(std::round(m_histogram->Maximum), 'f', 0);
}

namespace {

// NaN stands for a missing histogram, because 0 would read as a real position.
double MarkOf(const std::optional<HistogramData>& histogram, double HistogramData::*mark) {
    return histogram ? (*histogram).*mark : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

double PreviewPanel::HistogramBlack() const {
    return MarkOf(m_histogram, &HistogramData::BlackMark);
}

double PreviewPanel::HistogramMid() const {
    return MarkOf(m_histogram, &HistogramData::MidMark);
}

double PreviewPanel::HistogramWhite() const {
    return MarkOf(m_histogram, &HistogramData::WhiteMark);
}

double PreviewPanel::HistogramSky() const {
    return MarkOf(m_histogram, &HistogramData::SkyMark);
}

bool PreviewPanel::HistogramHasFile() const {
    return m_histogram && !m_histogram->IsPicture;
}

// Without any histogram the label is "After the stretch" as well.
QString PreviewPanel::HistogramStretchedLabel() const {
    return m_histogram && m_histogram->IsPicture ? "The picture" : "After the stretch";
}

// Size and stride are both taken from the converted copy, so the caller may pass a picture of
// another format. A null picture gives no histogram.
std::optional<HistogramData> PreviewPanel::PictureHistogram(const QImage& picture) {
    if (picture.isNull()) {
        return std::nullopt;
    }
    // Blue, green, red, alpha bytes: the 32-bit ARGB words as a little-endian machine stores them.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    const QImage bytes = picture.convertToFormat(QImage::Format_ARGB32);
    return HistogramData::OfPicture(std::span(bytes.constBits(), static_cast<std::size_t>(bytes.sizeInBytes())),
                                    bytes.width(), bytes.height(), static_cast<int>(bytes.bytesPerLine()));
}

// Asks ShownStackPicture anew, so the stack on screen must be up to date before this is called.
void PreviewPanel::FollowShownStack() {
    UpdateHistogramForPicture();
    emit PreviewChanged();
}

// Puts the stack's or the kept frame's histogram into m_histogram and leaves the signal to the
// caller. Only a count that ends later emits by itself.
void PreviewPanel::UpdateHistogramForPicture() {
    if (const QImage stack = m_needs.ShownStackPicture ? m_needs.ShownStackPicture() : QImage(); !stack.isNull()) {
        // The exchange stores the new key in the same step, so repeated calls for one picture
        // start a single count.
        if (std::exchange(m_stackHistogramKey, stack.cacheKey()) != stack.cacheKey()) {
            m_stackHistogramCount.Submit([stack](std::stop_token) { return PictureHistogram(stack); },
                                         [this](Outcome<std::optional<HistogramData>> counted) {
                                             if (!counted.HasValue()) {
                                                 return;
                                             }
                                             m_stackHistogram = std::move(counted.Value());
                                             m_histogram = m_stackHistogram;
                                             emit HistogramChanged();
                                         });
        }
        // Until the new count arrives this is the one made before, or none for the first stack.
        m_histogram = m_stackHistogram;
        return;
    }
    // The count of a picture no longer shown is dropped; showing it again counts it again.
    m_stackHistogramCount.Cancel();
    // Zero is the key of a null image, so the next stack picture differs from it and is counted.
    m_stackHistogramKey = 0;
    // Only a histogram marked as a picture's can be left over from the stack; a frame file's own
    // stays. If the kept rendering is an ordinary picture, this just puts its own histogram back.
    if (m_histogram && m_histogram->IsPicture) {
        m_histogram = m_kept ? m_kept->Histogram : std::nullopt;
    }
}

QString PreviewPanel::HistogramRangeText() const {
    if (!m_histogram) {
        return {};
    }
    const QLocale locale;
    return locale.toString(std::round(m_histogram->Low), 'f', 0) + " – " +
           locale.toString(std::round(m_histogram->High), 'f', 0);
}

// On a cache hit the callback runs before this returns, otherwise once the drawing is done, so
// callers must be ready for both. A null picture tells them that there is nothing to show.
void PreviewPanel::GetPlaybackFrame(FrameRow* row, std::function<void(QImage)> then) {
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
    const NightVision& night = m_needs.Night;
    // Started on the runner and not through m_previewRender, so that a newer still picture does
    // not take its place; the drawing is worth remembering even if the viewer has moved on.
    m_runner.Start<QImage>(
        [result, options, &night](std::stop_token) { return RenderFrameForScreen(*result, options, night); },
        [this, path, then = std::move(then)](Outcome<QImage> picture) {
            then(picture.HasValue() ? m_playCache.Remember(path, picture.Value()) : QImage());
        });
}

// Fetches the frames that follow row, wrapping at the end of the shown list and leaving out row
// itself. With five rows, row at index 3 and a count of 3 it takes 4, 0 and 1; a count of 10 is
// cut to 4, a negative one to none. A row that is not shown ends the earlier prefetch and starts
// nothing.
void PreviewPanel::PrefetchAround(FrameRow* row, int count) {
    StopPlaybackWork();
    const auto& shown = m_needs.Rows.Shown();
    const auto at = std::find(shown.begin(), shown.end(), row);
    if (row == nullptr || at == shown.end() || shown.empty()) {
        return;
    }
    m_prefetch = std::make_shared<std::stop_source>();
    const std::size_t start = static_cast<std::size_t>(at - shown.begin());
    const std::size_t targets = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), shown.size() - 1);
    // Holds paths and not row pointers, because the list can change between two fetches. Each path
    // is looked up again at its turn, and a frame that is gone ends the chain.
    auto queue = std::make_shared<std::vector<std::string>>();
    for (std::size_t i = 1; i <= targets; ++i) {
        queue->push_back(shown[(start + i) % shown.size()]->Result().Path);
    }
    // One frame at a time, each fetched after the last one came back, until stopped. The step holds itself only
    // weakly: the fetch in flight keeps it, so the chain is freed once it ends or its last fetch is dropped.
    auto next = std::make_shared<std::function<void(std::size_t)>>();
    *next = [this, queue, stop = m_prefetch, self = std::weak_ptr(next)](std::size_t index) {
        FrameRow* target =
            index < queue->size() ? m_needs.Rows.RowOf(QString::fromStdString((*queue)[index])) : nullptr;
        // The end of the queue arrives here as a null target too.
        if (stop->stop_requested() || target == nullptr) {
            --m_prefetching;
            return;
        }
        GetPlaybackFrame(target, [step = self.lock(), index](const QImage&) { (*step)(index + 1); });
    };
    // Raised before the first step: with nothing to fetch, or everything cached, the chain ends
    // within this call and lowers the count again.
    ++m_prefetching;
    (*next)(0);
}

// The prefetch is stopped first, so that its chain does not go on filling the cache just emptied.
void PreviewPanel::ClearPlayback() {
    StopPlaybackWork();
    m_playCache.Clear();
}

// Holds back only the next step: a fetch already started still finishes and is remembered. The
// chain has its own hold on the stop source, so the reset does not take it away.
void PreviewPanel::StopPlaybackWork() {
    if (m_prefetch) {
        m_prefetch->request_stop();
        m_prefetch.reset();
    }
}

} // namespace halvorn::app
