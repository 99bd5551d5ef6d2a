#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>

namespace halvorn::app {

// One pause of a run: the runner's worker waits on it, the UI thread answers it once (true: go on, false: stop).
// A stop of the run's token ends the wait with "stop", so a run whose window went away never hangs here.
class PauseGate {
public:
    // The first answer counts; later ones do nothing. Returns whether this one counted.
    bool Answer(bool goOn) {
        {
            const std::scoped_lock lock(m_lock);
            if (m_answer) {
                return false;
            }
            m_answer = goOn;
        }
        m_answered.notify_all();
        return true;
    }

    bool Wait(std::stop_token stop) {
        std::unique_lock lock(m_lock);
        m_answered.wait(lock, stop, [this] { return m_answer.has_value(); });
        return m_answer.value_or(false) && !stop.stop_requested();
    }

private:
    std::mutex m_lock;
    std::condition_variable_any m_answered;
    std::optional<bool> m_answer;
};

} // namespace halvorn::app
