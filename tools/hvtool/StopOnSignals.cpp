/*
 * The constructor blocks both signals before it starts the watcher, because a new thread inherits
 * its creator's mask; threads already running keep their own.
 */
#include "StopOnSignals.h"

#include <fmt/format.h>

#include <ctime>
#include <pthread.h>

namespace halvorn::hvtool {

StopOnSignals::StopOnSignals() {
    sigemptyset(&m_signals);
    sigaddset(&m_signals, SIGINT);
    sigaddset(&m_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &m_signals, &m_previous);
    m_watcher = std::thread([this] { Watch(); });
}

StopOnSignals::~StopOnSignals() {
    m_done = true;
    m_watcher.join();
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

void StopOnSignals::Watch() {
    // Watch looks at m_done after each wait, so the destructor's join lasts about 100 ms at most.
    constexpr timespec Poll{0, 100'000'000};
    while (!m_done) {
        if (sigtimedwait(&m_signals, nullptr, &Poll) > 0) {
            m_source.request_stop();
        }
    }
}

void ProgressLines::operator()(double fraction) {
    const int percent = static_cast<int>(fraction * 100);
    int last = m_lastPercent.load();
    // Only the call that moves the percent forward prints it.
    while (percent > last) {
        // A failed exchange reloads last: a thread offering 56 after another stored 57 leaves
        // without printing.
        if (m_lastPercent.compare_exchange_weak(last, percent)) {
            fmt::print(stderr, "{:.2f}\n", fraction);
            return;
        }
    }
}

} // namespace halvorn::hvtool
