#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace halvorn::app {

// The crash report of a fatal signal (an invalid memory access, a bus error, an arithmetic fault, an illegal
// instruction, an abort). A signal handler may only make async-signal-safe calls, so what the report needs is
// prepared while the program runs normally: the folder, the report's first lines, the recent activity, the start
// time and the offset of local time. The handler writes a short report, marks it as the report of the crash that
// closed the program, and raises the signal again so the program ends as it would have without the handler.
class FatalSignals {
public:
    // Prepares the report (folder and first lines, each line ended by CR LF) and installs the handlers, with an
    // alternate signal stack for the calling thread so that a stack overflow there is reported too.
    static void Install(const std::filesystem::path& folder, std::string_view headerLines);

    // The recent-activity block the next report shows (empty for none). Called under the crash reports' lock.
    static void PublishNotes(std::string_view recentActivity);

    // When the program started, for "min after start"; before this is known a report says 0 min.
    static void PublishStartTime(std::chrono::system_clock::time_point start);

    // Takes the local time's offset from UTC anew (it changes with summer time).
    static void RefreshUtcOffset();

    // True for the first caller only, so that of several errors ending the program at once only one writes the
    // report that closed it; the others just end.
    static bool ClaimEnding();
};

} // namespace halvorn::app
