#include "ManualServices.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace halvorn::testing {
namespace {

// A long run's parallel passes post progress from several workers at once; the hand-run services must take
// every call whole, or a test later runs a torn or empty one.
TEST(ManualServices, TakesCallsAndJobsQueuedFromManyThreadsAtOnce) {
    constexpr int Threads = 8;
    constexpr int PerThread = 2000;
    ManualServices services;
    std::vector<std::vector<int>> posted(Threads);
    int jobsRun = 0;
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < Threads; ++t) {
            workers.emplace_back([&services, &posted, &jobsRun, t] {
                for (int i = 0; i < PerThread; ++i) {
                    services.Post([&posted, t, i] { posted[t].push_back(i); });
                    services.RunShort([&jobsRun] { ++jobsRun; });
                }
            });
        }
    }
    EXPECT_EQ(services.PendingPosts(), static_cast<std::size_t>(Threads * PerThread));
    EXPECT_EQ(services.RunBackground(), Threads * PerThread);
    EXPECT_EQ(jobsRun, Threads * PerThread);
    EXPECT_EQ(services.RunPosted(), Threads * PerThread);
    for (int t = 0; t < Threads; ++t) {
        ASSERT_EQ(posted[t].size(), static_cast<std::size_t>(PerThread)) << t;
        for (int i = 0; i < PerThread; ++i) {
            ASSERT_EQ(posted[t][i], i) << "thread " << t; // each thread's calls keep their order
        }
    }
}

} // namespace
} // namespace halvorn::testing
