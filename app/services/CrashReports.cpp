/*
 * Builds plain-text crash reports and writes them to the report folder. Background errors,
 * UI-thread errors and the terminate handler meet in WriteReport, which joins header, time,
 * outcome, recent notes and error text into one file and then removes the oldest reports. One
 * process-wide State keeps the notes, the UI error watch and the handler behind a mutex, which is
 * taken for short copies and updates, not across file writing. The paths that end the program
 * first ask FatalSignals::ClaimEnding, then write, then leave a marker for TakePending to find at
 * a later start.
 */
#include "services/CrashReports.h"

#include "services/BuildInfo.h"
#include "services/FatalSignals.h"
#include "services/ProgramSymbols.h"
#include "stores/SyncPaths.h"
#include "services/UiErrorWatch.h"
#include "stores/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <cxxabi.h>
#include <deque>
#include <execinfo.h>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>
#include <typeinfo>
#include <vector>

namespace halvorn::app {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

constexpr std::size_t KeptNotes = 8;
constexpr std::size_t KeptReports = 20;
constexpr int MaxFrames = 64;
constexpr auto ReportFolderName = "crash-reports";
constexpr auto MarkerName = "pending";
constexpr auto NoDetails = "(no exception details)";

// The process-wide state, made on first use: by the first status line in a normal run, or by the first report.
struct State {
    // The "min after start" of a report counts from here.
    Clock::time_point Start = Clock::now();
    std::mutex Lock; // guards the three members below
    std::deque<std::string> Notes;
    UiErrorWatch UiErrors;
    std::function<void(const fs::path&)> Reported;
};

// Never destroyed, so that a crash while the program shuts down still finds it.
State& Shared() {
    // The static's initialiser runs once even when threads race, so the start time is published
    // before anyone gets the state.
    static State* state = [] {
        auto* made = new State();
        FatalSignals::PublishStartTime(made->Start);
        return made;
    }();
    return *state;
}

// std::tm has no field below the second, so the milliseconds travel beside it.
struct LocalTime {
    std::tm Fields{};
    int Millisecond = 0;
};

LocalTime ToLocal(Clock::time_point when) {
    LocalTime local;
    const std::time_t seconds = Clock::to_time_t(when);
    // localtime_r fills our own buffer; localtime would share one between threads, and reports may
    // come from any thread.
    localtime_r(&seconds, &local.Fields);
    const auto sinceSecond = when - Clock::from_time_t(seconds);
    local.Millisecond =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() % 1000);
    // The remainder is negative when the whole second lies after the time point; -250 becomes 750,
    // which keeps the file name's three digits.
    if (local.Millisecond < 0) {
        local.Millisecond += 1000;
    }
    return local;
}

std::string Format(const LocalTime& local, const char* pattern) {
    char text[64];
    // strftime returns 0 when the result does not fit the buffer, which gives an empty string.
    const std::size_t length = std::strftime(text, sizeof text, pattern, &local.Fields);
    return std::string(text, length);
}

// Every line of a report ends with CR LF, whatever the texts put into it used.
std::string WithCrLf(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            result += "\r\n";
            // A CR LF pair counts as one break, so "a\r\nb\nc" gets two breaks and not three.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            result += text[i];
        }
    }
    return result;
}

std::string TypeName(const std::type_info& type) {
    return ProgramSymbols::Demangle(type.name());
}

// The thrown object's type and message, then each nested error as " ---> type: message".
std::string Describe(const std::exception_ptr& error) {
    if (!error) {
        return NoDetails;
    }
    std::string text;
    std::exception_ptr current = error;
    // Each turn rethrows one error to learn its type, then moves to the one nested in it. The
    // depth limit cuts off chains longer than 16.
    for (int depth = 0; current && depth < 16; ++depth) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& thrown) {
            text += (depth == 0 ? "" : "\n ---> ") + TypeName(typeid(thrown)) + ": " + thrown.what();
            const auto* nested = dynamic_cast<const std::nested_exception*>(&thrown);
            // Replacing current here is fine although thrown may belong to it: the running handler
            // keeps that exception alive until the catch block ends.
            current = nested != nullptr ? nested->nested_ptr() : nullptr;
        } catch (...) {
            text += depth == 0 ? std::string(NoDetails) : "\n ---> " + std::string(NoDetails);
            current = nullptr;
        }
    }
    return text;
}

