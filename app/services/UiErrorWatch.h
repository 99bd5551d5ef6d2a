#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_set>

namespace halvorn::app {

// Decides what becomes of an error that escaped work on the UI thread: the first error of each signature is
// reported, repeats are survived silently, and more than 15 errors within 10 seconds are a storm that ends the
// program. Not thread-safe: the crash reports call it under their lock.
class UiErrorWatch {
public:
    static constexpr std::chrono::seconds StormWindow{10};
    static constexpr std::size_t StormLimit = 15; // errors within the window that are still survived

    struct Outcome {
        bool Storm = false;          // the program must end
        bool FirstOfItsKind = false; // no error of this signature was seen before (never set in a storm)

        bool operator==(const Outcome&) const = default;
        std::string ToString() const;
    };

    // Counts one error at the given time; outside a storm its signature is remembered for the life of the watch.
    Outcome Record(std::chrono::steady_clock::time_point now, const std::string& signature);

private:
    std::deque<std::chrono::steady_clock::time_point> m_recent;
    std::unordered_set<std::string> m_seen;
};

} // namespace halvorn::app
