/*
 * Follows background work from start to continuation, first under ManualServices, where jobs and
 * posted calls run only when the test says so, then under QtServices with real threads. A job runs
 * in the background, its Outcome is posted, and the continuation receives it on the UI thread.
 * LatestWins adds a slot on top of the runner that keeps one job in flight and one request
 * waiting. Services are declared before the runner, and the runner before a slot, since each uses
 * the one before it and must be destroyed first.
 */
#include "viewmodels/common/AsyncRunner.h"

#include "ManualServices.h"
#include "viewmodels/common/LatestWins.h"
#include "viewmodels/common/QtServices.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using testing::ManualServices;

TEST(AsyncRunner, ValueErrorAndStopReachTheContinuationOnTheUiThread) {
    ManualServices services;
    AsyncRunner runner(services.Services());
    std::vector<std::string> seen;
    std::stop_source stop;
    runner.Start<int>([](std::stop_token) { return 7; },
                      [&](Outcome<int> outcome) { seen.push_back("value " + std::to_string(outcome.Value())); });
    runner.Start<int>([](std::stop_token) -> int { throw std::runtime_error("Disk full"); },
                      [&](Outcome<int> outcome) { seen.push_back("error " + outcome.Error()); });
    runner.Start<int>(
        [&](std::stop_token token) {
            // The stop arrives while the job is already running. The job still returns 0 normally,
            // but the outcome is reported as cancelled, not as a value.
            stop.request_stop();
            return token.stop_requested() ? 0 : 1;
        },
        [&](Outcome<int> outcome) { seen.push_back(outcome.IsCancelled() ? "cancelled" : "ran on"); },
        stop.get_token());

    EXPECT_EQ(services.RunBackground(), 3);
    // RunBackground has finished all three jobs, yet nothing may be seen until RunPosted delivers
    // the continuations.
    EXPECT_TRUE(seen.empty()) << "continuations wait for the UI thread";
    services.RunPosted();
    EXPECT_EQ(seen, (std::vector<std::string>{"value 7", "error Disk full", "cancelled"}));
}

TEST(AsyncRunner, ShutdownStopsLongRunsAndDropsEveryContinuation) {
    ManualServices services;
    AsyncRunner runner(services.Services());
    int continued = 0;
    bool longRunSawStop = false;
    runner.Start<int>([](std::stop_token) { return 1; }, [&](Outcome<int>) { ++continued; });
    runner.StartLong<int>(
        [&](std::stop_token token) {
            longRunSawStop = token.stop_requested();
            return 2;
        },
        [&](Outcome<int>) { ++continued; });
    services.RunBackground(); // the first job ends before shutdown; its continuation is queued
    runner.StartLong<int>(
        [&](std::stop_token token) {
            longRunSawStop = token.stop_requested();
            return 3;
        },
        [&](Outcome<int>) { ++continued; });
    runner.Post([&] { ++continued; });

    runner.Shutdown();
    // Read before Settle, so a long run must have seen its stop request by the time Shutdown
    // returns.
    EXPECT_TRUE(longRunSawStop);
    services.Settle();
    // Covers work on both sides of the shutdown: a result already queued, the long runs and a
    // plain Post. None of them may still call back, because their targets may be gone.
    EXPECT_EQ(continued, 0);
    runner.Start<int>([](std::stop_token) { return 4; }, [&](Outcome<int>) { ++continued; });
    EXPECT_EQ(services.PendingJobs(), 0U) << "nothing starts after shutdown";
}

TEST(LatestWins, OnlyTheNewestResultArrivesAndTheWaitingRequestIsReplaced) {
    ManualServices services;
    AsyncRunner runner(services.Services());
    LatestWins<int> slot(runner);
    std::vector<int> started;
    std::vector<int> shown;
    bool firstSawStop = false;
    const auto request = [&](int n) {
        // n is captured by value because the job runs after request has returned; the other
        // captures are locals of the test and outlive it.
        slot.Submit(
            [&, n](std::stop_token token) {
                started.push_back(n);
                // Only job 1 records the flag, otherwise the later run of job 3, which is not
                // stopped, would overwrite it.
                if (n == 1) {
                    firstSawStop = token.stop_requested();
                }
                return n;
            },
            [&](Outcome<int> outcome) {
                if (outcome.HasValue()) {
                    shown.push_back(outcome.Value());
                }
            });
    };
    request(1);
    request(2); // waits
    request(3); // replaces 2 and stops 1
    EXPECT_EQ(services.PendingJobs(), 1U) << "one job in flight at a time";
    services.Settle();
    EXPECT_TRUE(firstSawStop);
    // Request 2 was replaced while waiting and so never started. Job 1 did run, but its value is
    // not shown because a newer request had stopped it.
    EXPECT_EQ(started, (std::vector<int>{1, 3}));
    EXPECT_EQ(shown, (std::vector<int>{3}));

    request(4);
    slot.Cancel();
    services.Settle();
    EXPECT_EQ(shown, (std::vector<int>{3}));
    EXPECT_FALSE(slot.IsBusy());
}

