/*
 * Checks a holder that has its store made ahead of time on the pool, or on the calling thread when
 * Get comes first. The store here is an int, and m_madeOnUi gets one entry for each attempt to
 * make it: true on the UI thread, false on the pool. Constructing the holder queues the work and
 * Settle runs it, so calling Get before or after Settle picks the path tested.
 */
#include "viewmodels/common/StoreOpening.h"

#include "../ManualServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace halvorn::app {
namespace {

// A store that counts its makings and says where each ran.
class StoreOpeningTest : public ::testing::Test {
protected:
    StoreOpening<int>::Open Counted(bool gives = true) {
        return [this, gives]() -> std::unique_ptr<int> {
            m_madeOnUi.push_back(m_services.IsUiThread());
            // The number is the count of attempts so far, so reading 1 proves that the first store
            // is in use.
            return gives ? std::make_unique<int>(static_cast<int>(m_madeOnUi.size())) : nullptr;
        };
    }

    testing::ManualServices m_services;
    AsyncRunner m_runner{m_services.Services()};
    std::vector<bool> m_madeOnUi;
};

TEST_F(StoreOpeningTest, TheStoreIsMadeOnThePoolAheadOfItsFirstUseAndOnce) {
    StoreOpening<int> opening(m_runner, Counted());
    EXPECT_TRUE(m_madeOnUi.empty()) << "nothing is made on the thread that makes the holder";
    m_services.Settle();
    EXPECT_EQ(m_madeOnUi, std::vector<bool>{false});
    ASSERT_NE(opening.Get(), nullptr);
    EXPECT_EQ(*opening.Get(), 1);
    EXPECT_EQ(m_madeOnUi.size(), 1u) << "the store made on the pool is the one used";
}

TEST_F(StoreOpeningTest, AskedForBeforeThePoolTookItUpTheCallerMakesItAndThePoolLeavesIt) {
    StoreOpening<int> opening(m_runner, Counted());
    ASSERT_NE(opening.Get(), nullptr);
    EXPECT_EQ(m_madeOnUi, std::vector<bool>{true});
    m_services.Settle();
    EXPECT_EQ(m_madeOnUi.size(), 1u);
    EXPECT_EQ(*opening.Get(), 1);
}

TEST_F(StoreOpeningTest, AStoreThatCouldNotBeMadeIsTriedAgainAtEachUse) {
    bool gives = false;
    StoreOpening<int> opening(m_runner, [&]() -> std::unique_ptr<int> {
        m_madeOnUi.push_back(m_services.IsUiThread());
        return gives ? std::make_unique<int>(7) : nullptr;
    });
    m_services.Settle();
    EXPECT_EQ(opening.Get(), nullptr);
    EXPECT_EQ(opening.Get(), nullptr);
    gives = true;
    ASSERT_NE(opening.Get(), nullptr);
    EXPECT_EQ(*opening.Get(), 7);
    // One failed attempt on the pool, two failed calls of Get and a third that gives 7; the Get
    // after that reuses it.
    EXPECT_EQ(m_madeOnUi, (std::vector<bool>{false, true, true, true}));
}

TEST_F(StoreOpeningTest, AHolderGoneBeforeThePoolRanMakesNothing) {
    // The holder is destroyed before Settle, with its work still queued.
    std::make_unique<StoreOpening<int>>(m_runner, Counted()).reset();
    m_services.Settle();
    EXPECT_TRUE(m_madeOnUi.empty());
}

} // namespace
} // namespace halvorn::app
