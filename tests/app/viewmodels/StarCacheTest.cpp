/*
 * Counts the calls of the find function handed to StarCache::Get to tell frames served from the
 * cache from frames searched again.
 */
#include "viewmodels/common/StarCache.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace halvorn::app {
namespace {

TEST(StarCache, FindsEachFrameOnceAndForgetsTheLeastRecentlyUsed) {
    StarCache cache(2);
    int finds = 0;
    const auto find = [&] {
        ++finds;
        return StarCache::Entry{{Star{.X = 1, .Y = 2}}, 10, 20};
    };
    EXPECT_EQ(cache.Get("/a", find)->Width, 10);
    cache.Get("/b", find);
    cache.Get("/a", find); // used again: "/b" is now the oldest
    // The third frame exceeds the capacity of 2 and pushes out "/b", so "/a" below costs no search
    // and "/b" costs the fourth.
    cache.Get("/c", find);
    EXPECT_EQ(finds, 3);
    EXPECT_EQ(cache.Size(), 2u);
    cache.Get("/a", find);
    EXPECT_EQ(finds, 3);
    cache.Get("/b", find);
    EXPECT_EQ(finds, 4);
}

TEST(StarCache, AFailedSearchIsNotKept) {
    StarCache cache(4);
    EXPECT_THROW(cache.Get("/gone", []() -> StarCache::Entry { throw std::runtime_error("missing"); }),
                 std::runtime_error);
    EXPECT_EQ(cache.Size(), 0u);
}

} // namespace
} // namespace halvorn::app
