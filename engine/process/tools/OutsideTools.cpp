/*
 * Reads the search roots from the environment and guards the settings that are strings or lists.
 * One mutex covers the chosen paths and the catalogue hosts: getters copy a value out under the
 * lock and setters move the new one in, so no caller holds a reference into shared state. The
 * roots never change after construction and need no lock.
 */
#include "process/tools/OutsideTools.h"

#include "process/GaiaConeQuery.h"

#include <cstdlib>

namespace halvorn {

ProgramSearchRoots ProgramSearchRoots::FromEnvironment() {
    ProgramSearchRoots roots;
    // getenv gives null for an unset variable, and a path or string must not be built from null;
    // the member then stays empty.
    if (const char* home = std::getenv("HOME"); home != nullptr) {
        roots.Home = home;
    }
    if (const char* path = std::getenv("PATH"); path != nullptr) {
        roots.PathVariable = path;
    }
    return roots;
}

OutsideTools::OutsideTools(ProgramSearchRoots roots)
    : m_gaiaHosts(GaiaConeQuery::DefaultHosts()), m_roots(std::move(roots)) {}

std::string OutsideTools::GraXpertCustomPath() const {
    const std::lock_guard lock(m_mutex);
    return m_graXpertPath;
}

void OutsideTools::SetGraXpertCustomPath(std::string path) {
    const std::lock_guard lock(m_mutex);
    m_graXpertPath = std::move(path);
}

std::string OutsideTools::RcAstroCustomPath() const {
    const std::lock_guard lock(m_mutex);
    return m_rcAstroPath;
}

void OutsideTools::SetRcAstroCustomPath(std::string path) {
    const std::lock_guard lock(m_mutex);
    m_rcAstroPath = std::move(path);
}

std::string OutsideTools::StarNetCustomPath() const {
    const std::lock_guard lock(m_mutex);
    return m_starNetPath;
}

void OutsideTools::SetStarNetCustomPath(std::string path) {
    const std::lock_guard lock(m_mutex);
    m_starNetPath = std::move(path);
}

std::string OutsideTools::DeepSnrCustomPath() const {
    const std::lock_guard lock(m_mutex);
    return m_deepSnrPath;
}

void OutsideTools::SetDeepSnrCustomPath(std::string path) {
    const std::lock_guard lock(m_mutex);
    m_deepSnrPath = std::move(path);
}

std::vector<std::string> OutsideTools::GaiaHosts() const {
    const std::lock_guard lock(m_mutex);
    return m_gaiaHosts;
}

void OutsideTools::SetGaiaHosts(const std::vector<std::string>& hosts) {
    constexpr const char* Blanks = " \t\r\n";
    std::vector<std::string> kept;
    for (const std::string& host : hosts) {
        const std::size_t first = host.find_first_not_of(Blanks);
        if (first != std::string::npos) {
            // For " ab\n" the first non-blank is at 1 and the last at 2, so 2 - 1 + 1 = 2
            // characters are kept.
            kept.push_back(host.substr(first, host.find_last_not_of(Blanks) - first + 1));
        }
    }
    // An emptied list would leave the calibration without a catalogue for no reason the user chose.
    if (kept.empty()) {
        kept = GaiaConeQuery::DefaultHosts();
    }
    // The list is built before the lock is taken, so readers wait only for the move.
    const std::lock_guard lock(m_mutex);
    m_gaiaHosts = std::move(kept);
}

} // namespace halvorn
