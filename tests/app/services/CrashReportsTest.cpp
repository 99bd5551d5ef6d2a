/*
 * Exercises crash reporting from the written file back to the next start: errors are reported, the
 * files are read from a test's own user folders, and their lines are compared by position. A
 * report has four header lines, an empty line, the recent status lines with another empty line if
 * there are any, and then the error. Cases that end the program run in a forked child, and the
 * parent afterwards plays the next start by taking the pending marker. Status lines live in
 * process memory, so they are noted only in children; otherwise they would shift the line
 * positions in the parent's reports.
 */
#include "services/CrashReports.h"

#include "support/UserFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using testing::UserFolders;

// Binary mode keeps the CR LF pairs that Lines looks for. A file that can't be opened reads as
// empty text.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits at CR LF only, so a lone LF stays inside its line and upsets the line counts below. Text
// after the last CR LF is not returned but fails the expectation.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "the report must end with CR LF";
    return lines;
}

// Directory order is unspecified, hence the sort. Report names begin with date and time, so name
// order is age order; "notes.txt" and "pending" sort after them.
std::vector<std::string> ReportNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the body in a child process that has the crash handlers installed and must end by a signal; returns the
// signal. The child never returns into the test program.
template <typename Body> int CrashInChild(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        // The crashes are intended, so they should leave no core files behind.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // Installed after the fork, so the test program's own signal and terminate handling stays
        // as it was.
        CrashReports::Install();
        body();
        // Reached only if the body did not crash. _exit skips the exit handlers and buffers
        // inherited from the test program.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A normal exit gives zero or a negative number, so exit code 6 (-6) can't be mistaken for
    // signal 6.
    return WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
}

TEST(CrashReports, AReportBeforeAnyStatusLineHasTheErrorAfterOneEmptyLine) {
    // Status lines are only ever noted in child processes of these tests, so this process has none.
    UserFolders folders;
    const auto path = CrashReports::Write(std::make_exception_ptr(std::invalid_argument("bad frame\nsecond line")),
                                          CrashReports::KeptRunning);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->parent_path(), folders.Reports());
    EXPECT_TRUE(std::regex_match(path->filename().string(), std::regex(R"(crash-\d{8}-\d{6}-\d{3}\.txt)")));
    const auto lines = Lines(ReadFile(*path));
    // Four header lines, one empty line and two for the message, whose LF has become a CR LF in
    // the report.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(Veldrin \d+\.\d+\.\d+, built \d{4}-\d\d-\d\d \d\d:\d\d UTC)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(.+ \(.+\), Qt 6\.\d+\.\d+ \(compiler .+\))"))) << lines[1];
    EXPECT_TRUE(
        std::regex_match(lines[2], std::regex(R"(When: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d local, \d+ min after start)")))
        << lines[2];
    EXPECT_EQ(lines[3], "Outcome: The app kept running");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "std::invalid_argument: bad frame");
    EXPECT_EQ(lines[6], "second line");
}

TEST(CrashReports, ReportsListTheLastEightStatusLinesAndNestedErrors) {
    UserFolders folders;
    const int signal = CrashInChild([] {
        for (int i = 1; i <= 10; ++i) {
            CrashReports::Note("status " + std::to_string(i));
        }
        // A blank status is not kept. If it were, it would push "status 3" out of the last eight.
        CrashReports::Note("   ");
        try {
            try {
                throw std::out_of_range("tile 12 outside the frame");
            } catch (const std::exception&) {
                // Wraps the error being handled, so it has to be thrown inside the catch block.
                std::throw_with_nested(std::runtime_error("Stacking failed"));
            }
        } catch (const std::exception&) {
            CrashReports::Write(std::current_exception(), CrashReports::BackgroundTaskFailed);
        }
        CrashReports::Write(std::make_exception_ptr(42), CrashReports::BackgroundTaskFailed);
        // SIGKILL can't be handled, so the child ends here without a third report.
        raise(SIGKILL);
    });
    ASSERT_EQ(signal, SIGKILL);
    const auto names = ReportNames(folders.Reports());
    ASSERT_EQ(names.size(), 2u);
    const auto nested = Lines(ReadFile(folders.Reports() / names[0]));
    // 4 header lines, 1 empty, 1 heading, 8 status lines, 1 empty and 2 for the error with its
    // cause make 17.
    ASSERT_EQ(nested.size(), 17u);
    EXPECT_EQ(nested[3], "Outcome: A background task failed (the app kept running)");
    EXPECT_EQ(nested[5], "Recent activity:");
    for (int i = 0; i < 8; ++i) {
        // Ten were noted and eight kept, so the list runs from "status 3" to "status 10", oldest
        // first.
        EXPECT_TRUE(std::regex_match(nested[6 + i], std::regex(R"(  \d\d:\d\d:\d\d  status )" + std::to_string(i + 3))))
            << nested[6 + i];
    }
    EXPECT_EQ(nested[14], "");
    // The type is the one actually thrown: throw_with_nested throws a wrapper, which libstdc++
    // calls _Nested_exception.
    EXPECT_EQ(nested[15], "std::_Nested_exception<std::runtime_error>: Stacking failed");
    EXPECT_EQ(nested[16], " ---> std::out_of_range: tile 12 outside the frame");
    // A thrown object that is no error has no details to give.
    const auto odd = Lines(ReadFile(folders.Reports() / names[1]));
    EXPECT_EQ(odd.back(), "(no exception details)");
}

