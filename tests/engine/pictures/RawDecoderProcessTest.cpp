#include "pictures/raw/RawDecoderProcess.h"

#include "common/ReaderErrors.h"
#include "pictures/raw/RawDecodeStopped.h"
#include "pictures/raw/RawDecoderAnswer.h"
#include "pictures/raw/RawDecoderProgram.h"
#include "support/Eventually.h"
#include "support/ProcessWatch.h"
#include "support/TempDir.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <stop_token>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace halvorn {
namespace {

using halvorn::testing::ProcessEnds;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using namespace std::chrono_literals;

// Decoders that misbehave, as small shell scripts run in the decoder's place. "$ANSWER" is a sound answer for a 16 x
// 16 frame with its mosaic and "$MOSAIC" that mosaic, written beforehand; each script gets the mode and the file as
// the decoder would, and the mosaic file on descriptor 3.
class RawDecoderProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        const RawFrameInfo info{.Make = "Canon",
                                .Model = "EOS 6D",
                                .Width = 16,
                                .Height = 16,
                                .Pattern = "RGGB",
                                .BlackLevel = 2048,
                                .WhiteLevel = 16383};
        const int descriptor = ::open(m_answer.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(descriptor, 0);
        RawDecoderAnswer::WriteFrame(descriptor, info);
        ::close(descriptor);
        std::ofstream mosaic(m_mosaic, std::ios::binary);
        for (std::uint16_t value = 0; value < 256; ++value) {
            const std::uint16_t sample = value * 97;
            mosaic.write(reinterpret_cast<const char*>(&sample), sizeof sample);
        }
        std::ofstream(m_frame) << "any bytes";
    }

    // A decoder program whose body is `script`.
    std::filesystem::path StandIn(const std::string& script) const {
        const auto path = m_folder / "decoder.sh";
        {
            std::ofstream(path) << "#!/bin/sh\nANSWER='" << m_answer.string() << "'\nMOSAIC='" << m_mosaic.string()
                                << "'\n"
                                << script << "\n";
        }
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    RawFrameInfo Run(const std::string& script, std::chrono::milliseconds timeLimit = 10s) const {
        const RawDecoderProcess decoded(StandIn(script), m_frame, true, timeLimit);
        return decoded.Info();
    }

    halvorn::testing::TempDir m_folder;
    std::filesystem::path m_answer = m_folder / "answer.bin";
    std::filesystem::path m_mosaic = m_folder / "mosaic.bin";
    std::filesystem::path m_frame = m_folder / "IMG_0001.cr2";
};

constexpr const char* AnswerWell = "cat \"$MOSAIC\" >&3; exec cat \"$ANSWER\"";

// Every run has waited for its process: nothing is left to reap, not even a zombie.
void ExpectNoChildLeft() {
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(RawDecoderProcessTest, ReadsTheAnswerOfADecoderThatEndsWell) {
    {
        const RawDecoderProcess decoded(StandIn(AnswerWell), m_frame, true, 10s);
        EXPECT_EQ(decoded.Info().Model, "EOS 6D");
        const auto mosaic = decoded.Mosaic();
        ASSERT_EQ(mosaic.size(), 256u);
        for (std::size_t i = 0; i < mosaic.size(); ++i) {
            ASSERT_EQ(mosaic[i], static_cast<std::uint16_t>(i * 97)) << i;
        }
    }
    ExpectNoChildLeft();
}

TEST_F(RawDecoderProcessTest, PassesTheModeThePathAndTheReaderAsTheyAre) {
    // A name a shell would split, expand or run: it must reach the decoder as one argument, untouched.
    m_frame = m_folder / "M 31 $(touch pwned) ;`x`.cr2";
    std::ofstream(m_frame) << "x";
    const auto script = "[ \"$#\" = 3 ] && [ \"$1\" = pixels ] && [ \"$2\" = '" + m_frame.string() + "' ] && " +
                        "[ \"$3\" = " + std::to_string(::getpid()) + " ] && " + AnswerWell + "\nexit 9";
    EXPECT_EQ(Run(script).Width, 16);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "pwned"));
}

struct Misbehaviour {
    const char* Name;
    const char* Script;
    const char* Message;
};

constexpr const char* Prefix = "The RAW file could not be decoded: ";

const Misbehaviour Misbehaviours[] = {
    {"Aborts", "kill -ABRT $$", "the decoder crashed (Aborted, signal 6)."},
    {"CrashesAfterAnswering", "cat \"$MOSAIC\" >&3; cat \"$ANSWER\"; kill -SEGV $$",
     "the decoder crashed (Segmentation fault, signal 11)."},
    {"ExitsWithAnError", "exit 3", "the decoder stopped with exit code 3."},
    {"ExitsWithAnErrorAfterAnswering", "cat \"$MOSAIC\" >&3; cat \"$ANSWER\"; exit 1",
     "the decoder stopped with exit code 1."},
    {"SaysNothing", "exit 0", "the decoder's answer is cut short."},
    {"StopsMidAnswer", "head -c 40 \"$ANSWER\"", "the decoder's answer is cut short."},
    {"WritesGarbage", "echo 'Segmentation fault (core dumped)'", "the decoder's answer is malformed."},
    {"AnswersTwice", "cat \"$MOSAIC\" >&3; cat \"$ANSWER\" \"$ANSWER\"", "the decoder's answer is malformed."},
    {"LeavesNoMosaic", "exec cat \"$ANSWER\"", "the decoder's answer is malformed."},
    {"LeavesMoreMosaicThanTheFrameHolds", "cat \"$MOSAIC\" \"$MOSAIC\" >&3; exec cat \"$ANSWER\"",
     "the decoder's answer is malformed."},
};

