#include "services/InstanceLock.h"
#include "services/InstanceMessage.h"
#include "services/InstanceSocket.h"
#include "main/SingleInstance.h"

#include "support/Process.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::RunProcess;

constexpr auto Patience = std::chrono::seconds(60); // how long a step may take on a loaded machine before it fails
constexpr auto FilesLine = "Files to open: ";

std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The program running in the background as the first start, its error output going to a file.
class RunningProgram {
public:
    explicit RunningProgram(const fs::path& errors) : m_errors(errors) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string program = VELDRIN_PATH;
        char* argv[] = {program.data(), nullptr};
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~RunningProgram() { Kill(SIGTERM); }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    void Kill(int signal) {
        if (m_pid > 0) {
            kill(m_pid, signal);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    bool Running() const { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }
    pid_t Pid() const { return m_pid; }
    std::string Errors() const { return ReadAll(m_errors); }

private:
    fs::path m_errors;
    pid_t m_pid = -1;
};

// Each test has its own data, configuration and runtime folders, so the programs it starts meet only each other.
class SingleInstanceProcesses : public ::testing::Test {
protected:
    SingleInstanceProcesses() {
        fs::create_directories(m_folders.Root() / "run");
        fs::permissions(m_folders.Root() / "run", fs::perms::owner_all);
    }

    fs::path Socket() const { return InstanceSocket::PathFor(SingleInstance::LockPath()); }

    fs::path Frame(const std::string& name) const {
        const auto path = m_folders.Root() / "frames" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "frame";
        return path;
    }

    // A later start with these arguments; it must end by itself.
    void StartAgain(const std::vector<std::string>& arguments) const {
        std::vector<std::string> all{"10", VELDRIN_PATH};
        all.insert(all.end(), arguments.begin(), arguments.end());
        const auto result = RunProcess("timeout", all);
        EXPECT_EQ(result.ExitCode, 0) << "a later start did not end by itself: " << result.Errors;
        EXPECT_EQ(result.Errors, "");
    }

    // Sends a frame's path straight to the socket and waits until the program names it: every message sent before
    // it has then been handled, because the program reads one connection after another.
    void Settle(const RunningProgram& program) const {
        const auto marker = Frame("marker-" + std::to_string(m_markers++) + ".fits");
        InstanceSocket::Send(Socket(), {marker.string()});
        ASSERT_TRUE(WaitFor([&] { return program.Errors().find(marker.string()) != std::string::npos; }))
            << program.Errors();
    }

    bool Listening() const {
        struct stat status {};
        return stat(Socket().c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
    }

    // The process that holds "instance.lock", or none. Only asks: taking the lock to find out, even for a moment,
    // would turn away a start that tries it in that moment.
    static std::optional<pid_t> LockHolder() {
        const int file = open(SingleInstance::LockPath().c_str(), O_RDWR | O_CLOEXEC);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        const bool asked = file >= 0 && fcntl(file, F_GETLK, &probe) == 0;
        if (file >= 0) {
            close(file);
        }
        return asked && probe.l_type != F_UNLCK ? std::optional<pid_t>(probe.l_pid) : std::nullopt;
    }

    // Someone answers on the socket (an empty connection is no message).
    bool Connectable() const {
        const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, Socket().c_str(), sizeof address.sun_path - 1);
        const bool connected = connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(client);
        return connected;
    }

    testing::UserFolders m_folders;
    testing::ScopedVariable m_runtime{"XDG_RUNTIME_DIR", (m_folders.Root() / "run").string()};
    mutable int m_markers = 0;
};

TEST_F(SingleInstanceProcesses, LaterStartHandsItsFilesOverOnceInOrderAndEnds) {
    RunningProgram first(m_folders.Root() / "first.err");
    ASSERT_TRUE(WaitFor([&] { return Listening(); })) << first.Errors();
    EXPECT_EQ(fs::status(Socket().parent_path()).permissions(), fs::perms::owner_all);
    Settle(first); // files that come before the window exists wait and arrive with the next list

    const auto b = Frame("b.fits");
    const auto a = Frame("a b.fit");
    const auto notes = Frame("notes.txt");
    StartAgain({b.string(), a.string(), notes.string(), "--night", b.string(), "orbisk://signin?code=secret"});
    StartAgain({}); // a plain later start sends nothing
    Settle(first);

    const auto errors = first.Errors();
    EXPECT_EQ(Count(errors, FilesLine + b.string() + "; " + a.string() + "\n"), 1u) << errors;
    EXPECT_EQ(Count(errors, FilesLine), 3u) << errors; // that list and two markers, nothing from the plain start
    EXPECT_THAT(errors, Not(HasSubstr("secret")));
    EXPECT_TRUE(first.Running());
}

// Without a runtime folder, a name another user took first in the temporary folder no longer turns the hand-over
// off: both starts meet in the cache folder instead.
TEST_F(SingleInstanceProcesses, AFallbackFolderTakenFirstDoesNotStopTheHandOver) {
    const testing::TempDir temporary;
    const testing::ScopedVariable tmpdir{"TMPDIR", temporary.Path().string()};
    const testing::ScopedVariable cache{"XDG_CACHE_HOME", (m_folders.Root() / "cache").string()};
    m_runtime.Set(std::nullopt);
    std::ofstream(temporary / ("Halvorn-" + std::to_string(geteuid()))) << "taken";
    ASSERT_EQ(Socket().parent_path(), m_folders.Root() / "cache" / "Halvorn" / "instance");

    RunningProgram first(m_folders.Root() / "first.err");
    ASSERT_TRUE(WaitFor([&] { return Listening(); })) << first.Errors();
    const auto frame = Frame("m33.fits");
    StartAgain({frame.string()});
    ASSERT_TRUE(WaitFor([&] { return first.Errors().find(frame.string()) != std::string::npos; })) << first.Errors();
    EXPECT_THAT(first.Errors(), Not(HasSubstr("second window")));
}

// A folder named on a later start's command line reaches the running program, which scans it.
TEST_F(SingleInstanceProcesses, LaterStartHandsAFolderOver) {
    RunningProgram first(m_folders.Root() / "first.err");
    ASSERT_TRUE(WaitFor([&] { return Listening(); })) << first.Errors();
    Settle(first);
    const auto night = Frame("night/m31_001.fits").parent_path();
    StartAgain({night.string()});
    Settle(first);
    EXPECT_EQ(Count(first.Errors(), FilesLine + night.string() + "\n"), 1u) << first.Errors();
    EXPECT_TRUE(first.Running());
}

TEST_F(SingleInstanceProcesses, KilledProgramLeavesNoLockBehind) {
    {
        RunningProgram killed(m_folders.Root() / "killed.err");
        ASSERT_TRUE(WaitFor([&] { return Listening(); })) << killed.Errors();
        killed.Kill(SIGKILL);
    }
    ASSERT_TRUE(Listening()) << "its socket is left behind";
    RunningProgram next(m_folders.Root() / "next.err");
    // The next start takes the lock and replaces the socket with its own.
    ASSERT_TRUE(WaitFor([&] { return LockHolder() == next.Pid() && Connectable(); })) << next.Errors();
    const auto frame = Frame("m31.fits");
    StartAgain({frame.string()});
    ASSERT_TRUE(WaitFor([&] { return next.Errors().find(frame.string()) != std::string::npos; })) << next.Errors();
}

// A program the running one starts holds a copy of each of its descriptors until it replaces itself. When the
// running program ends in that moment, the copy must not keep the lock: the next start would find it held, hand
// its files to a socket nobody reads and end without a window.
TEST_F(SingleInstanceProcesses, DescriptorsCopiedIntoAChildKeepNoLock) {
    auto holder = std::make_unique<InstanceLock>(SingleInstance::LockPath());
    ASSERT_EQ(holder->TryLock(), InstanceLock::Outcome::Held);
    const pid_t child = fork();
    if (child == 0) {
        pause(); // holds the copies until it is killed
        _exit(0);
    }
    ASSERT_GT(child, 0);
    holder.reset(); // the holder ends; its child lives on
    RunningProgram next(m_folders.Root() / "next.err");
    const bool took = WaitFor([&] { return LockHolder() == next.Pid() && Connectable(); });
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(took) << next.Errors();
    const auto frame = Frame("m42.fits");
    StartAgain({frame.string()});
    ASSERT_TRUE(WaitFor([&] { return next.Errors().find(frame.string()) != std::string::npos; })) << next.Errors();
}

TEST_F(SingleInstanceProcesses, OversizedMessagesAreDroppedAndTheNextArrives) {
    RunningProgram first(m_folders.Root() / "first.err");
    ASSERT_TRUE(WaitFor([&] { return Listening(); })) << first.Errors();
    const auto tooLong = Frame("too-long.fits");
    const auto tooMany = Frame("too-many.fits");
    const auto atLimit = Frame("at-limit.fits");
    InstanceSocket::Send(Socket(), {tooLong.string(), std::string(InstanceMessage::MaxBytes, 'x')});
    std::vector<std::string> lines(InstanceMessage::MaxLines, "x");
    lines.front() = atLimit.string();
    InstanceSocket::Send(Socket(), lines);
    lines.front() = tooMany.string();
    lines.push_back("x");
    InstanceSocket::Send(Socket(), lines);
    Settle(first);
    const auto errors = first.Errors();
    EXPECT_THAT(errors, Not(HasSubstr(tooLong.string())));
    EXPECT_THAT(errors, Not(HasSubstr(tooMany.string())));
    EXPECT_THAT(errors, HasSubstr(atLimit.string()));
}

TEST_F(SingleInstanceProcesses, AnotherUserIsNotHeard) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "starting a process as another user needs root";
    }
    RunningProgram first(m_folders.Root() / "first.err");
    ASSERT_TRUE(WaitFor([&] { return Listening(); })) << first.Errors();
    const auto frame = Frame("from-nobody.fits");
    const auto sendAsNobody = [&] {
        return RunProcess("runuser", {"-u", "nobody", "--", HALVORN_PYTHON, "-c",
                                      "import socket, sys\n"
                                      "s = socket.socket(socket.AF_UNIX)\n"
                                      "s.connect(sys.argv[1])\n"
                                      "try:\n"
                                      "    s.sendall(sys.argv[2].encode() + b'\\r\\n')\n"
                                      "except OSError:\n"
                                      "    pass  # refused at once\n",
                                      Socket().string(), frame.string()});
    };
    EXPECT_NE(sendAsNobody().ExitCode, 0) << "the socket's folder is closed to other users";
    // Even with every folder on the way opened, the peer's user id keeps the message out.
    for (const auto& open : {m_folders.Root(), m_folders.Root() / "run", Socket().parent_path()}) {
        chmod(open.c_str(), 0711);
    }
    chmod(Socket().c_str(), 0777);
    const auto opened = sendAsNobody();
    EXPECT_EQ(opened.ExitCode, 0) << opened.Errors;
    chmod(Socket().parent_path().c_str(), 0700); // our own starts hand nothing to a folder open to others
    Settle(first);
    EXPECT_THAT(first.Errors(), Not(HasSubstr(frame.string())));
}

TEST_F(SingleInstanceProcesses, UnusableLockStillStartsTheProgram) {
    fs::create_directories(SingleInstance::LockPath()); // "instance.lock" is a folder
    const auto result = RunProcess("timeout", {"--signal=TERM", "3", VELDRIN_PATH});
    EXPECT_EQ(result.ExitCode, 124) << "the program did not keep running: " << result.Errors;
    EXPECT_THAT(result.Errors, HasSubstr("Another start of Veldrin will open a second window"));
}

} // namespace
} // namespace halvorn::app
