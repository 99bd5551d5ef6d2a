#pragma once

#include <chrono>
#include <thread>

namespace halvorn::testing {

// Asks `done` every `poll` until it answers true, for at most `limit`; false when it never did. Tests wait on an
// event this way (a file written, a process started) instead of sleeping a fixed time or polling without end.
template <typename Done>
bool Eventually(Done&& done, std::chrono::milliseconds limit = std::chrono::seconds(60),
                std::chrono::milliseconds poll = std::chrono::milliseconds(1)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(poll);
    }
    return true;
}

} // namespace halvorn::testing
