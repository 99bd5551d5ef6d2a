/*
 * Writes a crash report from inside a signal handler, using data copied into static buffers
 * beforehand. Install fills the folder, header and time offset before it registers OnFatalSignal,
 * and the Publish methods replace the notes and start time while the program runs. On a fatal
 * signal WriteReport writes a .part file, renames it, prunes old reports and last writes the
 * "pending" marker with the report's path. While the folder length is 0, the handler writes
 * nothing.
 */
#include "services/FatalSignals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Everything below the handler's entry runs inside a signal handler: no allocation, no locks, no stdio, no
// exceptions; only system calls on prepared, fixed-size buffers.

namespace halvorn::app {

namespace {

constexpr std::size_t PathCapacity = 4096;
constexpr std::size_t HeaderCapacity = 2048;
constexpr std::size_t NotesCapacity = 8192;
// WriteReport alone puts over 16 KB of path buffers on the stack (4160 + 4176 + 4128 + 4144 bytes)
// and PruneReports adds 8 KB, so larger buffers there eat into this size.
constexpr std::size_t AltStackSize = 64 * 1024;
constexpr int MaxFrames = 64;
constexpr int KeptReports = 20;
constexpr std::array<int, 5> FatalSignalNumbers = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

char g_folder[PathCapacity];
std::size_t g_folderLength = 0;
char g_header[HeaderCapacity];
std::size_t g_headerLength = 0;

// Two buffers, so a note being published never tears the block a signal handler reads at that moment.
struct NotesBuffer {
    char Text[NotesCapacity];
    std::size_t Length = 0;
};
NotesBuffer g_notes[2];
std::atomic<int> g_notesShown{-1};

std::atomic<std::int64_t> g_startMs{0};
std::atomic<long> g_utcOffsetSeconds{0};
std::atomic_flag g_ending = ATOMIC_FLAG_INIT;
alignas(16) char g_altStack[AltStackSize];

// A bounded text in a caller's buffer; what does not fit is dropped.
class FixedText {
public:
    FixedText(char* buffer, std::size_t capacity) : m_buffer(buffer), m_capacity(capacity) {}

    // The copied part is at most the remaining room, so m_length never passes m_capacity and the
    // subtraction cannot wrap. Text that is cut leaves no sign of it.
    FixedText& Add(std::string_view text) {
        const std::size_t n = std::min(text.size(), m_capacity - m_length);
        std::memcpy(m_buffer + m_length, text.data(), n);
        m_length += n;
        return *this;
    }
    FixedText& Number(std::uint64_t value, int width = 1) {
        char digits[24];
        int count = 0;
        // The digits come out last first and are added in reverse; the do-while makes 0 give one
        // digit. A width of 3 turns 7 into "007", while a longer number is not cut to the width.
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 && count < 24);
        for (int pad = count; pad < width; ++pad) {
            Add("0");
        }
        while (count > 0) {
            Add(std::string_view(&digits[--count], 1));
        }
        return *this;
    }
    FixedText& Hex(std::uintptr_t value) {
        Add("0x");
        for (int shift = static_cast<int>(sizeof(value) * 8) - 4; shift >= 0; shift -= 4) {
            Add(std::string_view(&"0123456789abcdef"[(value >> shift) & 0xF], 1));
        }
        return *this;
    }
    // Terminates the text for a system call; the last byte is kept free for it.
    const char* CString() {
        m_buffer[std::min(m_length, m_capacity - 1)] = '\0';
        return m_buffer;
    }
    std::string_view View() const { return {m_buffer, m_length}; }

private:
    char* m_buffer;
    std::size_t m_capacity;
    std::size_t m_length = 0;
};

// Goes on with the rest after a short write and tries again after EINTR; any other failure drops
// the remaining text silently.
void WriteAll(int file, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(file, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

struct CivilTime {
    std::int64_t Year;
    unsigned Month, Day, Hour, Minute, Second, Millisecond;
};

// Days since 1970-01-01 to a calendar date (Howard Hinnant's algorithm): arithmetic only, so no time-zone lock.
CivilTime ToCivil(std::int64_t localMs) {
    std::int64_t seconds = localMs / 1000;
    std::int64_t ms = localMs % 1000;
    // Division truncates toward zero, so a negative time needs a borrow: -1 ms becomes 999 ms of
    // second -1, and below that second 86399 of day -1, which is 1969-12-31 23:59:59.999.
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    std::int64_t days = seconds / 86400;
    std::int64_t secondOfDay = seconds % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    // Counts days from 0000-03-01, so that the leap day ends a year, in eras of 400 years or
    // 146097 days. For day 0, z is 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, which
    // gives day 1, month 1 and, with the extra year for January and February, 1600 + 369 + 1 =
    // 1970.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    return {.Year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0),
            .Month = month,
            .Day = day,
            .Hour = static_cast<unsigned>(secondOfDay / 3600),
            .Minute = static_cast<unsigned>(secondOfDay / 60 % 60),
            .Second = static_cast<unsigned>(secondOfDay % 60),
            .Millisecond = static_cast<unsigned>(ms)};
}

// The texts leave their parenthesis open; WriteReport adds the address, if there is one, and
// closes it.
std::string_view SignalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access";
    case SIGBUS:
        return "SIGBUS (bus error";
    case SIGFPE:
        return "SIGFPE (arithmetic fault";
    case SIGILL:
        return "SIGILL (illegal instruction";
    case SIGABRT:
        return "SIGABRT (the program aborted";
    default:
        return "(unknown signal";
    }
}

