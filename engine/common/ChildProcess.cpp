#include "common/ChildProcess.h"

#include "common/OperationErrors.h"
#include "common/ProgramSpawn.h"
#include "common/RunMarks.h"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace halvorn {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t LongestLine = std::size_t{1} << 20;
constexpr std::size_t KeptErrors = std::size_t{64} << 10;
constexpr std::size_t KeptOutput = std::size_t{16} << 20;
constexpr std::size_t ReadChunk = std::size_t{64} << 10;
// A program asked to stop gets this long to end before its group is killed outright.
constexpr std::chrono::milliseconds GraceAfterTerm{500};
// How often the waiting side looks at the program once both streams have ended, and while it is being stopped.
constexpr std::chrono::milliseconds Nap{10};
// Once the program has exited, streams that something it left behind still holds open are read this long more.
constexpr std::chrono::seconds StreamsAfterExit{2};
constexpr std::string_view MarkPrefix = "veldrin-run-";

void CloseDescriptor(int& descriptor) {
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
}

// Splits a stream into lines as it arrives, cutting over-long ones.
class LineSplitter {
public:
    explicit LineSplitter(const ChildProcess::LineReceiver& receiver) : m_receiver(receiver) {}

    void Take(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t end = bytes.find('\n');
            const std::string_view piece = bytes.substr(0, end);
            if (!m_skipping) {
                m_line.append(piece.substr(0, LongestLine - std::min(LongestLine, m_line.size())));
            }
            if (end == std::string_view::npos) {
                if (m_line.size() >= LongestLine && !m_skipping) {
                    Deliver();
                    m_skipping = true;
                }
                return;
            }
            if (!m_skipping) {
                Deliver();
            }
            m_skipping = false;
            bytes.remove_prefix(end + 1);
        }
    }

    // The last line, when the stream ended without a line feed.
    void End() {
        if (!m_line.empty() && !m_skipping) {
            Deliver();
        }
    }

private:
    void Deliver() {
        if (!m_line.empty() && m_line.back() == '\r') {
            m_line.pop_back();
        }
        if (m_receiver) {
            m_receiver(m_line);
        }
        m_line.clear();
    }

    const ChildProcess::LineReceiver& m_receiver;
    std::string m_line;
    bool m_skipping = false;
};

// Reads one stream to its end, or until `wake` is signalled (the program was killed, but something outside its
// group may still hold the stream open).
void Drain(int descriptor, int wake, LineSplitter& splitter) {
    std::vector<char> chunk(ReadChunk);
    while (true) {
        std::array<pollfd, 2> watched{pollfd{descriptor, POLLIN, 0}, pollfd{wake, POLLIN, 0}};
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "waiting for an outside program's output");
        }
        if ((watched[1].revents & POLLIN) != 0 && (watched[0].revents & POLLIN) == 0) {
            return;
        }
        const ssize_t got = ::read(descriptor, chunk.data(), chunk.size());
        if (got > 0) {
            splitter.Take(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
        } else if (got == 0) {
            splitter.End();
            return;
        } else if (errno != EINTR && errno != EAGAIN) {
            throw std::system_error(errno, std::generic_category(), "reading an outside program's output");
        }
    }
}

// "within 30 minutes" or "within 15 seconds".
std::string LimitText(std::chrono::milliseconds limit) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    if (seconds >= 60 && seconds % 60 == 0) {
        return fmt::format("{} minute{}", seconds / 60, seconds == 60 ? "" : "s");
    }
    return fmt::format("{} second{}", seconds, seconds == 1 ? "" : "s");
}

// Whether the program has exited, leaving it unreaped.
bool HasExited(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

ChildExit ExitOf(int status, std::string errors) {
    if (WIFSIGNALED(status)) {
        return {.ExitCode = -1, .Signal = WTERMSIG(status), .Errors = std::move(errors)};
    }
    return {.ExitCode = WEXITSTATUS(status), .Signal = 0, .Errors = std::move(errors)};
}

void AppendKept(std::string& kept, std::string_view line, std::size_t cap) {
    if (kept.size() + line.size() + 1 <= cap) {
        kept.append(line);
        kept.push_back('\n');
    }
}

} // namespace

std::string ChildExit::Describe(std::string_view name) const {
    if (Signal != 0) {
        const char* description = ::sigdescr_np(Signal);
        return fmt::format("{} was stopped by signal {} ({}).", name, Signal,
                           description != nullptr ? description : "an unknown signal");
    }
    return fmt::format("{} stopped with code {}.", name, ExitCode);
}

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                           Options options)
    : m_name(options.Name.empty() ? program.filename().string() : std::move(options.Name)),
      m_mark(options.RunMark.empty() ? RunMarks::New(MarkPrefix) : std::move(options.RunMark)) {
    std::array<int, 2> output{-1, -1};
    std::array<int, 2> errors{-1, -1};
    if (::pipe2(output.data(), O_CLOEXEC) != 0 || ::pipe2(errors.data(), O_CLOEXEC) != 0) {
        const int code = errno;
        for (int& end : output) {
            CloseDescriptor(end);
        }
        throw std::system_error(code, std::generic_category(), "opening pipes to an outside program");
    }
    try {
        m_pid = SpawnProgram(program, arguments, {.Output = output[1], .Errors = errors[1], .Extra = -1},
                             options.WorkingFolder, {.DieWithUs = true, .RunMark = m_mark});
    } catch (...) {
        for (int& end : output) {
            CloseDescriptor(end);
        }
        for (int& end : errors) {
            CloseDescriptor(end);
        }
        m_pid = -1;
        m_reaped = true;
        throw;
    }
    // Only the program may hold the writing ends, so that its end is the end of the streams.
    CloseDescriptor(output[1]);
    CloseDescriptor(errors[1]);
    m_output = output[0];
    m_errors = errors[0];
}

