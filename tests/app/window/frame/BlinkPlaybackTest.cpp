/*
 * Drives BlinkPlayback over the frames of the real window while the test itself decides when time
 * passes. BlinkPlayback asks FakeTimers for a timer, the fake records each interval and callback,
 * and the fixture's Tick() fires that callback by hand. The effects are then read from the preview
 * and frames panels. Selecting a frame renders in the background, so the tests wait for a
 * condition wherever a selection has to settle.
 */
#include "window/BlinkPlayback.h"

#include "../WindowFixture.h"
#include "viewmodels/common/ViewModelServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace halvorn::app {
namespace {

// Timers that tick only when the test says so; every timer made is kept in view, with each interval it was started at.
class FakeTimers final : public TimerFactory {
public:
    // What the factory and one timer share. It outlives the timer, so a test can still read the
    // intervals after BlinkPlayback has dropped its timer.
    struct State {
        std::vector<std::chrono::milliseconds> Starts;
        std::function<void()> Tick;
        bool Active = false;
        bool Alive = true;
    };

    // The caller owns the timer, while the factory keeps only the state. Nothing is ever removed
    // from m_made, so Made() also counts timers that have since been destroyed.
    std::unique_ptr<UiTimer> Make() override {
        m_made.push_back(std::make_shared<State>());
        return std::make_unique<Timer>(m_made.back());
    }

