/*
 * Runs a small shell script through SpawnProgram and checks what the child receives: output on a
 * pipe, the extra descriptor as number 3, a process group of its own, and not the descriptor the
 * parent left open. The script reports its view as text, which the parent reads to the end before
 * it waits for the exit. A program that cannot be started must throw in the caller with the
 * system's error code.
 */
#include "common/ProgramSpawn.h"

#include "support/FakeProgram.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace halvorn {
namespace {

using halvorn::testing::TempDir;
using halvorn::testing::WriteFakeProgram;

// Reads until read gives 0 at the end or -1 on an error. A pipe ends once every copy of its write
// end is closed, so the caller must close its own first or this blocks for ever.
std::string ReadAll(int descriptor) {
    std::string text;
    std::array<char, 4096> chunk{};
    for (ssize_t got = 0; (got = ::read(descriptor, chunk.data(), chunk.size())) > 0;) {
        text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return text;
}

TEST(ProgramSpawn, HandsOverTheExtraDescriptorAndNoOtherOfOurs) {
    const TempDir folder;
    // Opened without close-on-exec, as a careless library might: it must still stay ours.
    // (Numbered far above the shell's own descriptors.)
    const int opened = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(opened, 0);
    // F_DUPFD gives the lowest free number from 50 up, and the copy has close-on-exec off.
    const int leaked = ::fcntl(opened, F_DUPFD, 50);
    ::close(opened);
    ASSERT_GE(leaked, 50);
    const int extra = ::open((folder / "extra").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(extra, 0);
    std::array<int, 2> pipe{};
    ASSERT_EQ(::pipe2(pipe.data(), O_CLOEXEC), 0);
    const auto program = WriteFakeProgram(
        folder / "fake", "for fd in /proc/$$/fd/*; do n=${fd##*/}; if [ \"$n\" -le 3 ]; then echo \"$n\"; fi; done\n"
                         "if [ -e /proc/$$/fd/" +
                             std::to_string(leaked) +
                             " ]; then echo leaked; fi\n"
                             "echo written >&3\necho \"group $(ps -o pgid= $$ | tr -d ' ')\"");
    const pid_t pid = SpawnProgram(program, {}, {.Output = pipe[1], .Errors = -1, .Extra = extra});
    ::close(pipe[1]);
    const std::string answer = ReadAll(pipe[0]);
    ::close(pipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(answer, "0\n1\n2\n3\ngroup " + std::to_string(pid) + "\n");
    ::lseek(extra, 0, SEEK_SET);
    // Parent and child share one file offset, which the script's echo moved on; without the rewind
    // to 0 this would read nothing.
    EXPECT_EQ(ReadAll(extra), "written\n");
    ::close(extra);
    ::close(leaked);
}

TEST(ProgramSpawn, AProgramTheSystemRefusesFailsWithItsReason) {
    const TempDir folder;
    try {
        SpawnProgram(folder / "missing", {}, {});
        ADD_FAILURE() << "started";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }
}

} // namespace
} // namespace halvorn
