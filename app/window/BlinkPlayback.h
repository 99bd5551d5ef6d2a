#pragma once

#include <QMatrix4x4>
#include <QObject>

#include <memory>
#include <optional>
#include <string>

namespace halvorn::app {

class FramesPanel;
class PreviewPanel;
class TimerFactory;
class UiTimer;

// Blinking and playback in the frame viewer, on two UI timers. Blinking flips the picture between the shown frame
// and the pinned reference every 450 ms (the reference drawn through its star alignment while that is on and
// found). Playback shows the listed frames one after the other at the chosen interval, the next six fetched ahead;
// a tick that comes while a frame is still loading is skipped, so a slow frame stretches the movie instead of
// queueing ticks, and a stop during a load keeps the selection. The two exclude each other; leaving the frame view
// stops both. UI thread only.
class BlinkPlayback final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool IsBlinking READ IsBlinking NOTIFY BlinkingChanged)
    Q_PROPERTY(bool IsPlaying READ IsPlaying NOTIFY PlayingChanged)
    // The first transform of the viewer's picture: the reference's alignment while the blink shows it aligned.
    Q_PROPERTY(QMatrix4x4 HeroAlign READ HeroAlign NOTIFY HeroAlignChanged)

public:
    static constexpr int BlinkIntervalMs = 450;
    static constexpr int PrefetchCount = 6;
    // The speed box's rows: "Slow", "Normal", "Fast"; any other row plays at "Normal".
    static double IntervalOfSpeed(int index);

    BlinkPlayback(PreviewPanel& preview, FramesPanel& frames, TimerFactory& timers, QObject* parent = nullptr);
    ~BlinkPlayback() override;

    bool IsBlinking() const { return m_blinkTimer != nullptr; }
    bool IsPlaying() const { return m_playbackTimer != nullptr; }
    QMatrix4x4 HeroAlign() const { return m_heroAlign; }

    // Starts blinking; false (the toggle springs back) without a reference.
    Q_INVOKABLE bool StartBlink();
    Q_INVOKABLE void StopBlink();
    // "✕": the reference let go and the blink stopped.
    Q_INVOKABLE void ClearReference();
    // "Blink vs best": playback and blink stopped, the session's best frame pinned, then blinked once it is drawn.
    Q_INVOKABLE void CompareWithBest();
    // Starts playback (never a second timer); false (the toggle springs back) for fewer than two frames.
    Q_INVOKABLE bool StartPlayback();
    Q_INVOKABLE void StopPlayback();
    // Space in the frame view: playback started when none runs, else stopped.
    Q_INVOKABLE void TogglePlayback();
    // The speed box's row chosen: the interval set, and a running playback retimed at once.
    Q_INVOKABLE void SetSpeed(int index);

signals:
    void BlinkingChanged();
    void PlayingChanged();
    void HeroAlignChanged();

private:
    void BlinkStep();
    void PlaybackStep();
    void SetHeroAlign(const QMatrix4x4& matrix);
    // The alignment follows the shown frame and the Align switch while blinking.
    void Realign();

    PreviewPanel& m_preview;
    FramesPanel& m_frames;
    TimerFactory& m_timers;
    std::unique_ptr<UiTimer> m_blinkTimer;
    std::unique_ptr<UiTimer> m_playbackTimer;
    bool m_blinkShowsReference = false;
    bool m_stepBusy = false;
    std::optional<std::string> m_awaitedBest; // the best frame being pinned, blinked once it is drawn
    QMatrix4x4 m_heroAlign;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // a late playback frame finds the piece gone
};

} // namespace halvorn::app
