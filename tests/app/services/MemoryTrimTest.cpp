/*
 * Checks that MemoryTrim empties the pool of frame buffers, either at once through Now or in the
 * background through Soon, which asks a condition after a delay. The pool is shared by the whole
 * process, so each pool test first returns a buffer to it and then watches HeldCount.
 */
#include "services/MemoryTrim.h"

#include "pictures/FrameBuffers.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits for a background trim to happen; the bound only keeps a broken build from hanging.
template <typename Condition> bool Eventually(Condition condition) {
    // At most a thousand waits of 10 ms, about ten seconds. The condition is asked again after the
    // loop, so it has to stay true once it has become true.
    for (int i = 0; i < 1000 && !condition(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

TEST(MemoryTrim, NowEmptiesTheFrameBufferPool) {
    // Renting and returning a buffer leaves it in the pool, which gives the trim something to
    // remove.
    FrameBuffers::Return(FrameBuffers::Rent(FrameBuffers::SmallestPooled));
    ASSERT_GT(FrameBuffers::HeldCount(), 0);
    MemoryTrim::Now();
    EXPECT_EQ(FrameBuffers::HeldCount(), 0);
}

TEST(MemoryTrim, ALaterRequestReplacesTheOneBefore) {
    // The counters are shared pointers captured by value, so a background condition still has a
    // valid counter if the test ends early.
    auto first = std::make_shared<std::atomic<int>>(0);
    auto second = std::make_shared<std::atomic<int>>(0);
    FrameBuffers::Return(FrameBuffers::Rent(FrameBuffers::SmallestPooled));
    // Had the first request not been cancelled, it would have trimmed long before the second.
    MemoryTrim::Soon([first] { return ++*first > 0; }, 200ms);
    MemoryTrim::Soon([second] { return ++*second > 0; }, 400ms);
    ASSERT_TRUE(Eventually([&] { return *second == 1 && FrameBuffers::HeldCount() == 0; }));
    // The second request ran at 400 ms, past the first one's 200 ms, so a zero here shows that the
    // replaced condition was never even asked.
    EXPECT_EQ(*first, 0);
}

TEST(MemoryTrim, AConditionThatNoLongerHoldsSkipsTheTrim) {
    auto asked = std::make_shared<std::atomic<bool>>(false);
    FrameBuffers::Return(FrameBuffers::Rent(FrameBuffers::SmallestPooled));
    MemoryTrim::Soon(
        [asked] {
            *asked = true;
            return false;
        },
        1ms);
    ASSERT_TRUE(Eventually([&] { return asked->load(); }));
    std::this_thread::sleep_for(50ms); // the trim, had it run, would have emptied the pool by now
    EXPECT_GT(FrameBuffers::HeldCount(), 0);
    // Empties the pool by hand, as the skipped trim left a buffer that later tests would otherwise
    // find.
    FrameBuffers::Clear();
}

TEST(MemoryTrim, AnErrorInTheBackgroundIsReportedAndTheProgramGoesOn) {
    testing::UserFolders folders;
    MemoryTrim::Soon([]() -> bool { throw std::runtime_error("condition failed"); }, 1ms);
    fs::path report;
    ASSERT_TRUE(Eventually([&] {
        // The error code overload lets a reports folder that does not exist yet count as "no
        // report so far", and the next round looks again.
        std::error_code error;
        for (fs::directory_iterator entry(folders.Reports(), error), end; !error && entry != end; ++entry) {
            if (entry->path().extension() == ".txt") {
                report = entry->path();
            }
        }
        return !report.empty();
    }));
    std::ifstream in(report, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("\r\nOutcome: A background task failed (the app kept running)\r\n"), std::string::npos);
    EXPECT_NE(text.find("std::runtime_error: condition failed\r\n"), std::string::npos);
}

} // namespace
} // namespace halvorn::app
