/*
 * Runs small shell scripts as real child processes and checks what comes back: lines, exit code or
 * signal, kept error text, and the exceptions that a stop, an overrun, a failing receiver or a
 * failed start raise. A test writes its script into a temporary folder, starts it by building a
 * ChildProcess and collects the result with Finish, or does both at once with RunToEnd. Where a
 * kill is expected, the process ids are looked up in /proc afterwards, so the cases need Linux.
 */
#include "common/ChildProcess.h"

#include "common/OperationErrors.h"
#include "support/Eventually.h"
#include "support/FakeProgram.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <pthread.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace halvorn {
namespace {

using namespace std::chrono_literals;
using halvorn::testing::TempDir;
using halvorn::testing::WriteFakeProgram;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Gathers the lines of one run. The receivers capture this, so the object must live until Finish
// returns. The mutex lets both receivers run on different threads; the tests read the vectors
// without it, once Finish has come back.
struct Lines {
    std::mutex Mutex;
    std::vector<std::string> Output;
    std::vector<std::string> Errors;
    ChildProcess::LineReceiver ToOutput() {
        return [this](std::string_view line) {
            const std::lock_guard lock(Mutex);
            Output.emplace_back(line);
        };
    }
    ChildProcess::LineReceiver ToErrors() {
        return [this](std::string_view line) {
            const std::lock_guard lock(Mutex);
            Errors.emplace_back(line);
        };
    }
};

// A killed process keeps its /proc entry as a zombie until its parent reaps it, so state Z counts
// as gone just like a missing stat file.
bool ProcessGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) {
        return true;
    }
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // In "4711 (sleep) S 1" the bracket that closes the name is at index 11, so the state letter
    // is at 13.
    const auto state = text.find(") ");
    return state != std::string::npos && text[state + 2] == 'Z';
}

TEST(ChildProcess, PassesLinesOfBothStreamsAndTheExitCode) {
    const TempDir folder;
    const auto program = WriteFakeProgram(folder / "fake", "echo \"out $1\"\nprintf 'crlf\\r\\n'\necho err >&2\n"
                                                           "printf 'no line feed'\nexit 3");
    Lines lines;
    // The argument holds a space and must still arrive as a single $1.
    ChildProcess child(program, {"one word"});
    const ChildExit exit = child.Finish({}, lines.ToOutput(), lines.ToErrors());
    EXPECT_EQ(exit.ExitCode, 3);
    EXPECT_EQ(exit.Signal, 0);
    EXPECT_EQ(exit.Errors, "err\n");
    // The three lines end in a line feed, in CR LF and in nothing; the receiver gets them without
    // their endings, the unfinished last one included.
    EXPECT_THAT(lines.Output, ElementsAre("out one word", "crlf", "no line feed"));
    EXPECT_THAT(lines.Errors, ElementsAre("err"));
}

TEST(ChildProcess, GivesTheProgramNoDescriptorButTheThreeAndNoInput) {
    const TempDir folder;
    // A descriptor this program opened without close-on-exec must still not reach the child.
    const int leaked = ::open("/dev/null", O_RDONLY);
    // Were one of the standard streams closed here, open would return its number, and the script
    // would take the child's own stream for the leak.
    ASSERT_GE(leaked, 3);
    // The loop prints numbers up to 2 only, because a shell may hold descriptors of its own above
    // that. The closing cat ends at once on /dev/null but would wait on an input that stays open.
    const auto program = WriteFakeProgram(
        folder / "fake", "for fd in /proc/$$/fd/*; do n=${fd##*/}; if [ \"$n\" -le 2 ]; then echo \"$n\"; fi; done\n"
                         "if [ -e /proc/$$/fd/" +
                             std::to_string(leaked) +
                             " ]; then echo leaked; fi\n"
                             "readlink /proc/$$/fd/0\ncat");
    const ChildOutput result = ChildProcess::RunToEnd(program, {}, {});
    ::close(leaked);
    EXPECT_EQ(result.Output, "0\n1\n2\n/dev/null\n");
}

TEST(ChildProcess, RunsInItsOwnGroupWithSignalsUnblocked) {
    const TempDir folder;
    // The masks are read by grep of itself: the shell blocks every signal for a moment each time it starts a
    // command, and grep inherits the mask the shell was given.
    const auto program =
        WriteFakeProgram(folder / "fake", "cut -d' ' -f5 /proc/$$/stat\n"
                                          "grep SigBlk /proc/self/status\ngrep SigIgn /proc/self/status");
    // A new process inherits the signal mask of the thread that creates it, so both signals are
    // blocked before the child is built. Unless the mask is cleared for the child, they show up in
    // its SigBlk line.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    ChildProcess child(program, {});
    const pid_t pid = child.Id();
    Lines lines;
    child.Finish({}, lines.ToOutput(), {});
    // Restored before the ASSERT, which leaves the test when it fails; the tests after it would
    // otherwise run with both signals blocked.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ASSERT_EQ(lines.Output.size(), 3u);
    // Field 5 of stat is the process group, which equals the process id only in the leader of a
    // group.
    EXPECT_EQ(lines.Output[0], std::to_string(pid));
    // SigBlk is printed as 16 hexadecimal digits; SIGINT (2) and SIGTERM (15) still blocked would
    // give 0000000000004002.
    EXPECT_THAT(lines.Output[1], HasSubstr("0000000000000000"));
}

