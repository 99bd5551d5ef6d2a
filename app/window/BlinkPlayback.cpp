/*
 * Runs two timed displays over the frame view: a blink that alternates the selected frame with the
 * pinned reference, and a playback that moves the selection through the shown rows. Each has its
 * own timer, and starting playback stops the blink. The preview panel supplies the pictures,
 * alignment and playback interval, and the frames panel the rows and selection. Its signals feed
 * back here, so leaving the single view ends both, and a new selection realigns a running blink.
 */
#include "window/BlinkPlayback.h"

#include "viewmodels/common/ViewModelServices.h"
#include "viewmodels/frames/FramesPanel.h"
#include "viewmodels/preview/PreviewPanel.h"

#include <algorithm>
#include <chrono>

namespace halvorn::app {
namespace {

constexpr double SpeedIntervals[] = {900, 450, 180};
constexpr double NormalInterval = 450;

std::chrono::milliseconds Milliseconds(double value) {
    return std::chrono::milliseconds(static_cast<long long>(value));
}

QMatrix4x4 MatrixOf(const QTransform& transform) {
    return QMatrix4x4(transform);
}

} // namespace

// Index 2 gives 180 ms; an index outside the table, such as -1 or 3, gives the normal 450.
double BlinkPlayback::IntervalOfSpeed(int index) {
    return index >= 0 && index < static_cast<int>(std::size(SpeedIntervals)) ? SpeedIntervals[index] : NormalInterval;
}

BlinkPlayback::BlinkPlayback(PreviewPanel& preview, FramesPanel& frames, TimerFactory& timers, QObject* parent)
    : QObject(parent), m_preview(preview), m_frames(frames), m_timers(timers) {
    // Leaving the frame view stops both.
    connect(&frames, &FramesPanel::ViewModeChanged, this, [this] {
        if (!m_frames.IsSingleView()) {
            StopBlink();
            StopPlayback();
        }
    });
    connect(&preview, &PreviewPanel::BlinkChanged, this, [this] {
        if (IsBlinking()) {
            Realign();
        }
    });
    // Playback changes the selection at every step, so no realignment is requested while it runs.
    connect(&frames, &FramesPanel::SelectedRowChanged, this, [this] {
        if (IsBlinking() && !IsPlaying()) {
            Realign();
        }
    });
    // Second half of CompareWithBest: the blink starts only once the reference is the awaited
    // frame, and the path is cleared so that later pins don't start it again.
    connect(&preview, &PreviewPanel::PinnedChanged, this, [this] {
        if (m_awaitedBest && m_preview.ReferencePath() == m_awaitedBest) {
            m_awaitedBest.reset();
            StartBlink();
        }
    });
}

BlinkPlayback::~BlinkPlayback() {
    *m_alive = false;
}

void BlinkPlayback::SetHeroAlign(const QMatrix4x4& matrix) {
    if (m_heroAlign != matrix) {
        m_heroAlign = matrix;
        emit HeroAlignChanged();
    }
}

void BlinkPlayback::Realign() {
    m_preview.AlignReference();
}

bool BlinkPlayback::StartBlink() {
    if (m_preview.ReferencePreview().isNull()) {
        emit BlinkingChanged(); // the toggle springs back
        return false;
    }
    // Starting again drops the old timer and begins from the selected frame, so the first tick
    // shows the reference.
    m_blinkTimer.reset();
    m_blinkShowsReference = false;
    Realign();
    m_blinkTimer = m_timers.Make();
    m_blinkTimer->Start(std::chrono::milliseconds(BlinkIntervalMs), true, [this] { BlinkStep(); });
    emit BlinkingChanged();
    return true;
}

void BlinkPlayback::BlinkStep() {
    m_blinkShowsReference = !m_blinkShowsReference;
    const auto& align = m_preview.ReferenceAlign();
    // The alignment applies only to the reference; the selected frame, or a reference without a
    // usable alignment, gets the identity matrix.
    SetHeroAlign(m_blinkShowsReference && m_preview.BlinkAligned() && align ? MatrixOf(*align) : QMatrix4x4());
    m_preview.ShowReference(m_blinkShowsReference);
}

void BlinkPlayback::StopBlink() {
    // Read before the timer is dropped, so that stopping an idle blink emits nothing.
    const bool was = IsBlinking();
    m_blinkTimer.reset();
    m_blinkShowsReference = false;
    SetHeroAlign(QMatrix4x4());
    if (m_preview.IsShowingReference()) {
        m_preview.ShowReference(false);
    }
    if (was) {
        emit BlinkingChanged();
    }
}

void BlinkPlayback::ClearReference() {
    // Forgotten first, so a pin still on its way cannot start a blink after the reference is
    // cleared.
    m_awaitedBest.reset();
    m_preview.ClearReferenceCommand()->Run();
    StopBlink();
}

void BlinkPlayback::CompareWithBest() {
    StopPlayback();
    StopBlink();
    FrameRow* best = m_preview.BestInSession(m_frames.SelectedRow());
    if (best == nullptr) {
        return; // no better frame: the blink stays off
    }
    // Stored before the pin is requested, so the PinnedChanged handler can recognise it however
    // soon it comes.
    m_awaitedBest = best->Result().Path;
    m_preview.PinBest();
}

bool BlinkPlayback::StartPlayback() {
    m_playbackTimer.reset();
    const auto& rows = m_frames.ShownRows().Items();
    // Playback needs a second row to move to.
    if (rows.size() < 2) {
        emit PlayingChanged(); // the toggle springs back
        return false;
    }
    StopBlink();
    m_preview.SetIsPlaying(true);
    m_preview.PrefetchAround(m_frames.SelectedRow(), PrefetchCount);
    m_playbackTimer = m_timers.Make();
    m_playbackTimer->Start(Milliseconds(m_preview.PlaybackInterval()), true, [this] { PlaybackStep(); });
    emit PlayingChanged();
    return true;
}

void BlinkPlayback::PlaybackStep() {
    // A tick that arrives while a frame is still loading is dropped, so slow loads delay playback
    // instead of piling up.
    if (m_stepBusy) {
        return;
    }
    const auto& rows = m_frames.ShownRows().Items();
    if (rows.empty()) {
        StopPlayback();
        return;
    }
    m_stepBusy = true;
    const auto at = std::find(rows.begin(), rows.end(), m_frames.SelectedRow());
    // With 5 rows and the last selected, index is 5 and 5 % 5 wraps to row 0; a selection missing
    // from the list also starts at row 0.
    const std::size_t index = at == rows.end() ? 0 : static_cast<std::size_t>(at - rows.begin()) + 1;
    FrameRow* next = rows[index % rows.size()];
    // The load can outlast this object, so the callback holds its own copy of the alive flag and
    // tests it before touching any member.
    m_preview.GetPlaybackFrame(next, [this, next, alive = m_alive](const QImage&) {
        if (!*alive) {
            return;
        }
        // Cleared even if playback has stopped meanwhile, or every later step would return early.
        m_stepBusy = false;
        // Read afresh, as the rows may have changed during the load; next is only compared until
        // it is found here.
        const auto& shown = m_frames.ShownRows().Items();
        // A stop during the load keeps the selection; a row that left the list meanwhile is not shown.
        if (IsPlaying() && m_preview.IsPlaying() && std::find(shown.begin(), shown.end(), next) != shown.end()) {
            m_frames.SetSelectedRow(next);
            m_preview.PrefetchAround(next, PrefetchCount);
        }
    });
}

void BlinkPlayback::StopPlayback() {
    const bool was = IsPlaying();
    m_playbackTimer.reset();
    if (m_preview.IsPlaying()) {
        m_preview.SetIsPlaying(false); // stops the prefetch and shows the selected frame again
    }
    if (was) {
        emit PlayingChanged();
    }
}

void BlinkPlayback::TogglePlayback() {
    if (IsPlaying()) {
        StopPlayback();
    } else {
        StartPlayback();
    }
}

void BlinkPlayback::SetSpeed(int index) {
    m_preview.SetPlaybackInterval(IntervalOfSpeed(index));
    // A running playback restarts its timer at the new interval; otherwise the next StartPlayback
    // picks it up from the preview.
    if (m_playbackTimer) {
        m_playbackTimer->Start(Milliseconds(m_preview.PlaybackInterval()), true, [this] { PlaybackStep(); });
    }
}

} // namespace halvorn::app
