#include "stores/ScanLookup.h"

#include "stores/ScanCache.h"

#include "common/NumberCulture.h"
#include "grading/RuleSettings.h"
#include "support/SmallLight.h"
#include "support/TempDir.h"
#include "workflow/FolderScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::app::testing {
namespace {

namespace fs = std::filesystem;
using namespace halvorn::testing;

constexpr int Frames = 60;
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

    FrameScan::Result cancelled;
    {
        auto cache = ScanCache::Open(db);
        const FrameScan scan([&](const fs::path& path) { return LookUpForScan(*cache, path, true); },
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
        cache->Dispose();
    }
    ASSERT_TRUE(cancelled.Stopped);
    ASSERT_GE(cancelled.Measured, StopAfter);
    ASSERT_LT(cancelled.Measured, static_cast<std::size_t>(Frames));

    auto cache = ScanCache::Open(db);
    EXPECT_EQ(cache->LoadMeasured().Except({}).size(), cancelled.Measured);
    const FrameScan scan([&](const fs::path& path) { return LookUpForScan(*cache, path, true); }, NumberCulture::Invariant());
    const FrameScan::Result rest = scan.Run({.Inputs = {night}}, {}, {});
    EXPECT_FALSE(rest.Stopped);
    EXPECT_EQ(rest.Stored, cancelled.Measured);
    EXPECT_EQ(rest.Measured, Frames - cancelled.Measured);
    cache->Flush();
    EXPECT_EQ(cache->LoadMeasured().Except({}).size(), static_cast<std::size_t>(Frames));
    cache->Dispose();
}

// Looked up all at once, the stored frames come back stored, a frame never scanned is to be stored once measured,
// and a file that is gone is neither.
TEST(ScanLookupTest, LookingUpAFolderAtOnceAnswersEachFrame) {
    const TempDir root;
    const fs::path night = root / "night";
    fs::create_directories(night);
    std::vector<fs::path> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back(night / fmt::format("Light_{:04}.fits", i));
        WriteSmallLight(files.back(), static_cast<std::uint64_t>(i) + 1);
    }
    auto cache = ScanCache::Open(root / "scans.db");
    const FrameScan scan([&](const fs::path& path) { return LookUpForScan(*cache, path, true); }, NumberCulture::Invariant());
    ASSERT_EQ(scan.Run({.Inputs = {night}}, {}, {}).Measured, files.size());
    cache->Flush();
    files.push_back(night / "Light_new.fits");
    WriteSmallLight(files.back(), 9);
    files.push_back(night / "Light_gone.fits");

    const auto lookups = LookUpAllForScan(*cache, files, true);

    ASSERT_EQ(lookups.size(), files.size());
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(lookups[i].Stored.has_value()) << i;
        EXPECT_EQ(lookups[i].Stored->Path, files[i].string());
        EXPECT_FALSE(lookups[i].Store);
    }
    EXPECT_FALSE(lookups[3].Stored.has_value());
    EXPECT_TRUE(lookups[3].Store);
    EXPECT_FALSE(lookups[4].Stored.has_value());
    EXPECT_FALSE(lookups[4].Store);
    cache->Dispose();
}

// A scan that scores with a model takes from the store only frames scored by that model: one stored without a
// score, or with another model's, is read and scored again; a scan without the network takes either. The scan's own
// hook stores a scored frame with its score.
TEST(ScanLookupTest, AScanThatScoresReadsAgainTheFramesStoredWithoutItsScore) {
    struct Case {
        const char* Name;
        std::optional<std::string> StoredModel; // the model the stored frame was scored by; none: not scored
        std::optional<std::string> Asked;       // the model of the scan that looks it up; none: no network
        bool Found;
    };
    const std::vector<Case> cases{{"unscored, scan without the network", std::nullopt, std::nullopt, true},
                                  {"unscored, scan with a model", std::nullopt, "stars-v1", false},
                                  {"scored, scan with the same model", "stars-v1", "stars-v1", true},
                                  {"scored, scan with another model", "stars-v1", "stars-v2", false},
                                  {"scored, scan without the network", "stars-v1", std::nullopt, true}};
    const TempDir root;
    const fs::path frame = root / "Light_0001.fits";
    WriteSmallLight(frame, 3);
    FrameResult measured = FrameScan::MeasureFrame(frame, RuleSettings{}, NumberCulture::Invariant());
    ASSERT_TRUE(measured.Measured);
    int database = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.Name);
        auto cache = ScanCache::Open(root / fmt::format("scans_{}.db", ++database));
        FrameResult record = measured;
        if (row.StoredModel) {
            record.CnnModel = row.StoredModel;
            record.CnnStretch = 2;
            record.CnnBadFraction = 0.25;
            record.CnnMeanBadProb = 0.3;
            record.CnnPatches = 8;
        }
        const FrameScan::Lookup first = LookUpForScan(*cache, frame, true, row.StoredModel);
        ASSERT_FALSE(first.Stored.has_value());
        ASSERT_TRUE(first.Store);
        first.Store(record);
        cache->Flush();
        const FrameScan::Lookup again = LookUpForScan(*cache, frame, true, row.Asked);
        EXPECT_EQ(again.Stored.has_value(), row.Found);
        EXPECT_EQ(static_cast<bool>(again.Store), !row.Found) << "a frame read again is stored again";
        if (again.Stored && row.StoredModel) {
            EXPECT_EQ(again.Stored->CnnModel, row.StoredModel);
        }
        cache->Dispose();
    }
}

// A scan without metrics stores headers, which a scan with metrics does not take for measurements: it measures
// those frames, and a later scan without metrics takes the measured records as they are stored.
TEST(ScanLookupTest, StoredHeadersServeOnlyScansWithoutMetrics) {
    const TempDir root;
    const fs::path night = root / "night";
    fs::create_directories(night);
    for (int i = 0; i < 3; ++i) {
        WriteSmallLight(night / fmt::format("Light_{:04}.fits", i), static_cast<std::uint64_t>(i) + 1);
    }
    auto cache = ScanCache::Open(root / "scans.db");
    ScanCacheRecords records(*cache);
    const auto scan = [&](bool metrics) {
        std::vector<FrameResult> seen;
        const FrameScan::Result result = FolderScan::Scan(
            {.Inputs = {night}, .Metrics = metrics}, &records, false, NumberCulture::Invariant(),
            [&seen](FrameScan::Progress done) { seen.push_back(std::move(done.Record)); }, {});
        cache->Flush();
        return std::pair{result, seen};
    };
    const auto [headers, headerRecords] = scan(false);
    EXPECT_EQ(headers.Measured, 3U);
    EXPECT_TRUE(std::none_of(headerRecords.begin(), headerRecords.end(), [](const FrameResult& r) { return r.Measured; }));
    EXPECT_EQ(scan(false).first.Stored, 3U);

    const auto [measured, measuredRecords] = scan(true);
    EXPECT_EQ(measured.Measured, 3U);
    EXPECT_TRUE(std::all_of(measuredRecords.begin(), measuredRecords.end(), [](const FrameResult& r) { return r.Measured; }));

    const auto [again, againRecords] = scan(false);
    EXPECT_EQ(again.Stored, 3U);
    EXPECT_TRUE(std::all_of(againRecords.begin(), againRecords.end(), [](const FrameResult& r) { return r.Measured; }));
    cache->Dispose();
}

} // namespace
} // namespace halvorn::app::testing
