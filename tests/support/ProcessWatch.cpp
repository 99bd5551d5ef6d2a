/*
 * Finds and follows other processes through the text files in /proc. RawDecoderOf scans the
 * command lines for the decoder working for a given reader, and ProcessEnds polls one process
 * until it has gone.
 */
#include "support/ProcessWatch.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

namespace halvorn::testing {

namespace {

constexpr int MostLooks = 20000; // of 1 ms each

// The file's text; empty once the process is gone, which can happen in the middle of the read.
std::string ReadProcFile(const std::filesystem::path& path) {
    try {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

} // namespace

pid_t RawDecoderOf(pid_t reader) {
    // Arguments in cmdline each end with a zero byte, so this matches the whole last argument:
    // reader 123 does not match 4123.
    const std::string ending = std::string(1, '\0') + std::to_string(reader) + std::string(1, '\0');
    std::error_code error;
    for (std::filesystem::directory_iterator entries("/proc", error), end; !error && entries != end;
         entries.increment(error)) {
        const std::string line = ReadProcFile(entries->path() / "cmdline");
        if (line.find("halvorn-rawdecode") != std::string::npos && line.ends_with(ending)) {
            try {
                return std::stoi(entries->path().filename().string());
            } catch (const std::exception&) {
            }
        }
    }
    return 0;
}

// Gives up after 20000 sleeps, at least 20 seconds. A zombie counts as ended.
bool ProcessEnds(pid_t pid) {
    for (int look = 0; look < MostLooks; ++look) {
        const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
        // The name in parentheses may itself hold a ")", so the last one is sought; the state
        // letter stands two places after it, as in "12 (a) b) Z".
        const std::size_t name = stat.rfind(')');
        if (stat.empty() || (name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'Z')) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace halvorn::testing