TEST(LatestWins, ASlotDestroyedBeforeItsResultIgnoresIt) {
    ManualServices services;
    AsyncRunner runner(services.Services());
    int shown = 0;
    {
        // The slot dies with its job still pending, while the runner lives on and completes the
        // job; the late result must not reach the destroyed slot.
        LatestWins<int> slot(runner);
        slot.Submit([](std::stop_token) { return 1; }, [&](Outcome<int>) { ++shown; });
    }
    services.Settle();
    EXPECT_EQ(shown, 0);
}

TEST(QtServices, ShutdownWithQueuedJobsRunsNoneOfTheirContinuations) {
    QtServices services;
    // Atomic because pool threads count here; continued is a plain int since continuations belong
    // to this thread.
    std::atomic<int> ran{0};
    int continued = 0;
    {
        AsyncRunner runner(services.Services());
        constexpr int Jobs = 50;
        for (int i = 0; i < Jobs; ++i) {
            runner.Start<int>(
                [&](std::stop_token) {
                    ++ran;
                    return 0;
                },
                [&](Outcome<int>) { ++continued; });
        }
        runner.StartLong<int>(
            [](std::stop_token token) {
                // Ends only on a stop request, so the test would hang if the runner joined the
                // long run without asking it to stop first.
                while (!token.stop_requested()) {
                    std::this_thread::yield();
                }
                return 0;
            },
            [&](Outcome<int>) { ++continued; });
    } // the runner shuts down: it waits for the pool and joins the long run
    // Delivers whatever is still queued for this thread; without it a continuation that was posted
    // too late would go unnoticed.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(continued, 0);
    // Just an upper bound: how many of the 50 short jobs start before the shutdown depends on
    // timing.
    EXPECT_LE(ran.load(), 50);
}

// A job or a long run that lets an exception escape (a reader's refusal nobody caught) is handed to the guard;
// Qt's pool, which would end the program on it, never sees it, and the pool goes on taking jobs.
TEST(QtServices, AnEscapedExceptionGoesToTheGuard) {
    std::mutex lock;
    std::vector<std::string> escaped;
    QtServices services([&](const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& thrown) {
            // The guard is called from the pool's thread and the long run's thread, possibly at
            // once, so the list needs the lock.
            const std::scoped_lock guard(lock);
            escaped.push_back(thrown.what());
        }
    });
    std::atomic<bool> later{false};
    services.RunShort([] { throw std::out_of_range("a number is out of range"); });
    services.RunLong([](std::stop_token) { throw std::runtime_error("the long run failed"); });
    services.StopAndWait();
    // Started after StopAndWait on purpose: waiting does not close the services for new jobs.
    services.RunShort([&] { later = true; });
    services.StopAndWait();
    // The two failures may arrive in either order, so they are sorted before the comparison.
    std::sort(escaped.begin(), escaped.end());
    EXPECT_EQ(escaped, (std::vector<std::string>{"a number is out of range", "the long run failed"}));
    EXPECT_TRUE(later.load());
}

TEST(QtServices, ContinuationsRunOnTheUiThreadAndTimersTick) {
    QtServices services;
    AsyncRunner runner(services.Services());
    bool onUi = false;
    bool done = false;
    runner.Start<int>([](std::stop_token) { return 5; },
                      [&](Outcome<int> outcome) {
                          onUi = services.IsUiThread() && outcome.Value() == 5;
                          done = true;
                      });
    auto timer = services.Make();
    int ticks = 0;
    timer->Start(std::chrono::milliseconds(1), true, [&] { ++ticks; });
    // Both the continuation and the timer need a running event loop, so the test turns it by hand.
    // Waiting for two ticks shows that the timer repeats.
    while (!done || ticks < 2) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_TRUE(onUi);
    timer->Stop();
    EXPECT_FALSE(timer->IsActive());
}

} // namespace
} // namespace halvorn::app