// The stack of the calling thread, one "   at" line per frame, names demangled where the symbol table has them.
std::string StackText() {
    void* frames[MaxFrames];
    const int count = backtrace(frames, MaxFrames);
    // backtrace_symbols returns a single malloc block that holds the strings too, so one free of
    // the outer pointer releases everything. On null the report goes out without a stack.
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    if (!symbols) {
        return {};
    }
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string line = symbols.get()[i];
        // "program(_ZN7halvorn...+0x1a) [0x55d0...]": demangle the part between '(' and '+'.
        const auto open = line.find('(');
        const auto plus = line.find('+', open);
        // A frame without a symbol name, such as "program(+0x1a)", has nothing between the two
        // marks and stays as it is.
        if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
            line = line.substr(0, open + 1) + ProgramSymbols::Demangle(line.substr(open + 1, plus - open - 1).c_str()) +
                   line.substr(plus);
        }
        // The break comes first because Describe's text, to which this is appended, has none at
        // its end.
        text += "\n   at " + line;
    }
    return text;
}

std::string HeaderLines() {
    return fmt::format("{} {}, built {} UTC\r\n{}\r\n", CrashReports::ProductName, BuildInfo::Version(),
                       BuildInfo::BuildDate(), BuildInfo::Platform());
}

// Expects notes that already end their inner lines with CR LF, as Note stores them. Without notes
// the heading is dropped too.
std::string NotesBlock(const std::deque<std::string>& notes) {
    if (notes.empty()) {
        return {};
    }
    std::string block = "Recent activity:\r\n";
    for (const auto& note : notes) {
        block += note + "\r\n";
    }
    return block + "\r\n";
}

std::string ReportText(const std::exception_ptr& error, std::string_view outcome, Clock::time_point now,
                       const std::string& stack) {
    auto& state = Shared();
    std::string notes;
    {
        // Only the notes are copied under the lock. Callers must not hold it, since the mutex is
        // not recursive.
        std::lock_guard lock(state.Lock);
        notes = NotesBlock(state.Notes);
    }
    const double minutes = std::chrono::duration<double, std::ratio<60>>(now - state.Start).count();
    // If this call is what made the state, Start is slightly later than now and the minutes round
    // to -0; the cast to an integer prints that as 0.
    return HeaderLines() + "When: " + Format(ToLocal(now), "%Y-%m-%d %H:%M:%S") + " local, " +
           fmt::format("{}", static_cast<long long>(std::nearbyint(minutes))) + " min after start\r\n" +
           "Outcome: " + std::string(outcome) + "\r\n\r\n" + notes + WithCrLf(Describe(error) + stack) + "\r\n";
}

// Collects the names first and deletes afterwards, so the folder does not change while it is being
// read. A read error ends the listing, and what was found until then is still pruned.
void PruneReports(const fs::path& folder) {
    std::vector<fs::path> reports;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const auto name = entry->path().filename().string();
        // The two fixed parts take 10 characters, so at least one must stand between them. The
        // marker file does not match and is kept.
        if (name.size() > 10 && name.starts_with("crash-") && name.ends_with(".txt")) {
            reports.push_back(entry->path());
        }
    }
    // The names hold fixed-width time fields from year to millisecond, so descending name order is
    // newest first. With 22 reports, indexes 20 and 21 are removed.
    std::sort(reports.begin(), reports.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().native() > b.filename().native(); });
    for (std::size_t i = KeptReports; i < reports.size(); ++i) {
        fs::remove(reports[i], error); // one that cannot go is left; the next report tries again
    }
}

std::optional<fs::path> WriteReport(const std::exception_ptr& error, std::string_view outcome,
                                    const std::string& stack) {
    try {
        // One reading of the clock serves both the file name and the "When" line, so the two
        // agree.
        const auto now = Clock::now();
        const auto folder = CrashReports::Folder();
        fs::create_directories(folder);
        const auto local = ToLocal(now);
        const auto name = "crash-" + Format(local, "%Y%m%d-%H%M%S") + fmt::format("-{:03}.txt", local.Millisecond);
        const auto path = folder / name;
        AtomicFile::Write(path, ReportText(error, outcome, now, stack));
        // Pruning comes after the write, so a write that throws costs no older report, and the new
        // one counts among those kept.
        PruneReports(folder);
        return path;
    } catch (const std::exception&) {
        return std::nullopt; // a report that cannot be written is simply missing
    }
}

// The last resort for an exception nothing caught, on whichever thread it escaped.
[[noreturn]] void OnTerminate() {
    if (FatalSignals::ClaimEnding()) {
        if (const auto report = WriteReport(std::current_exception(), CrashReports::AppClosed, StackText())) {
            CrashReports::MarkPending(*report);
        }
    }
    std::abort();
}

// The result is a view into the caller's text and must not outlive it.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