TEST(ChildProcess, StopKillsTheWholeGroupAndEndsCancelled) {
    const TempDir folder;
    // The program ignores SIGTERM, so only the SIGKILL that follows ends it; its grandchild holds both streams.
    const auto program =
        WriteFakeProgram(folder / "fake", "trap '' TERM\nsleep 100 &\necho $!\nwhile :; do sleep 1; done");
    std::stop_source stop;
    std::mutex mutex;
    pid_t grandchild = 0;
    ChildProcess child(program, {});
    const pid_t pid = child.Id();
    EXPECT_THROW(child.Finish(stop.get_token(),
                              [&](std::string_view line) {
                                  const std::lock_guard lock(mutex);
                                  // The script prints this line after setting its trap and
                                  // starting the sleep, so a stop requested from here cannot come
                                  // too early for either.
                                  grandchild = std::stoi(std::string(line));
                                  stop.request_stop();
                              },
                              {}),
                 Cancelled);
    EXPECT_TRUE(ProcessGone(pid));
    // There is no /proc/0, so ProcessGone(0) is true: without this check a run that printed
    // nothing would pass.
    ASSERT_GT(grandchild, 0);
    // init reaps the orphan on its own time
    EXPECT_TRUE(testing::Eventually([&] { return ProcessGone(grandchild); })) << "the grandchild outlived the stop";
}

TEST(ChildProcess, AReceiverThatFailsStopsTheProgramAndItsErrorArrives) {
    const TempDir folder;
    // Once its first line is refused nobody reads its output: the program would block on the full pipe for ever.
    const auto program = WriteFakeProgram(folder / "chatty", "while :; do echo chatter; done");
    ChildProcess child(program, {});
    const pid_t pid = child.Id();
    // The empty token can never be stopped and no time limit is given, so the receiver's exception
    // is what has to end the endless loop.
    EXPECT_THAT([&] { child.Finish({}, [](std::string_view) { throw std::runtime_error("refused"); }, {}); },
                ::testing::ThrowsMessage<std::runtime_error>("refused"));
    EXPECT_TRUE(ProcessGone(pid));
}

TEST(ChildProcess, AnOverrunKillsTheProgramAsAToolError) {
    const TempDir folder;
    const auto program = WriteFakeProgram(folder / "slow", "sleep 100");
    ChildProcess child(program, {});
    const pid_t pid = child.Id();
    // No name is passed in, and the message uses the file name of the program.
    EXPECT_THAT([&] { child.Finish({}, {}, {}, 1s); },
                ::testing::ThrowsMessage<ToolError>("slow did not finish within 1 second: it was stopped."));
    EXPECT_TRUE(ProcessGone(pid));
}

TEST(ChildProcess, AProgramTheSystemCannotStartFailsWithTheReason) {
    const TempDir folder;
    // A file made by ofstream has no execute permission, hence EACCES for it and ENOENT for the
    // path that does not exist.
    std::ofstream(folder / "plain") << "not a program";
    for (const auto& [path, code] : {std::pair{folder / "missing", ENOENT}, std::pair{folder / "plain", EACCES}}) {
        try {
            ChildProcess child(path, {});
            ADD_FAILURE() << path << " started";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), code) << path;
        }
    }
}

TEST(ChildProcess, CutsOverlongLinesAndKeepsOnlyTheFirstErrors) {
    const TempDir folder;
    // The first line is 3,000,000 letters long. The receiver gets 1,048,576 of them; the other
    // 1,951,424 are dropped and must not turn up as further lines, so "after" is the second one.
    const auto program = WriteFakeProgram(
        folder / "fake", "head -c 3000000 /dev/zero | tr '\\0' a\necho\necho after\n"
                         "i=0; while [ $i -lt 2000 ]; do echo 'an error line of about fifty characters.....' >&2; "
                         "i=$((i+1)); done");
    Lines lines;
    ChildProcess child(program, {});
    const ChildExit exit = child.Finish({}, lines.ToOutput(), {});
    ASSERT_EQ(lines.Output.size(), 2u);
    EXPECT_EQ(lines.Output[0], std::string(std::size_t{1} << 20, 'a'));
    EXPECT_EQ(lines.Output[1], "after");
    // 2000 lines of 45 bytes make 90,000 bytes, more than the 65,536 that may be kept. The lower
    // bound of 61,440 shows that the text was cut near the limit and not thrown away. It is kept
    // even though no receiver for errors was given.
    EXPECT_LE(exit.Errors.size(), std::size_t{64} << 10);
    EXPECT_GT(exit.Errors.size(), std::size_t{60} << 10);
}

