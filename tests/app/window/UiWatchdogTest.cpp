#include "window/UiWatchdog.h"

#include <gtest/gtest.h>

#include <chrono>

namespace halvorn::app::testing {

// Holds the calling thread (the watchdog's UI thread) in its own loop until the watchdog has taken its stack a few
// times; long stretches of arithmetic between the looks keep the samples in this function. Not in an anonymous
// namespace, so that its name is the one the stall gives.
[[gnu::noinline]] void HoldTheUiThread(const UiWatchdog& watchdog, std::size_t samples) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    volatile double sink = 0;
    while (watchdog.SamplesTaken() < samples && std::chrono::steady_clock::now() < deadline) {
        for (int i = 0; i < 200'000; ++i) {
            sink = sink * 0.5 + i;
        }
    }
}

namespace {

bool WaitForStall(const UiWatchdog& watchdog) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (watchdog.Stalls().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !watchdog.Stalls().empty();
}

TEST(UiWatchdog, AStallNamesTheCodeThatHeldTheUiThreadAndEndsAtTheNextBeat) {
    constexpr std::size_t Samples = 4;
    UiWatchdog watchdog(10);
    watchdog.Beat();
    HoldTheUiThread(watchdog, Samples);
    ASSERT_GE(watchdog.SamplesTaken(), Samples);
    // The stall is kept once the beats come again.
    watchdog.Beat();
    ASSERT_TRUE(WaitForStall(watchdog));
    const auto stalls = watchdog.Stalls();
    ASSERT_EQ(stalls.size(), 1u);
    const UiWatchdog::Stall& stall = stalls[0];
    EXPECT_GT(stall.DurationMs, UiWatchdog::StallMs);
    EXPECT_GE(stall.Samples, static_cast<int>(Samples) - 1); // the last may come after the beat
    EXPECT_EQ(stall.Code, "halvorn::app::testing::HoldTheUiThread(halvorn::app::UiWatchdog const&, unsigned long)");
    ASSERT_FALSE(stall.Stack.empty());
    EXPECT_LE(stall.Stack.size(), UiWatchdog::StackDepth);
    EXPECT_EQ(stall.Top, stall.Stack.front());

    watchdog.Clear();
    EXPECT_TRUE(watchdog.Stalls().empty());
}

} // namespace
} // namespace halvorn::app::testing
