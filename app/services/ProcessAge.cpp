#include "services/ProcessAge.h"

#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace halvorn::app {

namespace {

// The field of /proc/self/stat that holds the start time in clock ticks since boot, counted after the command
// name's closing bracket (field 2 may itself hold spaces and brackets).
constexpr int StartTimeFieldAfterName = 20;

} // namespace

std::optional<double> ProcessAge::Milliseconds() {
    std::ifstream file("/proc/self/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto nameEnd = stat.rfind(')');
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (nameEnd == std::string::npos || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        return std::nullopt;
    }
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    for (int i = 1; i < StartTimeFieldAfterName && fields >> field; ++i) {
    }
    unsigned long long startTicks = 0;
    if (!(fields >> startTicks)) {
        return std::nullopt;
    }
    const double nowMs = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    return nowMs - static_cast<double>(startTicks) * 1000.0 / static_cast<double>(ticksPerSecond);
}

} // namespace halvorn::app
