#include "viewmodels/editor/PreviewArena.h"

#include <gtest/gtest.h>

#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace halvorn::app {
namespace {

// A render's loops take half the processors at most, however many items they hand out, and leave the others free.
TEST(PreviewArena, ARendersLoopsRunOnHalfTheProcessorsAtMost) {
    PreviewArena arena;
    const int half = std::max(1, tbb::info::default_concurrency() / 2);
    EXPECT_EQ(arena.Workers(), half);
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> done{0};
    int seen = 0;
    arena.Run([&] {
        seen = tbb::this_task_arena::max_concurrency();
        tbb::parallel_for(0, 2000, [&](int) {
            const int now = ++inside;
            int before = most.load();
            while (now > before && !most.compare_exchange_weak(before, now)) {
            }
            std::this_thread::yield();
            --inside;
            ++done;
        });
    });
    EXPECT_EQ(seen, half);
    EXPECT_EQ(done.load(), 2000) << "the work is done before Run returns";
    EXPECT_LE(most.load(), half);
}

// A render that fails hands its failure to the caller, which shows it; the arena takes the next render as before.
TEST(PreviewArena, AFailureReachesTheCallerAndTheNextRenderRuns) {
    PreviewArena arena;
    EXPECT_THROW(arena.Run([] { throw std::logic_error("the picture is gone"); }), std::logic_error);
    bool ran = false;
    arena.Run([&] { ran = true; });
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace halvorn::app