TEST(CrashReports, OnlyTheTwentyNewestReportsAreKept) {
    UserFolders folders;
    fs::create_directories(folders.Reports());
    // Counting from 10 keeps two digits, so that name order equals number order. These 25 and the
    // new report make 26, six too many.
    for (int i = 10; i < 35; ++i) {
        std::ofstream(folders.Reports() / ("crash-20240101-0000" + std::to_string(i) + "-000.txt")) << "old";
    }
    // Not a report by its name, so it neither counts towards the twenty nor is removed.
    std::ofstream(folders.Reports() / "notes.txt") << "mine";
    const auto path = CrashReports::Write(nullptr, CrashReports::KeptRunning);
    ASSERT_TRUE(path);
    const auto names = ReportNames(folders.Reports());
    ASSERT_EQ(names.size(), 21u);
    EXPECT_EQ(names.front(), "crash-20240101-000016-000.txt"); // 10 to 15 went, the oldest by name
    EXPECT_EQ(names[19], path->filename().string());
    EXPECT_EQ(names.back(), "notes.txt");
    EXPECT_EQ(Lines(ReadFile(*path)).back(), "(no exception details)");
}

TEST(CrashReports, ThePendingMarkerIsTakenOnce) {
    UserFolders folders;
    EXPECT_EQ(CrashReports::TakePending(), std::nullopt);
    const auto report = CrashReports::Write(nullptr, CrashReports::AppClosed);
    ASSERT_TRUE(report);
    CrashReports::MarkPending(*report);
    // The marker holds the bare path, without a line end.
    EXPECT_EQ(ReadFile(folders.Reports() / "pending"), report->string());
    EXPECT_EQ(CrashReports::TakePending(), report);
    EXPECT_FALSE(fs::exists(folders.Reports() / "pending"));
    EXPECT_EQ(CrashReports::TakePending(), std::nullopt);

    // A marker naming a report that is gone yields none, and goes too.
    CrashReports::MarkPending(*report);
    fs::remove(*report);
    EXPECT_EQ(CrashReports::TakePending(), std::nullopt);
    EXPECT_FALSE(fs::exists(folders.Reports() / "pending"));
}

TEST(CrashReports, SignaturesNameTheTypeAndTheFirstLineOfTheMessage) {
    // Only the first line counts, with the blanks around it trimmed.
    EXPECT_EQ(CrashReports::Signature(std::make_exception_ptr(std::runtime_error("  no frames \nmore"))),
              "std::runtime_error|no frames");
    EXPECT_EQ(CrashReports::Signature(std::make_exception_ptr(42)), "int|");
    EXPECT_EQ(CrashReports::Signature(nullptr), "");
}

TEST(CrashReports, TheSameUiErrorThreeTimesIsReportedOnceAndSurvived) {
    UserFolders folders;
    std::vector<fs::path> reported;
    // The handler refers to a local vector, so it must be cleared before this test returns.
    CrashReports::SetReportedHandler([&](const fs::path& report) { reported.push_back(report); });
    const auto error = std::make_exception_ptr(std::logic_error("the list lost its selection"));
    for (int i = 0; i < 3; ++i) {
        CrashReports::OnUiThreadError(error);
    }
    CrashReports::SetReportedHandler({});
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(ReportNames(folders.Reports()), std::vector<std::string>{reported[0].filename().string()});
    const auto lines = Lines(ReadFile(reported[0]));
    EXPECT_EQ(lines[3], "Outcome: The app kept running");
    EXPECT_EQ(lines.back(), "std::logic_error: the list lost its selection");
    // The program survived, so there is nothing for a next start to announce.
    EXPECT_EQ(CrashReports::TakePending(), std::nullopt);
}

