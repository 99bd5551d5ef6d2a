/*
 * Checks that a lazily built value is built once, whether the build throws or several threads ask
 * for it together. The counters record how often each builder ran.
 */
#include "catalog/BuiltOnce.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace halvorn {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

std::atomic<int> g_failingBuilds{0};
std::atomic<int> g_slowBuilds{0};

// The function-local static gives the calls one shared BuiltOnce, so a second build would raise
// the counter to 2.
const int& FailingValue() {
    static const BuiltOnce<int> built([]() -> int {
        ++g_failingBuilds;
        throw std::runtime_error("Missing embedded catalogue x.csv");
    });
    return built.Get();
}

const int& SlowValue() {
    static const BuiltOnce<int> built([] {
        ++g_slowBuilds;
        // The pause holds the first build open long enough for the other threads to arrive while
        // it runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return 42;
    });
    return built.Get();
}

TEST(BuiltOnce, AFailedBuildIsRememberedAndThrownToEveryUser) {
    for (int use = 0; use < 3; ++use) {
        EXPECT_THAT([] { FailingValue(); },
                    ThrowsMessage<std::runtime_error>(StrEq("Missing embedded catalogue x.csv")));
    }
    EXPECT_EQ(g_failingBuilds.load(), 1);
}

TEST(BuiltOnce, ConcurrentFirstUsersWaitForTheOneBuild) {
    std::vector<const int*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value, so each thread writes its own element of the presized
        // vector and needs no lock.
        threads.emplace_back([&, i] { seen[i] = &SlowValue(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(g_slowBuilds.load(), 1);
    for (const int* value : seen) {
        EXPECT_EQ(value, seen.front());
        EXPECT_EQ(*value, 42);
    }
}

} // namespace
} // namespace halvorn