// Waits (with a deadline) until the process is gone or a zombie; init reaps orphans on its own time.
bool EndsSoon(pid_t pid) {
    return testing::Eventually([&] { return ProcessGone(pid); });
}

// The process id written in the file, once it is there; 0 when none came.
pid_t PidIn(const std::filesystem::path& file) {
    pid_t pid = 0;
    // The file is opened afresh on each try. The shell creates it empty before echo writes to it,
    // and reading a number from an empty file fails, which counts as not there yet.
    testing::Eventually([&] {
        std::ifstream in(file);
        return static_cast<bool>(in >> pid) && pid > 0;
    });
    return pid > 0 ? pid : 0;
}

TEST(ChildProcess, AProgramThatExitsLeavingItsStreamsHeldEndsAfterAGraceWithWhatItLeftKilled) {
    const TempDir folder;
    // The child holds both streams open for 100 s after the program itself has said its last line and exited.
    const auto program = WriteFakeProgram(folder / "fake", "sleep 100 &\necho $! > '" +
                                                               (folder / "child.txt").string() +
                                                               "'\necho done\nexit 4");
    Lines lines;
    ChildProcess child(program, {});
    // The sleep keeps both pipes open, so waiting for the end of the streams alone would take 100
    // s. The exit code must still be the program's own, and what was left behind is no error.
    const ChildExit exit = child.Finish({}, lines.ToOutput(), {});
    EXPECT_EQ(exit.ExitCode, 4);
    EXPECT_THAT(lines.Output, ElementsAre("done"));
    const pid_t left = PidIn(folder / "child.txt");
    ASSERT_GT(left, 0);
    EXPECT_TRUE(EndsSoon(left));
}

TEST(ChildProcess, AStopEndsAChildThatLeftTheGroupInASessionOfItsOwn) {
    const TempDir folder;
    const auto marker = folder / "child.txt";
    // setsid gives the inner shell a new session and with it a new process group, so a signal to
    // the program's group does not reach it. It writes its id, and exec keeps that id for the
    // sleep. The outer loop waits until the file has content, so "ready", and the stop it sets
    // off, come after the child has left the group.
    const auto program = WriteFakeProgram(folder / "fake", "setsid sh -c 'echo $$ > \"" + marker.string() +
                                                               "\"; exec sleep 100' &\n"
                                                               "while [ ! -s '" + marker.string() +
                                                               "' ]; do sleep 0.05; done\n"
                                                               "echo ready\nwhile :; do sleep 1; done");
    std::stop_source stop;
    ChildProcess child(program, {});
    EXPECT_THROW(child.Finish(stop.get_token(), [&](std::string_view) { stop.request_stop(); }, {}), Cancelled);
    const pid_t escaped = PidIn(marker);
    ASSERT_GT(escaped, 0);
    EXPECT_TRUE(EndsSoon(escaped));
}

TEST(ChildProcess, TheRunsMarkReachesWhatTheProgramStarts) {
    const TempDir folder;
    // The single quotes leave the variable to the inner shell, so the mark has to pass through the
    // environment of the program into that of its child.
    const auto program = WriteFakeProgram(folder / "fake", "sh -c 'echo $HALVORN_RUN_MARK'");
    ChildProcess child(program, {}, {.WorkingFolder = {}, .Name = {}, .RunMark = "veldrin-test-0123456789ab"});
    Lines lines;
    child.Finish({}, lines.ToOutput(), {});
    EXPECT_THAT(lines.Output, ElementsAre("veldrin-test-0123456789ab"));
}

TEST(ChildProcess, ASignalEndingTheProgramIsReported) {
    const TempDir folder;
    const auto program = WriteFakeProgram(folder / "fake", "kill -9 $$");
    ChildProcess child(program, {});
    const ChildExit exit = child.Finish({}, {}, {});
    // A program ended by a signal has no exit code: -1 stands in its place, and Signal is then not
    // 0.
    EXPECT_EQ(exit.ExitCode, -1);
    EXPECT_EQ(exit.Signal, SIGKILL);
    EXPECT_EQ(exit.Describe("Fake"), "Fake was stopped by signal 9 (Killed).");
    // With Signal 0, Describe words the exit code instead.
    EXPECT_EQ((ChildExit{.ExitCode = 3, .Signal = 0, .Errors = {}}.Describe("Fake")), "Fake stopped with code 3.");
}

} // namespace
} // namespace halvorn
