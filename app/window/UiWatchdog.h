#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace halvorn::app {

class ProgramSymbols;

// Watches the UI thread from a thread of its own, so that each stall names its code. The UI thread calls Beat from
// a timer of TickMs; once a beat is more than StallMs late, the watchdog takes the UI thread's stack every SampleMs
// (a real-time signal whose handler only copies the return addresses into a fixed buffer) until the next beat,
// then keeps the stall: when it began, how long the beat was late, and the stack most of its samples share, named.
// One watchdog at a time (the handler's buffer is the process's); made and destroyed on the UI thread.
class UiWatchdog {
public:
    static constexpr double StallMs = 50;
    static constexpr int SampleMs = 20;
    // Stacks kept a stall, outermost frames cut beyond it (the event loop's frames say nothing).
    static constexpr std::size_t StackDepth = 40;
    // Stalls kept between two Clears; the later ones are counted, not kept.
    static constexpr std::size_t MostStalls = 400;

    struct Stall {
        double AtMs = 0;       // the late beat's due time, ms since the watchdog started
        double DurationMs = 0; // how late the beat came
        int Samples = 0;       // stacks taken while it lasted
        // The program's own function nearest the top of the stack most samples share (in Qt's code alone: "Qt: "
        // and the receiver of the event being handled; "" when no sample says), and the frame on top of the stack.
        std::string Code;
        std::string Top;
        std::vector<std::string> Stack; // that stack, innermost first
    };

    explicit UiWatchdog(double tickMs);
    ~UiWatchdog();
    UiWatchdog(const UiWatchdog&) = delete;
    UiWatchdog& operator=(const UiWatchdog&) = delete;

    // UI thread, from its timer.
    void Beat();
    // The stalls since the start or the last Clear, in the order they ended.
    std::vector<Stall> Stalls() const;
    // Stacks taken so far (a stall under way included).
    std::size_t SamplesTaken() const;
    void Clear();

private:
    void Watch();
    // The UI thread's stack now, its frames named; empty when its thread did not answer in time.
    std::vector<std::string> Sample();
    Stall Finish(double startMs, double durationMs, const std::vector<std::vector<std::string>>& samples) const;

    double m_tickMs;
    long long m_startNs;
    pid_t m_uiThread;
    std::unique_ptr<ProgramSymbols> m_symbols;
    std::atomic<long long> m_lastBeatNs;
    std::atomic<std::size_t> m_samplesTaken{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::vector<Stall> m_stalls;
    std::thread m_thread;
};

} // namespace halvorn::app