TEST(CrashReports, AStormOfUiErrorsClosesTheProgramWithAPendingReport) {
    UserFolders folders;
    const int signal = CrashInChild([] {
        for (int i = 0; i < 16; ++i) {
            // Each round makes a new exception object, so repeats have to be recognised by content
            // rather than by pointer. If the sixteenth error did not close the child, it would
            // exit normally and the signal would be 0.
            CrashReports::OnUiThreadError(std::make_exception_ptr(std::runtime_error("redraw failed")));
        }
    });
    EXPECT_EQ(signal, SIGABRT);
    const auto names = ReportNames(folders.Reports());
    ASSERT_EQ(names.size(), 3u); // the first report, the storm's, and the marker
    EXPECT_EQ(names.back(), "pending");
    EXPECT_EQ(Lines(ReadFile(folders.Reports() / names[0]))[3], "Outcome: The app kept running");
    EXPECT_EQ(Lines(ReadFile(folders.Reports() / names[1]))[3],
              "Outcome: The app closed: the same error kept happening");
    // The marker names the report of the closing, not the earlier one that the program survived.
    EXPECT_EQ(CrashReports::TakePending(), folders.Reports() / names[1]);
}

TEST(CrashReports, AnUncaughtExceptionOnAWorkerThreadLeavesAReportForTheNextStart) {
    UserFolders folders;
    const int signal = CrashInChild([] {
        CrashReports::Note("Stacking M31 (Ha)");
        // The join keeps the main thread waiting until the worker's exception ends the process.
        // Without it, destroying the running thread would itself call std::terminate, with no
        // exception to report.
        std::thread([] { throw std::runtime_error("registration found no stars"); }).join();
    });
    EXPECT_EQ(signal, SIGABRT);

    // The next start learns of the report that closed the program, once.
    const auto pending = CrashReports::TakePending();
    ASSERT_TRUE(pending);
    // Taking the marker has removed it but left the report, so the report is alone in the folder.
    EXPECT_EQ(ReportNames(folders.Reports()), std::vector<std::string>{pending->filename().string()});
    const auto lines = Lines(ReadFile(*pending));
    // Guards the fixed positions below: 6 is the status line, 7 is empty, 8 is the error and 9 the
    // first line of the stack trace.
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[3], "Outcome: The app closed");
    EXPECT_EQ(lines[5], "Recent activity:");
    EXPECT_TRUE(lines[6].ends_with("  Stacking M31 (Ha)"));
    EXPECT_EQ(lines[8], "std::runtime_error: registration found no stars");
    EXPECT_TRUE(lines[9].starts_with("   at ")) << lines[9];
    EXPECT_EQ(CrashReports::TakePending(), std::nullopt);
}

TEST(CrashReports, AFatalSignalWritesAShortReportAndEndsTheProgramByThatSignal) {
    UserFolders folders;
    fs::create_directories(folders.Reports());
    // Twenty old reports fill the folder to its limit, so the crash report is the twenty-first and
    // number 10 has to go.
    for (int i = 10; i < 30; ++i) {
        std::ofstream(folders.Reports() / ("crash-20240101-0000" + std::to_string(i) + "-000.txt")) << "old";
    }
    const int signal = CrashInChild([] {
        CrashReports::Note("Reading frame 12");
        raise(SIGSEGV);
    });
    // The handler must pass the signal on after writing, so that the parent sees SIGSEGV and not
    // an ordinary exit or SIGABRT.
    EXPECT_EQ(signal, SIGSEGV);

    const auto pending = CrashReports::TakePending();
    ASSERT_TRUE(pending);
    // Listed after the marker was taken; otherwise "pending" would be counted and sort last.
    const auto names = ReportNames(folders.Reports());
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(names.front(), "crash-20240101-000011-000.txt");
    EXPECT_EQ(names.back(), pending->filename().string());
    EXPECT_TRUE(std::regex_match(names.back(), std::regex(R"(crash-\d{8}-\d{6}-\d{3}\.txt)")));

    const auto lines = Lines(ReadFile(*pending));
    ASSERT_GT(lines.size(), 9u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(Veldrin \d+\.\d+\.\d+, built .+ UTC)"))) << lines[0];
    EXPECT_TRUE(
        std::regex_match(lines[2], std::regex(R"(When: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d local, 0 min after start)")))
        << lines[2];
    EXPECT_EQ(lines[3], "Outcome: The app closed");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "Recent activity:");
    EXPECT_TRUE(std::regex_match(lines[6], std::regex(R"(  \d\d:\d\d:\d\d  Reading frame 12)"))) << lines[6];
    EXPECT_EQ(lines[7], "");
    // Only the text up to "0x" is compared, because a raised signal has no meaningful fault
    // address.
    EXPECT_TRUE(lines[8].starts_with("Fatal signal SIGSEGV (invalid memory access at 0x")) << lines[8];
    EXPECT_TRUE(lines[9].starts_with("   at ")) << lines[9];
    // The local time in the name and in the report agree.
    const auto stamp = names.back().substr(6, 15);
    // "crash-" and "When: " are both six characters long, so both dates start at offset 6:
    // 20240101 in the name must read 2024-01-01 in the report.
    EXPECT_EQ(lines[2].substr(6, 10), stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2));
}

} // namespace
} // namespace halvorn::app