// Creates the folder and its missing parents.
void MakeFolders() {
    char path[PathCapacity];
    std::memcpy(path, g_folder, g_folderLength + 1);
    // Cuts the path at each slash for a moment: /a/b makes /a, then /a/b. Results are ignored
    // because existing folders fail too; a real failure shows when the report is opened.
    for (std::size_t i = 1; i < g_folderLength; ++i) {
        if (path[i] == '/') {
            path[i] = '\0';
            mkdir(path, 0777);
            path[i] = '/';
        }
    }
    mkdir(path, 0777);
}

bool IsReportName(const char* name) {
    const std::string_view text(name);
    // More than 10 characters means at least one between "crash-" and ".txt". Unfinished .part
    // files do not match.
    return text.size() > 10 && text.starts_with("crash-") && text.ends_with(".txt");
}

// Keeps the newest reports (their names sort by time): while there are too many, deletes the smallest name.
// Reads the folder with raw getdents64 calls, as opendir allocates.
void PruneReports() {
    const int folder = open(g_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    alignas(8) char entries[8192];
    // Each pass rereads the folder and deletes at most one name: with 22 reports, two passes
    // delete and the third finds 20 and stops. A failed deletion also stops it, as the next pass
    // would pick the same name.
    for (int pass = 0; pass < 1000; ++pass) {
        int count = 0;
        char oldest[256] = {};
        // getdents64 continues from the folder's file position, so without the rewind the next
        // pass would find nothing.
        lseek(folder, 0, SEEK_SET);
        for (;;) {
            const ssize_t got = getdents64(folder, entries, sizeof entries);
            if (got <= 0) {
                break;
            }
            for (ssize_t offset = 0; offset < got;) {
                const auto* entry = reinterpret_cast<const dirent64*>(entries + offset);
                if (IsReportName(entry->d_name)) {
                    ++count;
                    if (oldest[0] == '\0' || std::strcmp(entry->d_name, oldest) < 0) {
                        std::strncpy(oldest, entry->d_name, sizeof oldest - 1);
                    }
                }
                offset += entry->d_reclen;
            }
        }
        if (count <= KeptReports || unlinkat(folder, oldest, 0) != 0) {
            break;
        }
    }
    close(folder);
}

void WriteStack(int file) {
    void* frames[MaxFrames];
    const int count = backtrace(frames, MaxFrames);
    int pipeEnds[2];
    if (count <= 0 || pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return;
    }
    // The symbol lines come through a pipe so that each can be indented and ended by CR LF like the rest.
    backtrace_symbols_fd(frames, count, pipeEnds[1]);
    // The read below reports the end of the data only when no write end is open; with this one
    // left open, the loop would wait forever.
    close(pipeEnds[1]);
    char chunk[1024];
    bool lineStart = true;
    for (;;) {
        const ssize_t got = read(pipeEnds[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        for (ssize_t i = 0; i < got; ++i) {
            if (lineStart) {
                WriteAll(file, "   at ");
                lineStart = false;
            }
            if (chunk[i] == '\n') {
                WriteAll(file, "\r\n");
                lineStart = true;
            } else {
                WriteAll(file, std::string_view(&chunk[i], 1));
            }
        }
    }
    close(pipeEnds[0]);
}

// The final name appears only after the contents are written and flushed, and the marker only
// after that rename succeeds. Each early return leaves the later steps undone.
void WriteReport(int signal, const siginfo_t* info) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t nowMs = static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    const auto local = ToCivil(nowMs + static_cast<std::int64_t>(g_utcOffsetSeconds.load()) * 1000);

    char pathBuffer[PathCapacity + 64];
    FixedText path(pathBuffer, sizeof pathBuffer);
    path.Add(std::string_view(g_folder, g_folderLength)).Add("/crash-");
    path.Number(static_cast<std::uint64_t>(local.Year), 4).Number(local.Month, 2).Number(local.Day, 2).Add("-");
    path.Number(local.Hour, 2).Number(local.Minute, 2).Number(local.Second, 2).Add("-");
    path.Number(local.Millisecond, 3).Add(".txt");
    const auto reportPath = path.View();
    char partBuffer[PathCapacity + 80];
    FixedText part(partBuffer, sizeof partBuffer);
    part.Add(reportPath).Add(".part");

    MakeFolders();
    const int file = open(part.CString(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) {
        return;
    }
    WriteAll(file, std::string_view(g_header, g_headerLength));

    char lineBuffer[512];
    FixedText when(lineBuffer, sizeof lineBuffer);
    const std::int64_t startMs = g_startMs.load();
    const std::int64_t elapsedMs = startMs > 0 && nowMs > startMs ? nowMs - startMs : 0;
    std::int64_t minutes = elapsedMs / 60000;
    const std::int64_t rest = elapsedMs % 60000;
    // Rounds to the nearest minute, halves to the even one: 90000 ms is 1 minute and 30000 ms and
    // becomes 2, while 150000 ms stays at 2.
    if (rest > 30000 || (rest == 30000 && minutes % 2 == 1)) {
        ++minutes;
    }
    when.Add("When: ").Number(static_cast<std::uint64_t>(local.Year), 4).Add("-").Number(local.Month, 2);
    when.Add("-").Number(local.Day, 2).Add(" ").Number(local.Hour, 2).Add(":").Number(local.Minute, 2);
    when.Add(":").Number(local.Second, 2).Add(" local, ").Number(static_cast<std::uint64_t>(minutes));
    when.Add(" min after start\r\nOutcome: The app closed\r\n\r\n");
    WriteAll(file, when.View());

    if (const int shown = g_notesShown.load(); shown >= 0) {
        WriteAll(file, std::string_view(g_notes[shown].Text, g_notes[shown].Length));
    }

    FixedText error(lineBuffer, sizeof lineBuffer);
    error.Add("Fatal signal ").Add(SignalName(signal));
    // An abort carries no fault address, so si_addr means nothing there.
    if (signal != SIGABRT && info != nullptr) {
        error.Add(" at ").Hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
    }
    error.Add(")\r\n");
    WriteAll(file, error.View());
    WriteStack(file);
    fsync(file);
    close(file);
    if (rename(part.CString(), path.CString()) != 0) {
        return;
    }
    PruneReports();

    char markerBuffer[PathCapacity + 32];
    FixedText marker(markerBuffer, sizeof markerBuffer);
    marker.Add(std::string_view(g_folder, g_folderLength)).Add("/pending");
    char markerPartBuffer[PathCapacity + 48];
    FixedText markerPart(markerPartBuffer, sizeof markerPartBuffer);
    markerPart.Add(marker.View()).Add(".part");
    const int markerFile = open(markerPart.CString(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (markerFile < 0) {
        return;
    }
    WriteAll(markerFile, reportPath);
    fsync(markerFile);
    close(markerFile);
    rename(markerPart.CString(), marker.CString());
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    if (FatalSignals::ClaimEnding() && g_folderLength > 0) {
        WriteReport(signal, info);
    }
    errno = savedErrno;
    // The handler was reset to the default on entry; the signal is delivered again once this handler returns.
    raise(signal);
}

} // namespace

void FatalSignals::Install(const std::filesystem::path& folder, std::string_view headerLines) {
    const std::string& folderText = folder.native();
    // A path this long or longer is not copied, and on a first call the length then stays 0.
    // Shorter ones leave room in WriteReport's buffers for the 30 characters of the report name.
    if (folderText.size() < PathCapacity - 64) {
        std::memcpy(g_folder, folderText.c_str(), folderText.size() + 1);
        g_folderLength = folderText.size();
    }
    g_headerLength = std::min(headerLines.size(), HeaderCapacity);
    std::memcpy(g_header, headerLines.data(), g_headerLength);
    RefreshUtcOffset();

    // The first backtrace loads the unwinder, which allocates: do it now rather than inside a handler.
    void* warmUp[1];
    backtrace(warmUp, 1);

    stack_t alternate{};
    alternate.ss_sp = g_altStack;
    alternate.ss_size = sizeof g_altStack;
    sigaltstack(&alternate, nullptr);

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_RESETHAND restores the default action on entry, so the raise ends the process rather than
    // calling the handler again. SA_ONSTACK is needed because an overflowed stack has no room for
    // the handler, and SA_SIGINFO supplies the fault address.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    // With an empty mask the other fatal signals stay deliverable: a different one caused by the
    // handler itself enters OnFatalSignal again, loses the claim and ends the process.
    sigemptyset(&action.sa_mask);
    for (const int signal : FatalSignalNumbers) {
        sigaction(signal, &action, nullptr);
    }
}

void FatalSignals::PublishNotes(std::string_view recentActivity) {
    const int next = g_notesShown.load() == 0 ? 1 : 0;
    auto& buffer = g_notes[next];
    buffer.Length = std::min(recentActivity.size(), NotesCapacity);
    std::memcpy(buffer.Text, recentActivity.data(), buffer.Length);
    // Stored last, after text and length are complete. The choice of the next block is a separate
    // load, so callers must take turns.
    g_notesShown.store(next);
}

void FatalSignals::PublishStartTime(std::chrono::system_clock::time_point start) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(start.time_since_epoch()).count();
    g_startMs.store(static_cast<std::int64_t>(ms));
}

void FatalSignals::RefreshUtcOffset() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) {
        // Kept as a number because localtime_r may take the time-zone lock, which the handler must
        // avoid. On failure the former offset stays.
        g_utcOffsetSeconds.store(local.tm_gmtoff);
    }
}

bool FatalSignals::ClaimEnding() {
    return !g_ending.test_and_set();
}

} // namespace halvorn::app
