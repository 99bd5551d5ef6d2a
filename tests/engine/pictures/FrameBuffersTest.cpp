/*
 * Exercises a process-wide pool that lends float buffers through Rent and takes them back through
 * Return. HeldCount shows how many lie in the pool, and a buffer's data pointer tells whether the
 * same memory came back. Since the pool is static, what one test leaves there would reach the
 * next, so the fixture empties it on both sides of a test. The last two tests add threads, which
 * are joined before the pool is counted.
 */
#include "pictures/FrameBuffers.h"

#include "common/ReaderErrors.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace halvorn {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

constexpr std::int64_t Pooled = FrameBuffers::SmallestPooled;

class FrameBuffersTest : public ::testing::Test {
protected:
    void SetUp() override { FrameBuffers::Clear(); }
    void TearDown() override { FrameBuffers::Clear(); }
};

TEST_F(FrameBuffersTest, SmallBuffersAreZeroFilled) {
    const FloatBuffer buffer = FrameBuffers::Rent(FrameBuffers::ZeroFilledBelow - 1);
    ASSERT_EQ(buffer.size(), static_cast<std::size_t>(FrameBuffers::ZeroFilledBelow - 1));
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](float value) { return value == 0.0f; }));
}

TEST_F(FrameBuffersTest, ReturnedBufferIsRentedAgainWithItsContents) {
    FloatBuffer buffer = FrameBuffers::Rent(Pooled);
    std::fill(buffer.begin(), buffer.end(), 7.5f);
    // The address identifies this buffer later. The 7.5 fill shows that a pooled buffer comes back
    // uncleared, so a renter of this size must not count on zeros.
    const float* memory = buffer.data();
    FrameBuffers::Return(std::move(buffer));
    // The caller is left with an empty buffer and cannot write into memory that someone else may
    // rent next.
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(FrameBuffers::HeldCount(), 1);

    // One element more than the held buffer has: the pool must match sizes exactly, so this is new
    // memory and the held buffer stays where it is.
    const FloatBuffer other = FrameBuffers::Rent(Pooled + 1);
    EXPECT_NE(other.data(), memory);
    EXPECT_EQ(FrameBuffers::HeldCount(), 1);

    const FloatBuffer again = FrameBuffers::Rent(Pooled);
    EXPECT_EQ(again.data(), memory);
    EXPECT_EQ(again.size(), static_cast<std::size_t>(Pooled));
    EXPECT_EQ(again.front(), 7.5f);
    EXPECT_EQ(again.back(), 7.5f);
    EXPECT_EQ(FrameBuffers::HeldCount(), 0);
}

TEST_F(FrameBuffersTest, SmallBuffersAreNotKept) {
    FrameBuffers::Return(FloatBuffer(static_cast<std::size_t>(Pooled - 1)));
    EXPECT_EQ(FrameBuffers::HeldCount(), 0);
}

TEST_F(FrameBuffersTest, KeepsAtMostTwelveBuffersUntilCleared) {
    // One Return more than MostHeld: the count climbs with i + 1, and the last buffer leaves it
    // unchanged.
    for (int i = 0; i < FrameBuffers::MostHeld + 1; ++i) {
        FrameBuffers::Return(FloatBuffer(static_cast<std::size_t>(Pooled)));
        EXPECT_EQ(FrameBuffers::HeldCount(), std::min(i + 1, FrameBuffers::MostHeld));
    }
    FrameBuffers::Clear();
    EXPECT_EQ(FrameBuffers::HeldCount(), 0);
    // The rented temporary is destroyed without Return, and destroying a buffer does not put it
    // back, so the count below stays at zero.
    EXPECT_EQ(FrameBuffers::Rent(Pooled).size(), static_cast<std::size_t>(Pooled));
    EXPECT_EQ(FrameBuffers::HeldCount(), 0);
}

TEST_F(FrameBuffersTest, RefusesMoreThanTheLargestFrame) {
    EXPECT_THAT([] { FrameBuffers::Rent(2'147'483'648LL); },
                ThrowsMessage<NotSupportedException>(StrEq("Frame too large")));
}

TEST_F(FrameBuffersTest, ThreadGetsBackTheBufferItReturnedFirst) {
    FloatBuffer mine = FrameBuffers::Rent(Pooled);
    FloatBuffer theirs = FrameBuffers::Rent(Pooled);
    const float* myMemory = mine.data();
    const float* theirMemory = theirs.data();
    FrameBuffers::Return(std::move(mine));
    std::thread other([&] { FrameBuffers::Return(std::move(theirs)); });
    other.join();
    ASSERT_EQ(FrameBuffers::HeldCount(), 2);

    // This temporary does not go back to the pool either, so the second Rent finds just the buffer
    // that the other thread returned.
    EXPECT_EQ(FrameBuffers::Rent(Pooled).data(), myMemory);
    EXPECT_EQ(FrameBuffers::Rent(Pooled).data(), theirMemory); // then one returned by any thread
}

TEST_F(FrameBuffersTest, ConcurrentUseKeepsThePoolBounded) {
    constexpr int workers = 8;
    constexpr int rounds = 50;
    std::vector<std::thread> threads;
    for (int worker = 0; worker < workers; ++worker) {
        threads.emplace_back([worker] {
            for (int round = 0; round < rounds; ++round) {
                // Three sizes among eight workers: workers 0, 3 and 6 share one size while others
                // ask for different ones, so the size check would catch a buffer handed out for
                // the wrong request.
                FloatBuffer buffer = FrameBuffers::Rent(Pooled + worker % 3);
                ASSERT_EQ(buffer.size(), static_cast<std::size_t>(Pooled + worker % 3));
                buffer[static_cast<std::size_t>(round)] = static_cast<float>(worker);
                FrameBuffers::Return(std::move(buffer));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_GE(FrameBuffers::HeldCount(), 1);
    // Looser than the single-threaded limit by one buffer per worker.
    EXPECT_LE(FrameBuffers::HeldCount(), FrameBuffers::MostHeld + workers);
    // Must also drop buffers returned by threads that have since ended.
    FrameBuffers::Clear();
    EXPECT_EQ(FrameBuffers::HeldCount(), 0);
}

} // namespace
} // namespace halvorn
