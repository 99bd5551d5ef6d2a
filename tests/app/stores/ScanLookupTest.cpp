/*
 * Scans a folder of small generated frames, stops part-way, then reopens the database and scans
 * the same folder again. Both scans reach the cache through LookUpForScan, so a frame measured the
 * first time counts as stored the second time. The counts of both runs and of the database must
 * agree.
 */
#include "stores/ScanLookup.h"

#include "stores/ScanCache.h"

#include "common/NumberCulture.h"
#include "support/SmallLight.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fmt/format.h>
#include <stop_token>

namespace halvorn::app::testing {
namespace {

namespace fs = std::filesystem;
using namespace halvorn::testing;

constexpr int Frames = 60;
// 60 / 3 = 20, which leaves room for frames already under way to finish after the stop and still
// have some unmeasured.
constexpr std::size_t StopAfter = Frames / 3;

// A scan stopped part-way through keeps what it measured in the scan database across a restart of the program,
// and the next scan measures only the frames the first one never reached.
TEST(ScanLookupTest, AStoppedScanKeepsItsFramesInTheDatabaseAndTheNextMeasuresOnlyTheRest) {
    const TempDir root;
    const fs::path night = root / "night";
    fs::create_directories(night);
    for (int i = 0; i < Frames; ++i) {
        WriteSmallLight(night / fmt::format("Light_{:04}.fits", i), static_cast<std::uint64_t>(i % 4) + 1);
    }
    const fs::path db = root / "scans.db";

    // Lives outside the block because its counts are compared after the first cache is gone.
    FrameScan::Result cancelled;
    {
        auto cache = ScanCache::Open(db);
        const FrameScan scan([&](const fs::path& path) { return LookUpForScan(*cache, path); },
                             NumberCulture::Invariant());
        std::stop_source stop;
        cancelled = scan.Run(
            {.Inputs = {night}},
            [&](const FrameScan::Progress& progress) {
                if (progress.Done == StopAfter) {
                    stop.request_stop();
                }
            },
            stop.get_token());
        // The file is closed before it is opened again. No Flush comes first, so the count after
        // reopening also shows that closing keeps what was measured.
        cache->Dispose();
    }
    ASSERT_TRUE(cancelled.Stopped);
    ASSERT_GE(cancelled.Measured, StopAfter);
    // With nothing left over, the second scan would prove nothing.
    ASSERT_LT(cancelled.Measured, static_cast<std::size_t>(Frames));

    auto cache = ScanCache::Open(db);
    EXPECT_EQ(cache->LoadMeasured().Except({}).size(), cancelled.Measured);
    const FrameScan scan([&](const fs::path& path) { return LookUpForScan(*cache, path); },
                         NumberCulture::Invariant());
    const FrameScan::Result rest = scan.Run({.Inputs = {night}}, {}, {});
    EXPECT_FALSE(rest.Stopped);
    EXPECT_EQ(rest.Stored, cancelled.Measured);
    // Had the first scan measured 23 frames, this one must report 23 stored and 60 - 23 = 37
    // measured.
    EXPECT_EQ(rest.Measured, Frames - cancelled.Measured);
    cache->Flush();
    EXPECT_EQ(cache->LoadMeasured().Except({}).size(), static_cast<std::size_t>(Frames));
    cache->Dispose();
}

} // namespace
} // namespace halvorn::app::testing
