#pragma once

#include "common/NumberCulture.h"
#include "display/HistogramData.h"
#include "measure/FrameResult.h"
#include "measure/FwhmMap.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/CommandCache.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/IDefaultValues.h"
#include "viewmodels/common/LatestWins.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/PlayCache.h"
#include "viewmodels/common/RegionTile.h"
#include "viewmodels/common/StarCache.h"
#include "viewmodels/common/StatusReport.h"
#include "viewmodels/common/StretchSetting.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QTransform>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <tuple>
#include <vector>

namespace halvorn::app {

class NightVision;
class ScreeningPanel;

// The viewer: the selected frame read and drawn in the background (the newest request wins: one render in flight,
// one waiting, results of older requests dropped), its captions and histogram, the stars across the field, the
// stretch controls (a redraw of the kept picture 40 ms after the last change, without reading the file again), the
// reference frame it is blinked against and its alignment, and the playback pictures fetched ahead.
class PreviewPanel final : public QObject, public IDefaultValues {
    Q_OBJECT
    Q_PROPERTY(QImage Preview READ Preview NOTIFY PreviewChanged)
    Q_PROPERTY(QImage HeroDisplay READ HeroDisplay NOTIFY PreviewChanged)
    Q_PROPERTY(QString PreviewCaption READ PreviewCaption NOTIFY PreviewChanged)
    Q_PROPERTY(QString HistogramCaption READ HistogramCaption NOTIFY HistogramChanged)
    Q_PROPERTY(QImage StarProfile READ StarProfile NOTIFY PreviewChanged)
    Q_PROPERTY(QString StarProfileCaption READ StarProfileCaption NOTIFY PreviewChanged)
    Q_PROPERTY(bool HasStarProfile READ HasStarProfile NOTIFY PreviewChanged)
    Q_PROPERTY(bool HasFieldMap READ HasFieldMap NOTIFY PreviewChanged)
    Q_PROPERTY(QString HistogramRangeText READ HistogramRangeText NOTIFY HistogramChanged)
    Q_PROPERTY(double HistogramBlack READ HistogramBlack NOTIFY HistogramChanged)
    Q_PROPERTY(double HistogramMid READ HistogramMid NOTIFY HistogramChanged)
    Q_PROPERTY(double HistogramWhite READ HistogramWhite NOTIFY HistogramChanged)
    Q_PROPERTY(double HistogramSky READ HistogramSky NOTIFY HistogramChanged)
    Q_PROPERTY(bool HistogramHasFile READ HistogramHasFile NOTIFY HistogramChanged)
    Q_PROPERTY(QString HistogramStretchedLabel READ HistogramStretchedLabel NOTIFY HistogramChanged)
    // The histograms' bins for the display panel's plots: the file's values, the stretched picture's grey levels,
    // and a colour picture's red, green and blue (empty for a grey one).
    Q_PROPERTY(QVariantList HistogramRaw READ HistogramRaw NOTIFY HistogramChanged)
    Q_PROPERTY(QVariantList HistogramStretched READ HistogramStretched NOTIFY HistogramChanged)
    Q_PROPERTY(QVariantList HistogramChannels READ HistogramChannels NOTIFY HistogramChanged)
    // The floating display panel (histogram and stretch) over the frame view; open at start, not stored.
    Q_PROPERTY(bool DisplayPanelOpen READ DisplayPanelOpen WRITE SetDisplayPanelOpen NOTIFY DisplayPanelOpenChanged)
    Q_PROPERTY(halvorn::app::Command* ToggleDisplayPanelCommand READ ToggleDisplayPanelCommand CONSTANT)
    // The stretch back to automatic (only while it is not), the shown frame pinned as the reference (while a frame
    // is shown) and the reference let go (while there is one).
    Q_PROPERTY(halvorn::app::Command* ResetStretchCommand READ ResetStretchCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* SetReferenceCommand READ SetReferenceCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ClearReferenceCommand READ ClearReferenceCommand CONSTANT)
    Q_PROPERTY(bool HasReference READ HasReference NOTIFY ReferenceChanged)
    Q_PROPERTY(bool HasBlinkAlignText READ HasBlinkAlignText NOTIFY ReferenceChanged)
    // Blinking: whether the reference is lined up on the shown frame's stars, and whether it is on screen now.
    Q_PROPERTY(bool BlinkAligned READ BlinkAligned WRITE SetBlinkAligned NOTIFY BlinkChanged)
    Q_PROPERTY(bool IsShowingReference READ IsShowingReference NOTIFY PreviewChanged)
    // The time between two frames of playback: 900, 450 (at start) or 180 milliseconds.
    Q_PROPERTY(double PlaybackInterval READ PlaybackInterval WRITE SetPlaybackInterval NOTIFY BlinkChanged)
    // Playback is offered for a list of more than one frame.
    Q_PROPERTY(bool ShowPlayback READ ShowPlayback NOTIFY PlaybackOfferChanged)
    Q_PROPERTY(QVariantList RegionTiles READ RegionTileValues NOTIFY PreviewChanged)
    Q_PROPERTY(QVariantMap FieldMap READ FieldMapValues NOTIFY PreviewChanged)
    Q_PROPERTY(QString OpticsCaption READ OpticsCaption NOTIFY PreviewChanged)
    Q_PROPERTY(bool HasOptics READ HasOptics NOTIFY PreviewChanged)
    Q_PROPERTY(double StretchStrength READ StretchStrength WRITE SetStretchStrength NOTIFY StretchChanged)
    Q_PROPERTY(double StretchBlack READ StretchBlack WRITE SetStretchBlack NOTIFY StretchChanged)
    Q_PROPERTY(double StretchWhite READ StretchWhite WRITE SetStretchWhite NOTIFY StretchChanged)
    Q_PROPERTY(bool StretchIsAuto READ StretchIsAuto NOTIFY StretchChanged)
    Q_PROPERTY(QString StretchStrengthText READ StretchStrengthText NOTIFY StretchChanged)
    Q_PROPERTY(QString StretchBlackText READ StretchBlackText NOTIFY StretchChanged)
    Q_PROPERTY(QString StretchWhiteText READ StretchWhiteText NOTIFY StretchChanged)
    Q_PROPERTY(bool StretchAvailable READ StretchAvailable NOTIFY StretchChanged)
    Q_PROPERTY(QString StretchNote READ StretchNote NOTIFY StretchChanged)
    Q_PROPERTY(bool ShowWhiskers READ ShowWhiskers WRITE SetShowWhiskers NOTIFY DisplaySwitchesChanged)
    Q_PROPERTY(bool ShowProfileStars READ ShowProfileStars WRITE SetShowProfileStars NOTIFY DisplaySwitchesChanged)
    Q_PROPERTY(bool FullResolution READ FullResolution WRITE SetFullResolution NOTIFY DisplaySwitchesChanged)
    // The frame on screen was drawn at its full size: "1:1" can show it pixel for pixel.
    Q_PROPERTY(bool ShowsFullSize READ ShowsFullSize NOTIFY PreviewChanged)
    Q_PROPERTY(QImage ReferencePreview READ ReferencePreview NOTIFY ReferenceChanged)
    Q_PROPERTY(QString ReferencePath READ ReferencePathText NOTIFY ReferenceChanged)
    Q_PROPERTY(QString ReferenceLabel READ ReferenceLabel NOTIFY ReferenceChanged)
    Q_PROPERTY(QString BlinkAlignText READ BlinkAlignText NOTIFY ReferenceChanged)
    Q_PROPERTY(bool CanCompareWithBest READ CanCompareWithBest NOTIFY SelectionChanged)
    Q_PROPERTY(bool IsPlaying READ IsPlaying WRITE SetIsPlaying NOTIFY IsPlayingChanged)

public:
    // What the viewer reads of the frame list: the selected row (the shared state's), every row in path order, the
    // shown rows in their order, and the row of a path (none when it is not listed).
    struct Frames {
        const PanelState& State;
        std::function<const std::vector<FrameRow*>&()> All;
        std::function<const std::vector<FrameRow*>&()> Shown;
        std::function<FrameRow*(const QString&)> RowOf;
    };
    // Gives freed memory back after a delay when the condition still holds then.
    using MemoryTrimmer = std::function<void(std::function<bool()>, std::chrono::milliseconds)>;
    // What the viewer is built with besides the runner: the screen's night vision, the screening whose trail
    // threshold the stars are marked with, the number culture of the captions, the status line, the frame list,
    // the memory trim, whether a scan runs (the trim waits until none does) and whether a stack is on screen.
    struct Needs {
        const NightVision& Night;
        const ScreeningPanel& Screening;
        const NumberCulture& Culture;
        StatusReport Status;
        Frames Rows;
        MemoryTrimmer TrimMemory;
        std::shared_ptr<const std::atomic<bool>> Scanning;
        // The stack or colour picture on screen; a null picture while a frame is shown.
        std::function<QImage()> ShownStackPicture;
    };