    // The timers that exist and run.
    std::vector<std::shared_ptr<State>> Running() const {
        std::vector<std::shared_ptr<State>> running;
        for (const auto& timer : m_made) {
            // Both flags are needed: destroying a timer clears Alive but leaves Active as it was,
            // so a timer dropped without Stop() would otherwise still count as running.
            if (timer->Alive && timer->Active) {
                running.push_back(timer);
            }
        }
        return running;
    }
    int Made() const { return static_cast<int>(m_made.size()); }

private:
    class Timer final : public UiTimer {
    public:
        explicit Timer(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        ~Timer() override { m_state->Alive = false; }
        // Starting again adds an interval and replaces the callback, so Starts.back() is the
        // current pace. The unnamed flag is ignored: a tick never disarms the fake, only Stop() or
        // destruction does.
        void Start(std::chrono::milliseconds interval, bool, std::function<void()> tick) override {
            m_state->Starts.push_back(interval);
            m_state->Tick = std::move(tick);
            m_state->Active = true;
        }
        void Stop() override { m_state->Active = false; }
        bool IsActive() const override { return m_state->Active; }

    private:
        std::shared_ptr<State> m_state;
    };
    std::vector<std::shared_ptr<State>> m_made;
};

// Blinking and playback over the real window's frames, on timers of the test's own.
class BlinkPlaybackTest : public testing::WindowFixture {
protected:
    void SetUp() override {
        ScanFrames();
        Select(0);
    }
    PreviewPanel& Preview() const { return *ViewModel().Preview(); }
    FramesPanel& Frames() const { return *ViewModel().Frames(); }
    void Select(int index) {
        Frames().SetSelectedRow(Frames().ShownRows().Items().at(static_cast<std::size_t>(index)));
        // Image cache keys are compared later, so the render has to be finished and an image
        // present before a test goes on.
        ASSERT_TRUE(WaitFor([this] { return !Preview().IsRenderingPreview() && !Preview().Preview().isNull(); }));
    }
    // Fires the one running timer and waits for what its tick started.
    void Tick() {
        const auto running = m_timers.Running();
        // A fatal assertion leaves only this helper, not the test that called it.
        ASSERT_EQ(running.size(), 1u);
        running.front()->Tick();
    }
    // Declared before m_playback, which holds on to the factory: it is built first and destroyed
    // last.
    FakeTimers m_timers;
    BlinkPlayback m_playback{*ViewModel().Preview(), *ViewModel().Frames(), m_timers};
};

TEST_F(BlinkPlaybackTest, TheFirstTickShowsTheReferenceAndTheNextTheFrame) {
    Preview().SetReferenceCommand()->Run();
    const qint64 reference = Preview().ReferencePreview().cacheKey();
    // Moves off row 0, which became the reference, so that the two images differ and the cache
    // keys can tell them apart.
    Select(2);
    ASSERT_TRUE(m_playback.StartBlink());
    ASSERT_EQ(m_timers.Running().size(), 1u);
    EXPECT_EQ(m_timers.Running().front()->Starts.back(), std::chrono::milliseconds(450));
    EXPECT_FALSE(Preview().IsShowingReference()) << "nothing flips before the first tick";
    Tick();
    EXPECT_TRUE(Preview().IsShowingReference());
    EXPECT_EQ(Preview().HeroDisplay().cacheKey(), reference);
    Tick();
    EXPECT_FALSE(Preview().IsShowingReference());
    EXPECT_EQ(Preview().HeroDisplay().cacheKey(), Preview().Preview().cacheKey());
    // Puts the reference back on screen, so that clearing it in mid-blink has something to undo.
    Tick();
    m_playback.ClearReference();
    EXPECT_FALSE(m_playback.IsBlinking());
    EXPECT_TRUE(m_timers.Running().empty());
    EXPECT_FALSE(Preview().IsShowingReference()) << "the shown frame comes back";
    EXPECT_EQ(m_playback.HeroAlign(), QMatrix4x4());
}

TEST_F(BlinkPlaybackTest, BlinkWithoutAReferenceSpringsBack) {
    ASSERT_FALSE(Preview().HasReference());
    EXPECT_FALSE(m_playback.StartBlink());
    EXPECT_FALSE(m_playback.IsBlinking());
    EXPECT_EQ(m_timers.Made(), 0);
}

TEST_F(BlinkPlaybackTest, AfterTheLastRowComesTheFirst) {
    Frames().SetNameFilter("light_10"); // light_100 … light_109
    // With three rows, shown.at(1) differs from shown.back(), so the second step can't be mistaken
    // for the starting row.
    ASSERT_GE(Frames().ShownRows().Items().size(), 3u);
    const auto& shown = Frames().ShownRows().Items();
    Frames().SetSelectedRow(shown.back());
    ASSERT_TRUE(m_playback.StartPlayback());
    EXPECT_TRUE(Preview().IsPlaying());
    Tick();
    ASSERT_TRUE(WaitFor([&] { return Frames().SelectedRow() == shown.front(); }));
    Tick();
    ASSERT_TRUE(WaitFor([&] { return Frames().SelectedRow() == shown.at(1); }));
    m_playback.StopPlayback();
    EXPECT_FALSE(Preview().IsPlaying());
    EXPECT_TRUE(m_timers.Running().empty());
}

TEST_F(BlinkPlaybackTest, FastRetimesTheRunningTimer) {
    ASSERT_TRUE(m_playback.StartPlayback());
    // Keeping the state allows a check by identity: after SetSpeed(2) the same object must be
    // running, its starts ending in 450 and then 180.
    const auto timer = m_timers.Running().front();
    EXPECT_EQ(timer->Starts.back(), std::chrono::milliseconds(450));
    m_playback.SetSpeed(2);
    EXPECT_EQ(m_timers.Running().size(), 1u);
    EXPECT_EQ(m_timers.Running().front(), timer) << "the same timer, not a new playback";
    EXPECT_EQ(timer->Starts.back(), std::chrono::milliseconds(180));
    EXPECT_EQ(Preview().PlaybackInterval(), 180);
    m_playback.SetSpeed(7);
    EXPECT_EQ(Preview().PlaybackInterval(), 450) << "an unknown row plays at Normal";
}

TEST_F(BlinkPlaybackTest, PlayDuringSpaceStartedPlaybackMakesNoSecondTimer) {
    m_playback.TogglePlayback(); // Space
    ASSERT_TRUE(m_playback.IsPlaying());
    // The return value doesn't matter here; what counts is that one timer is still running
    // afterwards.
    m_playback.StartPlayback(); // "▶ Play"
    EXPECT_EQ(m_timers.Running().size(), 1u);
    m_playback.TogglePlayback();
    EXPECT_FALSE(m_playback.IsPlaying());
    EXPECT_TRUE(m_timers.Running().empty());
}

TEST_F(BlinkPlaybackTest, PlaybackOfOneFrameSpringsBack) {
    Frames().SetNameFilter("light_100");
    ASSERT_EQ(Frames().ShownRows().Items().size(), 1u);
    EXPECT_FALSE(m_playback.StartPlayback());
    EXPECT_FALSE(Preview().IsPlaying());
    EXPECT_EQ(m_timers.Made(), 0);
}

TEST_F(BlinkPlaybackTest, PlaybackStopsTheBlinkAndAViewChangeStopsBoth) {
    Preview().SetReferenceCommand()->Run();
    ASSERT_TRUE(m_playback.StartBlink());
    ASSERT_TRUE(m_playback.StartPlayback());
    EXPECT_FALSE(m_playback.IsBlinking()) << "the two exclude each other";
    Frames().SetView("grid");
    EXPECT_FALSE(m_playback.IsPlaying());
    EXPECT_FALSE(Preview().IsPlaying());
    // Back to the single view first, since the blink is started there before the table view ends
    // it.
    Frames().SetView("single");
    ASSERT_TRUE(m_playback.StartBlink());
    Frames().SetView("table");
    EXPECT_FALSE(m_playback.IsBlinking());
    EXPECT_TRUE(m_timers.Running().empty());
}

} // namespace
} // namespace halvorn::app