class RawDecoderProcessMisbehaving : public RawDecoderProcessTest,
                                     public ::testing::WithParamInterface<Misbehaviour> {};

TEST_P(RawDecoderProcessMisbehaving, FailsAsNotDecoded) {
    EXPECT_THAT([&] { Run(GetParam().Script); },
                ThrowsMessage<InvalidDataException>(StrEq(std::string(Prefix) + GetParam().Message)));
    ExpectNoChildLeft();
}

INSTANTIATE_TEST_SUITE_P(Cases, RawDecoderProcessMisbehaving, ::testing::ValuesIn(Misbehaviours),
                         [](const auto& info) { return std::string(info.param.Name); });

// A decoder that never ends is stopped at the time limit, whether it hangs before answering, after answering with
// its output still open, or after closing its output.
TEST_F(RawDecoderProcessTest, StopsADecoderThatRunsPastItsTimeLimit) {
    for (const char* script : {"exec sleep 60", "cat \"$ANSWER\"; exec sleep 60", "exec sleep 60 >&-"}) {
        EXPECT_THAT([&] { Run(script, 1s); },
                    ThrowsMessage<InvalidDataException>(StrEq("The RAW file could not be decoded in time.")))
            << script;
        ExpectNoChildLeft();
    }
}

pid_t ReadPid(const std::filesystem::path& file) {
    std::ifstream in(file);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

// True once the file is written (not empty), within a minute.
bool WaitFor(const std::filesystem::path& file) {
    return testing::Eventually([&] { return std::filesystem::exists(file) && std::filesystem::file_size(file) > 0; });
}

// A stop kills a hanging decoder at once, together with what it started (its process group), however long its
// time limit: the decode fails as stopped, never as out of time, and no process is left.
TEST_F(RawDecoderProcessTest, AStopKillsTheDecoderAndItsGroupAtOnce) {
    const auto started = m_folder / "started.pid";
    std::stop_source stop;
    bool running = false;
    std::thread stopper([&] {
        running = WaitFor(started);
        stop.request_stop();
    });
    const std::string script = "sleep 600 & echo $! > '" + started.string() + "'; wait";
    EXPECT_THROW(RawDecoderProcess(StandIn(script), m_frame, true, 600s, stop.get_token()), RawDecodeStopped);
    stopper.join();
    ASSERT_TRUE(running) << "the stand-in decoder never started";
    ExpectNoChildLeft();
    EXPECT_TRUE(ProcessEnds(ReadPid(started)));

    // Stopped before it starts: no decoder is run at all.
    const auto ran = m_folder / "ran";
    EXPECT_THROW(RawDecoderProcess(StandIn("touch '" + ran.string() + "'"), m_frame, true, 10s, stop.get_token()),
                 RawDecodeStopped);
    EXPECT_FALSE(std::filesystem::exists(ran));
}

// The real decoder dies with its reader: one stuck in a file that never comes (a FIFO) ends when the process that
// started it is killed, and one whose reader is already gone when it starts ends at once.
TEST(RawDecoderProgramTest, TheDecoderDiesWithItsReader) {
    std::filesystem::path decoder;
    try {
        decoder = RawDecoderProgram::Find();
    } catch (const NotSupportedException&) {
        GTEST_SKIP() << "this build has no RAW decoder";
    }
    const halvorn::testing::TempDir folder;
    const auto fifo = folder / "stuck.cr2";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto decoderPid = folder / "decoder.pid";
    // The reader's stand-in starts the decoder with its own id and then waits in its place.
    const std::string reader = "'" + decoder.string() + "' header '" + fifo.string() + "' $$ & echo $! > '" +
                               decoderPid.string() + "'; exec sleep 600";
    std::array<const char*, 4> arguments{"/bin/sh", "-c", reader.c_str(), nullptr};
    pid_t shell = 0;
    ASSERT_EQ(posix_spawn(&shell, "/bin/sh", nullptr, nullptr, const_cast<char**>(arguments.data()), environ), 0);
    if (!WaitFor(decoderPid)) {
        ::kill(shell, SIGKILL);
        ::waitpid(shell, nullptr, 0);
        FAIL() << "the reader's stand-in never started the decoder";
    }
    const pid_t stuck = ReadPid(decoderPid);
    ::kill(shell, SIGKILL);
    ::waitpid(shell, nullptr, 0);
    const bool ended = ProcessEnds(stuck);
    EXPECT_TRUE(ended) << "the decoder outlived its reader";
    if (!ended) {
        ::kill(stuck, SIGKILL);
    }

    const auto frame = folder / "frame.cr2";
    std::ofstream(frame) << "any bytes";
    const std::array<const char*, 5> orphan{decoder.c_str(), "header", frame.c_str(), "1", nullptr};
    pid_t early = 0;
    ASSERT_EQ(posix_spawn(&early, decoder.c_str(), nullptr, nullptr, const_cast<char**>(orphan.data()), environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(early, &status, 0), early);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << status;
}

TEST_F(RawDecoderProcessTest, RefusesRawFilesWhenTheDecoderCannotStart) {
    const auto missing = m_folder / "no-such-decoder";
    EXPECT_THAT(
        [&] { const RawDecoderProcess decoded(missing, m_frame, true, 10s); },
        ThrowsMessage<NotSupportedException>(StrEq("RAW files cannot be read: the RAW decoder " + missing.string() +
                                                   " could not be started (No such file or directory).")));
    const auto notRunnable = StandIn("exit 0");
    std::filesystem::permissions(notRunnable, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_THROW(RawDecoderProcess(notRunnable, m_frame, true, 10s), NotSupportedException);
    ExpectNoChildLeft();
}

} // namespace
} // namespace halvorn