    PreviewPanel(AsyncRunner& runner, Needs needs, QObject* parent = nullptr);

    // Shows the frame (none: an empty viewer); a later call overtakes it.
    void ShowPreview(FrameRow* row);
    // Shows the selected frame again 250 ms after the last call (a threshold change redraws its marks once).
    void SchedulePreviewRefresh();
    // A stack or colour picture came on screen or went: the histogram shows the picture on screen.
    void FollowShownStack();
    const QImage& Preview() const { return m_preview; }
    const QImage& HeroDisplay() const { return m_heroDisplay; }
    const QString& PreviewCaption() const { return m_previewCaption; }
    // The averaged star of the shown frame (its brightest measured stars, enlarged) and what its shape says.
    const QImage& StarProfile() const { return m_starProfile; }
    const QString& StarProfileCaption() const { return m_starProfileCaption; }
    bool HasStarProfile() const { return !m_starProfile.isNull(); }
    bool HasFieldMap() const { return m_fieldMap.has_value(); }
    // "Mean of 25 stars - round." and the frame's smear note; n = the stars stacked into the profile.
    static QString DescribeElongation(const FrameResult& result, int stars, const NumberCulture& culture);
    const std::optional<HistogramData>& Histogram() const { return m_histogram; }
    QString HistogramCaption() const;
    QString HistogramRangeText() const;
    // The histogram's marks as fractions of its linear axis (NaN without a histogram or a mark).
    double HistogramBlack() const;
    double HistogramMid() const;
    double HistogramWhite() const;
    double HistogramSky() const;
    // The histogram was made from the file's data, not from the picture on screen.
    bool HistogramHasFile() const;
    QString HistogramStretchedLabel() const;
    QVariantList HistogramRaw() const;
    QVariantList HistogramStretched() const;
    QVariantList HistogramChannels() const;
    bool DisplayPanelOpen() const { return m_displayPanelOpen; }
    void SetDisplayPanelOpen(bool open);
    Command* ToggleDisplayPanelCommand();
    Command* ResetStretchCommand();
    Command* SetReferenceCommand();
    Command* ClearReferenceCommand();
    bool HasReference() const { return m_referencePath.has_value(); }
    // The stretch sliders' values on a double click: the automatic stretch.
    std::optional<double> DefaultOf(const QString& name) const override;
    bool HasBlinkAlignText() const { return !m_blinkAlignText.isEmpty(); }
    bool BlinkAligned() const { return m_blinkAligned; }
    void SetBlinkAligned(bool on);
    bool IsShowingReference() const { return m_showingReference; }
    // The reference on screen in place of the shown frame, or the shown frame again; no reference shows nothing.
    void ShowReference(bool on);
    double PlaybackInterval() const { return m_playbackInterval; }
    void SetPlaybackInterval(double milliseconds);
    bool ShowPlayback() const { return m_needs.Rows.All().size() > 1; }
    // The list changed: whether playback is offered follows.
    void ListChanged() { emit PlaybackOfferChanged(); }
    // The histogram of a picture on screen by its display bytes; none for a picture without pixels.
    static std::optional<HistogramData> PictureHistogram(const QImage& picture);
    // A stack on screen shows the histogram of its picture, counted on a worker (the last one counted shows until
    // then; a newer picture overtakes it); a frame its own histogram again.
    void UpdateHistogramForPicture();
    // The star size and shape across the shown frame: nine region tiles (none when too few regions hold stars),
    // the star-size map with its diagnosis, and the caption under them.
    const std::vector<RegionTile>& RegionTiles() const { return m_regionTiles; }
    QVariantList RegionTileValues() const;
    const std::optional<FwhmMap>& FieldMap() const { return m_fieldMap; }
    QVariantMap FieldMapValues() const;
    const QString& OpticsCaption() const { return m_opticsCaption; }
    bool HasOptics() const;

