/*
 * Formats one clock reading as text, with whole seconds for the calendar part and a zero-padded
 * remainder for the fraction.
 */
#include "sync/UtcNowText.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace halvorn::app {

std::string UtcNowText() {
    const auto now = std::chrono::system_clock::now();
    // floor rounds toward the earlier second, so the remainder cannot be negative: 0.0123456 s
    // past the second gives 123456 ticks, written as "0123456".
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
    const auto ticks = std::chrono::duration_cast<std::chrono::duration<long long, std::ratio<1, 10000000>>>(
        now - seconds);
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:07}Z", fmt::gmtime(std::chrono::system_clock::to_time_t(seconds)),
                       ticks.count());
}

std::string LocalNowLogText() {
    const auto now = std::chrono::system_clock::now();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now - seconds);
    return fmt::format("{:%Y-%m-%d %H:%M:%S}.{:03}", fmt::localtime(std::chrono::system_clock::to_time_t(seconds)),
                       millis.count());
}

} // namespace halvorn::app
