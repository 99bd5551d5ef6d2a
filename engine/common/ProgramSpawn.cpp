#include "common/ProgramSpawn.h"

#include "common/RunMarks.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace halvorn {

namespace {

constexpr int ExtraDescriptor = SpawnDescriptors::ExtraNumber;
// The child's own stack until it becomes the program: it calls only a few system calls.
constexpr std::size_t ChildStackBytes = std::size_t{256} << 10;
// What the child exits with when it could not become the program (its reason goes back through the plan).
constexpr int NotStarted = 127;

// Everything the child needs, prepared before it exists: between the start and the program the child shares our
// memory and may only make system calls (no allocation, no locks).
struct ChildPlan {
    const char* Program = nullptr;
    char* const* Arguments = nullptr;
    char* const* Environment = nullptr;
    SpawnDescriptors Descriptors;
    const char* WorkingFolder = nullptr; // none: ours
    bool DieWithUs = false;
    pid_t Parent = 0;
    int Error = 0; // the reason the child could not become the program, written by the child
};

// Makes `from` the child's `to`, kept across the program's start.
bool Move(int from, int to) {
    if (from == to) {
        const int flags = ::fcntl(to, F_GETFD);
        return flags >= 0 && ::fcntl(to, F_SETFD, flags & ~FD_CLOEXEC) == 0;
    }
    return ::dup2(from, to) == to;
}

// The child, until it becomes the program. Runs with every signal blocked (the caller's mask during the start).
int BecomeProgram(void* planAddress) {
    auto* plan = static_cast<ChildPlan*>(planAddress);
    const auto fail = [plan] {
        plan->Error = errno;
        ::_exit(NotStarted);
    };
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        ::sigaction(signal, &standard, nullptr); // refused for SIGKILL, SIGSTOP and the C library's own: no matter
    }
    if (::setpgid(0, 0) != 0) {
        fail();
    }
    if (plan->DieWithUs) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
            fail();
        }
        if (::getppid() != plan->Parent) {
            ::_exit(NotStarted); // we died before the tie was made
        }
    }
    const SpawnDescriptors& descriptors = plan->Descriptors;
    if ((descriptors.Output >= 0 && !Move(descriptors.Output, STDOUT_FILENO)) ||
        (descriptors.Errors >= 0 && !Move(descriptors.Errors, STDERR_FILENO)) ||
        (descriptors.Extra >= 0 && !Move(descriptors.Extra, ExtraDescriptor))) {
        fail();
    }
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing < 0 || (nothing != STDIN_FILENO && ::dup2(nothing, STDIN_FILENO) != STDIN_FILENO)) {
        fail();
    }
    // Every descriptor of this program is opened close-on-exec; this also keeps out any a library leaked.
    ::close_range(descriptors.Extra >= 0 ? ExtraDescriptor + 1 : ExtraDescriptor, ~0U, 0);
    if (plan->WorkingFolder != nullptr && ::chdir(plan->WorkingFolder) != 0) {
        fail();
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan->Program, plan->Arguments, plan->Environment);
    fail();
    return NotStarted;
}

// The child's stack, given back whatever happens.
class ChildStack {
public:
    ChildStack()
        : m_base(::mmap(nullptr, ChildStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1,
                        0)) {
        if (m_base == MAP_FAILED) {
            throw std::system_error(errno, std::generic_category(), "starting an outside program");
        }
    }
    ~ChildStack() { ::munmap(m_base, ChildStackBytes); }
    ChildStack(const ChildStack&) = delete;
    ChildStack& operator=(const ChildStack&) = delete;

    void* Top() const { return static_cast<char*>(m_base) + ChildStackBytes; } // stacks grow down here

private:
    void* m_base;
};

// Our environment with the run mark (any mark we carry ourselves replaced).
std::vector<std::string> EnvironmentWith(const std::string& mark) {
    std::vector<std::string> entries;
    const std::string prefix = std::string(RunMarks::Variable) + "=";
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) {
            entries.emplace_back(*entry);
        }
    }
    entries.push_back(prefix + mark);
    return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    pointers.reserve(words.size() + 1);
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

pid_t SpawnProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const SpawnDescriptors& descriptors, const std::filesystem::path& workingFolder,
                   const SpawnTies& ties) {
    const std::string programText = program.string();
    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    words.push_back(programText);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = Pointers(words);
    std::vector<std::string> environment;
    std::vector<char*> envp;
    if (!ties.RunMark.empty()) {
        environment = EnvironmentWith(ties.RunMark);
        envp = Pointers(environment);
    }
    const std::string folder = workingFolder.string();
    ChildPlan plan{.Program = programText.c_str(),
                   .Arguments = argv.data(),
                   .Environment = ties.RunMark.empty() ? environ : envp.data(),
                   .Descriptors = descriptors,
                   .WorkingFolder = workingFolder.empty() ? nullptr : folder.c_str(),
                   .DieWithUs = ties.DieWithUs,
                   .Parent = ::getpid(),
                   .Error = 0};
    const ChildStack stack;
    // The child shares our memory until it becomes the program (and we wait until then): no handler of ours may
    // run in it, so every signal stays blocked on this thread meanwhile.
    sigset_t all;
    sigfillset(&all);
    sigset_t previous;
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::clone(BecomeProgram, stack.Top(), CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0) {
        throw std::system_error(cloneError, std::system_category(), programText);
    }
    if (plan.Error != 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        throw std::system_error(plan.Error, std::system_category(), programText);
    }
    return pid;
}

} // namespace halvorn