    double StretchStrength() const { return m_stretch.Strength; }
    void SetStretchStrength(double value);
    double StretchBlack() const { return m_stretch.Black; }
    void SetStretchBlack(double value);
    double StretchWhite() const { return m_stretchWhite; }
    void SetStretchWhite(double slider);
    // The white slider "auto" again, or a white point fraction (0.001 to 1).
    Q_INVOKABLE void ResetStretch();
    StretchSetting CurrentStretch() const;
    bool StretchIsAuto() const;
    QString StretchStrengthText() const;
    QString StretchBlackText() const;
    QString StretchWhiteText() const;
    bool StretchAvailable() const;
    // Why the stretch controls do not act on what is shown; empty when they do.
    QString StretchNote() const;
    bool ShowWhiskers() const { return m_showWhiskers; }
    void SetShowWhiskers(bool on);
    bool ShowProfileStars() const { return m_showProfileStars; }
    void SetShowProfileStars(bool on);
    // The window plays the listed frames as a series; the viewer then shows playback pictures.
    bool IsPlaying() const { return m_isPlaying; }
    void SetIsPlaying(bool playing);
    bool FullResolution() const { return m_fullResolution; }
    bool ShowsFullSize() const { return m_fullResolution && m_shownAtFullSize; }
    void SetFullResolution(bool on);
    RenderOptions HeroOptions(int width) const;
    // "False|False|0.150|False|0.100/-2.80/1.0000": two pictures with equal signatures look alike.
    QString RenderSignature() const;
    // What the preview did, for the driver and the tests: renders asked for, rendered, and shown.
    struct PreviewCounters {
        int Requested = 0;
        int Rendered = 0;
        int Applied = 0;
        int Restretched = 0;
    };
    const PreviewCounters& PreviewCounts() const { return m_previewCounts; }
    // A drawing runs, or one waits for its moment (a restretch or a refresh after a threshold change).
    bool IsRenderingPreview() const {
        return m_previewRender.IsBusy() || m_restretchRender.IsBusy() ||
               (m_restretchTimer && m_restretchTimer->IsActive()) ||
               (m_previewRefreshTimer && m_previewRefreshTimer->IsActive());
    }

