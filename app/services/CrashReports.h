#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn::app {

// Turns every error that nothing else handled into a plain-text report in the local data folder's
// "crash-reports", which the user can send to the maker. Reports are "crash-<yyyyMMdd-HHmmss-fff>.txt" (local
// time), UTF-8, lines ended by CR LF; only the 20 newest stay. The report of a crash that closed the program is
// named by the marker file "pending", so the next start can say that the program closed unexpectedly. The
// program's last eight status lines go into every report.
//
// An uncaught C++ exception (any thread) reaches the terminate handler, which writes the full report; a fatal
// signal writes a short one from prepared buffers (FatalSignals). Errors that escape UI work are survived unless
// they come in a storm (UiErrorWatch); errors of background work are reported and survived.
class CrashReports {
public:
    static constexpr std::string_view ProductName = "Veldrin";

    // The outcome line of each kind of report.
    static constexpr std::string_view AppClosed = "The app closed";
    static constexpr std::string_view BackgroundTaskFailed = "A background task failed (the app kept running)";
    static constexpr std::string_view KeptRunning = "The app kept running";
    static constexpr std::string_view ClosedByStorm = "The app closed: the same error kept happening";

    // Installs the terminate handler and the fatal-signal handlers. Called first thing at start-up.
    static void Install();

    // Records a line of recent activity (a status line); empty or blank texts are ignored. UI thread.
    static void Note(std::string_view text);

    // Writes a report of the error (none: "(no exception details)") and keeps the 20 newest; its full path, or
    // none when it could not be written. Any thread.
    static std::optional<std::filesystem::path> Write(const std::exception_ptr& error, std::string_view outcome);

    // Names the report as the one of the crash that closed the program; a failure is ignored.
    static void MarkPending(const std::filesystem::path& report);

    // The report named by the marker when that file still exists, or none; the marker is removed either way.
    static std::optional<std::filesystem::path> TakePending();

    // The folder of the reports.
    static std::filesystem::path Folder();

    // What tells one error from another: the error's type, "|", and the first line of its message, trimmed.
    static std::string Signature(const std::exception_ptr& error);

    // Reports an error of background work that nobody waited for; the program keeps running.
    static void ReportBackgroundError(const std::exception_ptr& error);

    // For an error that escaped work on the UI thread: the first of its signature is reported (and the reported
    // handler told), repeats are survived silently, and the 16th error within 10 seconds writes a report, marks
    // it pending and ends the program. UI thread.
    static void OnUiThreadError(const std::exception_ptr& error);

    // Who is told of a report written for a UI-thread error the program survived (the main window's crash
    // notice). Called on the UI thread; an empty function unsubscribes.
    static void SetReportedHandler(std::function<void(const std::filesystem::path&)> handler);
};

} // namespace halvorn::app
