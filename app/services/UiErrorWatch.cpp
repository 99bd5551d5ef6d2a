/*
 * Sorts each error into storm, first of its kind or repeat, using a sliding window of times and a
 * set of signatures.
 */
#include "services/UiErrorWatch.h"

#include <fmt/format.h>

namespace halvorn::app {

std::string UiErrorWatch::Outcome::ToString() const {
    return fmt::format("Outcome {{ Storm = {}, FirstOfItsKind = {} }}", Storm, FirstOfItsKind);
}

UiErrorWatch::Outcome UiErrorWatch::Record(std::chrono::steady_clock::time_point now, const std::string& signature) {
    m_recent.push_back(now);
    while (!m_recent.empty() && now - m_recent.front() > StormWindow) {
        m_recent.pop_front();
    }
    // The sixteenth error in the window returns here, before its signature is stored.
    if (m_recent.size() > StormLimit) {
        return {.Storm = true};
    }
    return {.FirstOfItsKind = m_seen.insert(signature).second};
}

} // namespace halvorn::app