    // The reference frame: pinned from the shown picture, or the session's best frame, drawn with the same look.
    Q_INVOKABLE void SetReference();
    Q_INVOKABLE void ClearReference();
    Q_INVOKABLE void PinBest();
    FrameRow* BestInSession(const FrameRow* row) const;
    bool CanCompareWithBest() const;
    const QImage& ReferencePreview() const { return m_referencePreview; }
    const std::optional<std::string>& ReferencePath() const { return m_referencePath; }
    QString ReferencePathText() const { return QString::fromStdString(m_referencePath.value_or("")); }
    const QString& ReferenceLabel() const { return m_referenceLabel; }
    // Lays the reference's stars onto the shown frame's for blinking; the result text in BlinkAlignText.
    Q_INVOKABLE void AlignReference();
    const QString& BlinkAlignText() const { return m_blinkAlignText; }
    const std::optional<QTransform>& ReferenceAlign() const { return m_referenceAlign; }
    bool IsWorkingOnReference() const { return m_referenceRender.IsBusy() || m_alignRun.IsBusy(); }
    // The stars of a frame that was not measured, found in its pixels, with the frame's size.
    static std::tuple<std::vector<Star>, int, int> DetectStars(const std::string& path);
    // Frames whose stars are kept for blinking, the least recently used going first.
    static constexpr std::size_t StarCacheEntries = 300;
    const StarCache& Stars() const { return *m_starCache; }