void CrashReports::Install() {
    std::set_terminate(OnTerminate);
    // The folder and header are worked out now, in ordinary code, and handed over as finished
    // values.
    FatalSignals::Install(Folder(), HeaderLines());
}

void CrashReports::Note(std::string_view text) {
    if (Trimmed(text).empty()) {
        return;
    }
    auto& state = Shared();
    FatalSignals::RefreshUtcOffset();
    auto line = "  " + Format(ToLocal(Clock::now()), "%H:%M:%S") + "  " + WithCrLf(text);
    // Publishing happens under the same lock as the change to the list, so the published blocks
    // follow the order of the notes. A ninth note pushes out the first.
    std::lock_guard lock(state.Lock);
    state.Notes.push_back(std::move(line));
    while (state.Notes.size() > KeptNotes) {
        state.Notes.pop_front();
    }
    FatalSignals::PublishNotes(NotesBlock(state.Notes));
}

std::optional<fs::path> CrashReports::Write(const std::exception_ptr& error, std::string_view outcome) {
    // No stack is passed: a caught error has already unwound the frames it was thrown from.
    return WriteReport(error, outcome, {});
}

void CrashReports::MarkPending(const fs::path& report) {
    try {
        const auto folder = Folder();
        fs::create_directories(folder);
        AtomicFile::Write(folder / MarkerName, report.native());
    } catch (const std::exception&) {
        // Without a marker the next start only misses the notice; the report itself is on disk.
    }
}

std::optional<fs::path> CrashReports::TakePending() {
    try {
        const auto marker = Folder() / MarkerName;
        std::error_code error;
        if (!fs::exists(marker, error)) {
            return std::nullopt;
        }
        std::ifstream in(marker, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool read = !in.bad();
        in.close();
        // The marker goes before its content is judged, so a bad one is not met again at each
        // start. One that could not be opened gives an empty text, which the check below turns
        // into none.
        fs::remove(marker, error);
        const fs::path report(Trimmed(text));
        if (!read || report.empty() || !fs::is_regular_file(report, error)) {
            return std::nullopt;
        }
        return report;
    } catch (const std::exception&) {
        return std::nullopt; // a marker that cannot be read counts as none
    }
}

// Only joins the path; the writing methods create the folder when they need it.
fs::path CrashReports::Folder() {
    return SyncPaths::LocalDirectory() / ReportFolderName;
}

std::string CrashReports::Signature(const std::exception_ptr& error) {
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        const std::string_view message = thrown.what();
        // A std::runtime_error saying "Disk full\nretry" gives "std::runtime_error|Disk full", so
        // errors that differ only in later lines count as the same.
        return TypeName(typeid(thrown)) + "|" + std::string(Trimmed(message.substr(0, message.find('\n'))));
    } catch (...) {
        // A thrown object outside std::exception has no message to read, but the C++ ABI still
        // knows its type: a thrown 42 gives "int|".
        const std::type_info* type = abi::__cxa_current_exception_type();
        return (type != nullptr ? TypeName(*type) : std::string()) + "|";
    }
}

void CrashReports::ReportBackgroundError(const std::exception_ptr& error) {
    Write(error, BackgroundTaskFailed);
}

void CrashReports::OnUiThreadError(const std::exception_ptr& error) {
    auto& state = Shared();
    const auto signature = Signature(error);
    UiErrorWatch::Outcome outcome;
    {
        std::lock_guard lock(state.Lock);
        // A steady clock keeps changes of the system time out of the error timing. The lock must
        // end before Write, which takes it again for the notes.
        outcome = state.UiErrors.Record(std::chrono::steady_clock::now(), signature);
    }
    // The storm is checked first, because a repeated error would otherwise return below without
    // ending the program.
    if (outcome.Storm) {
        if (FatalSignals::ClaimEnding()) {
            if (const auto report = Write(error, ClosedByStorm)) {
                MarkPending(*report);
            }
        }
        std::abort();
    }
    if (!outcome.FirstOfItsKind) {
        return;
    }
    if (const auto report = Write(error, KeptRunning)) {
        std::function<void(const fs::path&)> reported;
        {
            std::lock_guard lock(state.Lock);
            // The handler is copied and called after the lock is released, so it may itself call
            // Note or SetReportedHandler without a deadlock.
            reported = state.Reported;
        }
        if (reported) {
            reported(*report);
        }
    }
}

void CrashReports::SetReportedHandler(std::function<void(const fs::path&)> handler) {
    auto& state = Shared();
    std::lock_guard lock(state.Lock);
    state.Reported = std::move(handler);
}

} // namespace halvorn::app
