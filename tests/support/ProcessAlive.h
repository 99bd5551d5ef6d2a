#pragma once

#include <fstream>
#include <string>
#include <sys/types.h>

namespace halvorn::testing {

// True while the process runs: a zombie waiting for its parent (or for an init that never reaps) counts as gone.
inline bool ProcessAlive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) {
        return false;
    }
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' && text[close + 2] != 'X';
}

} // namespace halvorn::testing