    // Playback: display pictures at 1400 pixels of the shown rows, kept in a small cache filled ahead.
    void GetPlaybackFrame(FrameRow* row, std::function<void(QImage)> then);
    void PrefetchAround(FrameRow* row, int count);
    void StopPlaybackWork();
    const PlayCache& PlayPictures() const { return m_playCache; }
    bool IsPrefetching() const { return m_prefetching > 0; }
    // Forgets the playback picture of a frame that left the list, or all of them (the list was cleared).
    void ForgetPlayback(const std::string& path) { m_playCache.Remove(path); }
    void ClearPlayback();
    // Session key to its reference frame: the pinned frame where the session holds it, else its good measured frame
    // (any frame without an error when none is good) with the most stars, then the lowest sky, then the first.
    static std::map<std::string, std::string> StretchReferencesOf(std::span<FrameRow* const> rows,
                                                                  const std::optional<std::string>& pinned);

signals:
    void PreviewChanged();
    // The histogram changed (every PreviewChanged says so too; a stack's histogram also comes on its own).
    void HistogramChanged();
    void StretchChanged();
    void DisplaySwitchesChanged();
    void ReferenceChanged();
    void IsPlayingChanged();
    void DisplayPanelOpenChanged();
    void BlinkChanged();
    void PlaybackOfferChanged();
    // The selected frame changed (whether it can be compared with its session's best).
    void SelectionChanged();
    // The frame pinned as the reference changed: the sessions' thumbnails take their stretch from it.
    void PinnedChanged();

private:
    static constexpr int DisplayWidth = 2400;
    static QString Invariant(double value, const char* pattern);
    struct Rendered; // a drawn frame with what is kept of it
    struct Alignment;
    // Reads and draws the frame for the viewer, on a background thread.
    static std::shared_ptr<Rendered> Render(const std::shared_ptr<const FrameResult>& result,
                                            const RenderOptions& options, const NightVision& night,
                                            std::stop_token stop);
    void ShowPlaying(FrameRow* row, int generation);
    void ShowRendered(const FrameResult& result, const RenderOptions& options, double percentLimit,
                      const std::shared_ptr<Rendered>& rendered);
    static QString CaptionOf(const FrameResult& result, const Rendered& rendered, const RenderOptions& options,
                             double percentLimit);
    void ClearPreview(const QString& caption);
    void ClearOptics(const QString& caption);
    void Restretch();
    void RefreshReference();
    void RenderReference(FrameRow* row, const QString& label);
    void SetBlinkAlign(const QString& text, std::optional<QTransform> matrix);
    FrameRow* Selected() const { return m_needs.Rows.State.SelectedRow(); }

    AsyncRunner& m_runner;
    Needs m_needs;
    CommandCache m_commands{*this};
    bool m_displayPanelOpen = false; // opened on demand, never over the picture at start
    bool m_blinkAligned = true;
    bool m_showingReference = false;
    double m_playbackInterval = 450;
    LatestWins<std::shared_ptr<Rendered>> m_previewRender{m_runner};
    LatestWins<std::shared_ptr<Rendered>> m_restretchRender{m_runner};
    LatestWins<QImage> m_referenceRender{m_runner};
    LatestWins<std::shared_ptr<Alignment>> m_alignRun{m_runner};
    std::unique_ptr<UiTimer> m_restretchTimer;
    std::unique_ptr<UiTimer> m_previewRefreshTimer;
    QImage m_preview;
    QImage m_heroDisplay;
    QString m_previewCaption;
    QImage m_starProfile;
    QString m_starProfileCaption;
    std::optional<HistogramData> m_histogram;
    // The histogram of the stack on screen, kept for its picture's cache key: it is counted once per picture, on a
    // worker; the key asked for last, while its count runs or after it came.
    std::optional<HistogramData> m_stackHistogram;
    qint64 m_stackHistogramKey = 0;
    LatestWins<std::optional<HistogramData>> m_stackHistogramCount{m_runner};
    std::vector<RegionTile> m_regionTiles;
    std::optional<FwhmMap> m_fieldMap;
    QString m_opticsCaption;
    std::shared_ptr<const Rendered> m_kept; // the frame last shown, for redrawing it with another stretch
    StretchSetting m_stretch{};
    double m_stretchWhite = 1;
    bool m_resettingStretch = false;
    bool m_showWhiskers = false;
    bool m_showProfileStars = false;
    bool m_fullResolution = false;
    bool m_shownAtFullSize = false; // the frame on screen was drawn without a width limit
    bool m_isPlaying = false;
    int m_previewGeneration = 0; // raised by every ShowPreview: an older playback picture is not shown
    PreviewCounters m_previewCounts;
    QImage m_referencePreview;
    std::optional<std::string> m_referencePath;
    std::optional<std::string> m_pinning; // the best frame being drawn to become the reference
    QString m_referenceSignature;
    QString m_referenceLabel;
    QString m_blinkAlignText;
    std::optional<QTransform> m_referenceAlign;
    PlayCache m_playCache;
    std::shared_ptr<std::stop_source> m_prefetch;
    int m_prefetching = 0;
    std::shared_ptr<StarCache> m_starCache = std::make_shared<StarCache>(StarCacheEntries);
};

} // namespace halvorn::app
