/*
 * Checks how a helper program is asked a question and how its version is read from the answer. The
 * two parsers get literal text and return no value when they find no version. The Ask tests write
 * small shell scripts into a temporary folder and run them as real processes, to cover normal
 * answers, failed starts, time limits and oversized output. Ask reports these through Outcome, but
 * a stop leaves it as a Cancelled exception.
 */
#include "process/tools/ProgramQuery.h"

#include "common/OperationErrors.h"
#include "support/Eventually.h"
#include "support/FakeProgram.h"
#include "support/ProcessAlive.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <stop_token>
#include <string>
#include <thread>

namespace halvorn {
namespace {

using halvorn::testing::TempDir;
using halvorn::testing::WriteFakeProgram;
using namespace std::chrono_literals;

// The word version counts in any case but needs its colon. Blanks and line breaks after it are
// skipped, and the version ends at a blank or a semicolon: "3.1.0-rc1 (build 4)" gives 3.1.0-rc1.
TEST(ProgramQuery, GraXpertVersionsAreReadFromTheirAnswers) {
    const struct {
        const char* Answer;
        std::optional<std::string> Version;
    } cases[] = {
        {"GraXpert version: 3.0.2\n", "3.0.2"},
        {"VERSION:\t3.1.0-rc1 (build 4)", "3.1.0-rc1"},
        {"starting...\nversion:\n  2.2_beta\n", "2.2_beta"},
        {"Version:   v3;", "v3"},
        {"version 3.0.2", std::nullopt},
        {"", std::nullopt},
        {"version:", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProgramQuery::GraXpertVersion(c.Answer), c.Version) << c.Answer;
    }
}

// The answer must be a JSON object whose version is a string; the number 2 is not turned into
// text, and an answer that is not JSON gives no value instead of an exception.
TEST(ProgramQuery, MachineInfoVersionsAreReadFromTheirJson) {
    const struct {
        const char* Answer;
        std::optional<std::string> Version;
    } cases[] = {
        {R"({"name":"StarNet2","version":"2.5.1"})", "2.5.1"},
        {R"({"version": "1.0", "gpu": true})", "1.0"},
        {R"({"version": 2})", std::nullopt},
        {R"(["version", "1.0"])", std::nullopt},
        {"StarNet2 2.5.1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProgramQuery::MachineInfoVersion(c.Answer), c.Version) << c.Answer;
    }
}

TEST(ProgramQuery, AnswersNoStartsAndHangsAreTold) {
    const TempDir dir;
    // The brackets show where each argument begins and ends, so "two words" must arrive as one
    // argument. The second echo goes to the error stream, which is collected separately.
    const auto answering = WriteFakeProgram(dir / "answering", "echo \"[$1] [$2]\"; echo 'on errors' >&2");
    const ProgramAnswer answered = ProgramQuery::Ask(answering, {"--json", "two words"}, {});
    EXPECT_EQ(answered.Outcome, ProgramAnswer::Kind::Answered);
    EXPECT_EQ(answered.Output, "[--json] [two words]\n");
    EXPECT_EQ(answered.Errors, "on errors\n");

    EXPECT_EQ(ProgramQuery::Ask(dir / "missing", {}, {}).Outcome, ProgramAnswer::Kind::NoStart);
    // A file written this way has no execute permission, so it exists but cannot be started.
    std::ofstream(dir / "not-runnable") << "#!/bin/sh\necho hi\n";
    EXPECT_EQ(ProgramQuery::Ask(dir / "not-runnable", {}, {}).Outcome, ProgramAnswer::Kind::NoStart);

    // A program that hangs is killed with what it started.
    const auto pidFile = dir / "child.pid";
    // The script puts a sleep in the background, writes that child's process id ($!) to the file
    // and then waits, so it never ends by itself within the limit.
    const auto hanging =
        WriteFakeProgram(dir / "hanging", "sleep 60 &\necho $! > '" + pidFile.string() + "'\necho started\nwait");
    // The limit is short, so that the test is; a machine too busy to start the program's child within it asks
    // again with a longer one.
    pid_t child = 0;
    // The limits tried are 300, 1200, 4800 and 19200 ms; the next, 76800 ms, is past the bound and
    // ends the loop.
    for (std::chrono::milliseconds limit = 300ms; child == 0 && limit < 60s; limit *= 4) {
        const ProgramAnswer hung = ProgramQuery::Ask(hanging, {}, {}, limit);
        EXPECT_EQ(hung.Outcome, ProgramAnswer::Kind::NoAnswer) << limit.count();
        // If the file is missing or still empty, child stays 0 and the loop asks again.
        std::ifstream(pidFile) >> child;
    }
    ASSERT_GT(child, 0) << "the program never started its child";
    // Polled, because the child's end may become visible only a moment after Ask has returned.
    EXPECT_TRUE(testing::Eventually([&] { return !testing::ProcessAlive(child); })) << "its child outlived it";
}

TEST(ProgramQuery, ARunawayAnswerIsCutAtOneMebibyte) {
    const TempDir dir;
    // 2 MiB of output after the version line: the line is kept, the rest stops at the limit.
    const auto chatty = WriteFakeProgram(
        dir / "chatty", "echo 'version: 9.9'\nhead -c 2097152 /dev/zero | tr '\\0' 'x' | fold -w 1000");
    // Output that was cut still counts as answered, and what is kept is the beginning, so the
    // version on the first line can be read.
    const ProgramAnswer answer = ProgramQuery::Ask(chatty, {}, {});
    EXPECT_EQ(answer.Outcome, ProgramAnswer::Kind::Answered);
    EXPECT_EQ(answer.Output.size(), ProgramQuery::MaximumOutput);
    EXPECT_EQ(ProgramQuery::GraXpertVersion(answer.Output), "9.9");
}

TEST(ProgramQuery, AStopKillsTheProgramAndPassesOnAsCancelled) {
    const TempDir dir;
    // exec replaces the shell with sleep, so the process that was started is itself the one to be
    // killed.
    const auto sleeping = WriteFakeProgram(dir / "sleeping", "exec sleep 60");
    std::stop_source stop;
    // Declared after stop, which it uses by reference: the thread is joined in its destructor
    // before stop is destroyed.
    std::jthread stopper([&stop] {
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    EXPECT_THROW(ProgramQuery::Ask(sleeping, {}, stop.get_token()), Cancelled);
}

} // namespace
} // namespace halvorn