ChildProcess::~ChildProcess() {
    if (!m_reaped) {
        KillAndReap(true);
    }
    CloseDescriptor(m_output);
    CloseDescriptor(m_errors);
}

int ChildProcess::KillAndReap(bool atOnce) {
    // The program is not reaped until its group has had SIGKILL: while it is a zombie its id cannot name another
    // process group.
    if (!atOnce) {
        ::kill(-m_pid, SIGTERM);
        const auto giveUp = Clock::now() + GraceAfterTerm;
        while (Clock::now() < giveUp && !HasExited(m_pid)) {
            std::this_thread::sleep_for(Nap);
        }
    }
    return EndRun();
}

int ChildProcess::EndRun() {
    ::kill(-m_pid, SIGKILL);
    RunMarks::KillMarked(m_mark);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_reaped = true;
    return status;
}

ChildExit ChildProcess::Finish(std::stop_token stop, const LineReceiver& onOutput, const LineReceiver& onError,
                               std::optional<std::chrono::milliseconds> timeLimit) {
    const Clock::time_point deadline = timeLimit ? Clock::now() + *timeLimit : Clock::time_point::max();
    std::string errors;
    const LineReceiver keepErrors = [&](std::string_view line) {
        AppendKept(errors, line, KeptErrors);
        if (onError) {
            onError(line);
        }
    };
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
        throw std::system_error(errno, std::generic_category(), "waiting for an outside program");
    }

    std::mutex mutex;
    std::condition_variable changed;
    int streamsEnded = 0;
    bool stopRequested = false;
    std::exception_ptr failure;
    const auto reader = [&](int descriptor, const LineReceiver& receiver) {
        LineSplitter splitter(receiver);
        try {
            Drain(descriptor, wake, splitter);
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!failure) {
                failure = std::current_exception();
            }
        }
        {
            const std::lock_guard lock(mutex);
            ++streamsEnded;
        }
        changed.notify_all();
    };
    std::thread outputReader;
    std::thread errorReader;
    const auto wakeReaders = [&] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
        if (outputReader.joinable()) {
            outputReader.join();
        }
        if (errorReader.joinable()) {
            errorReader.join();
        }
        ::close(wake);
    };
    try {
        outputReader = std::thread(reader, m_output, std::cref(onOutput));
        errorReader = std::thread(reader, m_errors, std::cref(keepErrors));
    } catch (...) {
        KillAndReap(true);
        wakeReaders();
        throw;
    }
    const std::stop_callback onStop(stop, [&] {
        {
            const std::lock_guard lock(mutex);
            stopRequested = true;
        }
        changed.notify_all();
    });

    std::optional<int> status;
    std::optional<Clock::time_point> exitedAt;
    bool stopped = false;
    bool overran = false;
    while (!status) {
        bool streamsDone = false;
        bool readerFailed = false;
        {
            std::unique_lock lock(mutex);
            // Once both streams have ended (or the program has exited) its end is looked at every nap.
            if (streamsEnded == 2 || exitedAt) {
                changed.wait_for(lock, Nap, [&] { return stopRequested || failure; });
            } else {
                changed.wait_for(lock, Nap, [&] { return stopRequested || failure || streamsEnded == 2; });
            }
            stopped = stopRequested;
            streamsDone = streamsEnded == 2;
            readerFailed = failure != nullptr;
        }
        const Clock::time_point now = Clock::now();
        overran = now >= deadline;
        // A stream no longer read would fill its pipe and hold the program up for ever: a reader's failure ends
        // the program as a stop does.
        if (stopped || overran || readerFailed) {
            KillAndReap(false);
            break;
        }
        if (!exitedAt && HasExited(m_pid)) {
            exitedAt = now;
        }
        // The program has exited: what it left behind (holding its streams, or not) goes with it.
        if (exitedAt && (streamsDone || now - *exitedAt >= StreamsAfterExit)) {
            status = EndRun();
        }
    }
    wakeReaders();
    if (stopped) {
        throw Cancelled();
    }
    if (overran) {
        throw ToolError(fmt::format("{} did not finish within {}: it was stopped.", m_name, LimitText(*timeLimit)));
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return ExitOf(*status, std::move(errors));
}

ChildOutput ChildProcess::RunToEnd(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                   std::stop_token stop, std::optional<std::chrono::milliseconds> timeLimit) {
    ChildProcess child(program, arguments);
    ChildOutput result;
    result.Exit = child.Finish(
        std::move(stop), [&](std::string_view line) { AppendKept(result.Output, line, KeptOutput); }, {}, timeLimit);
    return result;
}

} // namespace halvorn
