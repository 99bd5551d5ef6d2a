/*
 * Checks that StackStore and NightMastersStore sit out a lock held by another connection instead
 * of failing as busy. A helper thread commits the blocking transaction after a second, while the
 * main thread is already writing.
 */
#include "ScanDbFixture.h"

#include "support/TempDir.h"

#include "stores/NightMastersStore.h"
#include "stores/StackStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace halvorn::app {
namespace {

using halvorn::testing::TempDir;
using testing::RawDb;

// The scan's writer holds the write lock while it commits a batch; a store write made meanwhile waits for it.
TEST(StoreBusyTimeout, StoreWritesWaitForAnotherConnectionsWrite) {
    TempDir dir;
    const auto db = dir / "scans.db";
    auto cache = ScanCache::Open(db);
    StackStore stacks(db, dir / "stacks");
    NightMastersStore nights(db);

    RawDb writer(db);
    // IMMEDIATE takes the write lock now, not at a first write. The stores are opened before it,
    // so only their writes can meet the lock.
    writer.Execute("BEGIN IMMEDIATE");
    std::promise<void> started;
    auto release = std::async(std::launch::async, [&] {
        started.set_value();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        writer.Execute("COMMIT");
    });
    started.get_future().wait();

    EXPECT_NO_THROW(stacks.Put({.Key = "k",
                                .Path = "/s.fits",
                                .Kept = true,
                                .Frames = 3,
                                .Caption = "c",
                                .Created = std::chrono::sys_seconds(std::chrono::seconds(1'700'000'000))}));
    EXPECT_NO_THROW(nights.Set("night", MasterKind::Dark, "/d.fits"));
    // Joins the helper and rethrows a failed COMMIT; the new connections below then read what was
    // committed.
    release.get();
    EXPECT_EQ(NightMastersStore(db).Get("night", MasterKind::Dark), "/d.fits");
    EXPECT_EQ(RawDb(db).Column("SELECT key FROM stacks"), std::vector<std::string>{"k"});
}

} // namespace
} // namespace halvorn::app
