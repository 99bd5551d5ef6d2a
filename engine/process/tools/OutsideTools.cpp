#include "process/tools/OutsideTools.h"

#include <cstdlib>

namespace halvorn {

ProgramSearchRoots ProgramSearchRoots::FromEnvironment() {
    ProgramSearchRoots roots;
    if (const char* home = std::getenv("HOME"); home != nullptr) {
        roots.Home = home;
    }
    if (const char* path = std::getenv("PATH"); path != nullptr) {
        roots.PathVariable = path;
    }
    return roots;
}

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

} // namespace halvorn
