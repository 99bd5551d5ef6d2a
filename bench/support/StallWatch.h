#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace halvorn::bench {

// The lateness, in milliseconds, of a 10 ms timer on the UI thread over the ticks at which `watching` holds: how
// long the window could not answer. `beat`, when given, is called on every tick (a watchdog's heartbeat).
class StallWatch {
public:
    static constexpr int TickMs = 10;

    explicit StallWatch(std::function<bool()> watching, std::function<void()> beat = {})
        : m_watching(std::move(watching)), m_beat(std::move(beat)) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(TickMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_clock.start();
        m_timer.start();
    }

    double LargestMs() const { return m_largest; }
    // Each watched tick's lateness, in the order they came.
    const std::vector<double>& LatenessMs() const { return m_lateness; }

private:
    void Tick() {
        const double now = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
        if (m_beat) {
            m_beat();
        }
        if (m_watching()) {
            const double late = std::max(0.0, now - m_last - TickMs);
            m_largest = std::max(m_largest, late);
            m_lateness.push_back(late);
        }
        m_last = now;
    }

    std::function<bool()> m_watching;
    std::function<void()> m_beat;
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_largest = 0;
    std::vector<double> m_lateness;
};

} // namespace halvorn::bench
