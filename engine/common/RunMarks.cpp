#include "common/RunMarks.h"

#include "common/ScratchFolder.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace halvorn::RunMarks {

namespace {

// A round that still finds marked processes after this many is given up: something keeps starting them faster
// than they die, and the next sweep tries again.
constexpr int MostRounds = 50;
// More environment than any program is started with; a longer one is read this far.
constexpr std::size_t LongestEnvironment = std::size_t{4} << 20;

// A process descriptor, so that a signal reaches the process that was looked at even if its id is taken again.
class ProcessHandle {
public:
    explicit ProcessHandle(pid_t pid) : m_descriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
    ~ProcessHandle() {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
    }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    bool Valid() const { return m_descriptor >= 0; }
    bool Kill() const { return ::syscall(SYS_pidfd_send_signal, m_descriptor, SIGKILL, nullptr, 0) == 0; }

private:
    int m_descriptor;
};

// Whether the environment the process was started with holds the entry exactly.
bool Carries(pid_t pid, std::string_view entry) {
    const std::string path = "/proc/" + std::to_string(pid) + "/environ";
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    std::string environment;
    char chunk[16384];
    while (environment.size() < LongestEnvironment) {
        const ssize_t got = ::read(file, chunk, sizeof chunk);
        if (got > 0) {
            environment.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(file);
    for (std::size_t start = 0; start < environment.size();) {
        const std::size_t end = environment.find('\0', start);
        const std::string_view one =
            std::string_view(environment).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (one == entry) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

// The ids of this user's processes (other than this one) that carry the entry.
std::vector<pid_t> Marked(std::string_view entry) {
    std::vector<pid_t> found;
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) {
        return found;
    }
    const uid_t user = ::getuid();
    const pid_t self = ::getpid();
    while (const dirent* item = ::readdir(processes)) {
        const std::string_view name = item->d_name;
        pid_t pid = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (error != std::errc() || end != name.data() + name.size() || pid <= 0 || pid == self) {
            continue;
        }
        struct stat owner {};
        if (::fstatat(::dirfd(processes), item->d_name, &owner, 0) != 0 || owner.st_uid != user) {
            continue;
        }
        if (Carries(pid, entry)) {
            found.push_back(pid);
        }
    }
    ::closedir(processes);
    return found;
}

} // namespace

std::string New(std::string_view prefix) {
    return NewScratchName(prefix);
}

int KillMarked(std::string_view mark) noexcept {
    if (mark.empty()) {
        return 0;
    }
    int killed = 0;
    try {
        const std::string entry = std::string(Variable) + "=" + std::string(mark);
        // A process that has had its SIGKILL may still be seen for a moment while it dies; it cannot start
        // another any more, so it is not counted or looked for again.
        std::set<pid_t> ended;
        for (int round = 0; round < MostRounds; ++round) {
            int thisRound = 0;
            for (const pid_t pid : Marked(entry)) {
                if (ended.contains(pid)) {
                    continue;
                }
                // The handle is taken before the mark is looked at again, so the signal goes to that process.
                const ProcessHandle handle(pid);
                if (handle.Valid() && Carries(pid, entry) && handle.Kill()) {
                    ended.insert(pid);
                    ++thisRound;
                }
            }
            if (thisRound == 0) {
                break;
            }
            killed += thisRound;
        }
    } catch (const std::exception&) {
        // Out of memory while listing: the rest is left for the next sweep.
    }
    return killed;
}

} // namespace halvorn::RunMarks
