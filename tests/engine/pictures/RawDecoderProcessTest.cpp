#include "pictures/raw/RawDecoderProcess.h"

#include "common/ReaderErrors.h"
#include "pictures/raw/RawDecoderAnswer.h"
#include "support/TempDir.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace halvorn {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;
using namespace std::chrono_literals;

// Decoders that misbehave, as small shell scripts run in the decoder's place. "$ANSWER" is a sound answer (a 16 x
// 16 frame with its mosaic) written beforehand; each script gets the mode and the file as the decoder would.
class RawDecoderProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        RawMosaic mosaic;
        mosaic.Info = {.Make = "Canon",
                       .Model = "EOS 6D",
                       .Width = 16,
                       .Height = 16,
                       .Pattern = "RGGB",
                       .BlackLevel = 2048,
                       .WhiteLevel = 16383};
        mosaic.Values = RawSamples(16 * 16, 2048);
        const int descriptor = ::open(m_answer.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(descriptor, 0);
        RawDecoderAnswer::WriteMosaic(descriptor, mosaic);
        ::close(descriptor);
        std::ofstream(m_frame) << "any bytes";
    }

    // A decoder program whose body is `script`.
    std::filesystem::path StandIn(const std::string& script) const {
        const auto path = m_folder / "decoder.sh";
        { std::ofstream(path) << "#!/bin/sh\nANSWER='" << m_answer.string() << "'\n" << script << "\n"; }
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    RawMosaic Run(const std::string& script, std::chrono::milliseconds timeLimit = 10s) const {
        return RawDecoderProcess::Run(StandIn(script), m_frame, true, timeLimit);
    }

    halvorn::testing::TempDir m_folder;
    std::filesystem::path m_answer = m_folder / "answer.bin";
    std::filesystem::path m_frame = m_folder / "IMG_0001.cr2";
};

// Every run has waited for its process: nothing is left to reap, not even a zombie.
void ExpectNoChildLeft() {
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(RawDecoderProcessTest, ReadsTheAnswerOfADecoderThatEndsWell) {
    const auto mosaic = Run("exec cat \"$ANSWER\"");
    EXPECT_EQ(mosaic.Info.Model, "EOS 6D");
    EXPECT_EQ(mosaic.Values.size(), 256u);
    ExpectNoChildLeft();
}

TEST_F(RawDecoderProcessTest, PassesTheModeAndThePathAsTheyAre) {
    // A name a shell would split, expand or run: it must reach the decoder as one argument, untouched.
    m_frame = m_folder / "M 31 $(touch pwned) ;`x`.cr2";
    std::ofstream(m_frame) << "x";
    const auto script = "[ \"$#\" = 2 ] && [ \"$1\" = pixels ] && [ \"$2\" = '" + m_frame.string() +
                        "' ] && exec cat \"$ANSWER\"\nexit 9";
    EXPECT_EQ(Run(script).Info.Width, 16);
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
    {"CrashesAfterAnswering", "cat \"$ANSWER\"; kill -SEGV $$", "the decoder crashed (Segmentation fault, signal 11)."},
    {"ExitsWithAnError", "exit 3", "the decoder stopped with exit code 3."},
    {"ExitsWithAnErrorAfterAnswering", "cat \"$ANSWER\"; exit 1", "the decoder stopped with exit code 1."},
    {"SaysNothing", "exit 0", "the decoder's answer is cut short."},
    {"StopsMidAnswer", "head -c 100 \"$ANSWER\"", "the decoder's answer is cut short."},
    {"WritesGarbage", "echo 'Segmentation fault (core dumped)'", "the decoder's answer is malformed."},
    {"AnswersTwice", "cat \"$ANSWER\" \"$ANSWER\"", "the decoder's answer is malformed."},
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

TEST_F(RawDecoderProcessTest, RefusesRawFilesWhenTheDecoderCannotStart) {
    const auto missing = m_folder / "no-such-decoder";
    EXPECT_THAT(
        [&] { RawDecoderProcess::Run(missing, m_frame, true, 10s); },
        ThrowsMessage<NotSupportedException>(StrEq("RAW files cannot be read: the RAW decoder " + missing.string() +
                                                   " could not be started (No such file or directory).")));
    const auto notRunnable = StandIn("exit 0");
    std::filesystem::permissions(notRunnable, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_THROW(RawDecoderProcess::Run(notRunnable, m_frame, true, 10s), NotSupportedException);
    ExpectNoChildLeft();
}

} // namespace
} // namespace halvorn
