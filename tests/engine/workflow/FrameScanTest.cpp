#include "workflow/FrameScan.h"

#include "common/NumberCulture.h"
#include "grading/SessionRules.h"
#include "measure/FrameAnalyzer.h"
#include "pictures/FitsReader.h"
#include "pictures/raw/LibRawNative.h"
#include "support/Cr3Boxes.h"
#include "support/Eventually.h"
#include "support/FileOpenWatch.h"
#include "support/FitsFixture.h"
#include "support/ProcessWatch.h"
#include "support/SmallLight.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using namespace halvorn::testing;

constexpr int DistinctFrames = 4; // generated skies; the other frames are copies under their own names

// A folder of `count` light frames named Light_0000.fits and on.
void WriteNight(const fs::path& folder, int count) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const fs::path path = folder / fmt::format("Light_{:04}.fits", i);
        if (i < DistinctFrames) {
            WriteSmallLight(path, static_cast<std::uint64_t>(i) + 1);
        } else {
            fs::copy_file(folder / fmt::format("Light_{:04}.fits", i % DistinctFrames), path);
        }
    }
}

// The scan database as a map in memory; its store can be made to fail from a given call on.
class MemoryStore {
public:
    static constexpr const char* Failure = "The scan database cannot be written: the disk is full";

    FrameScan::LookUpFrame LookUp() {
        return [this](const fs::path& path) {
            const std::scoped_lock lock(m_mutex);
            FrameScan::Lookup lookup;
            if (const auto found = m_rows.find(path.string()); found != m_rows.end()) {
                lookup.Stored = found->second;
            } else {
                lookup.Store = [this](const FrameResult& record) { Put(record); };
            }
            return lookup;
        };
    }

    void FailFromCall(int call) { m_failFromCall = call; }
    int Calls() const { return m_calls; }
    const std::map<std::string, FrameResult>& Rows() const { return m_rows; }

private:
    void Put(const FrameResult& record) {
        const std::scoped_lock lock(m_mutex);
        if (++m_calls >= m_failFromCall) {
            throw std::runtime_error(Failure);
        }
        m_rows.insert_or_assign(record.Path, record);
    }

    std::mutex m_mutex;
    std::map<std::string, FrameResult> m_rows;
    int m_calls = 0;
    int m_failFromCall = 1'000'000;
};

// What the reports of one scan said.
struct Reports {
    std::vector<FrameScan::Progress> Seen;
    std::set<std::size_t> Indexes;

    FrameScan::ReportProgress Collect() {
        return [this](FrameScan::Progress done) {
            Indexes.insert(done.Index);
            done.Record.Stars.clear(); // the stars are not needed here
            Seen.push_back(std::move(done));
        };
    }
};

class FrameScanTest : public ::testing::Test {
protected:
    FrameScan::Result Scan(MemoryStore& store, Reports& reports, std::stop_token stop = {}) const {
        const FrameScan scan(store.LookUp(), NumberCulture::Invariant());
        return scan.Run({.Inputs = {m_night}}, reports.Collect(), std::move(stop));
    }

    TempDir m_root;
    fs::path m_night = m_root / "night";
};

TEST_F(FrameScanTest, MeasuresAndStoresOnceThenOpensNoFrameFile) {
    constexpr int Frames = 12;
    WriteNight(m_night, Frames);
    WriteBytes(m_night / "broken.fits", "SIMPLE  =                    T");
    MemoryStore store;

    Reports first;
    const FrameScan::Result measured = Scan(store, first);
    EXPECT_EQ(measured.Files.size(), Frames + 1U);
    EXPECT_EQ(measured.Measured, static_cast<std::size_t>(Frames));
    EXPECT_EQ(measured.Failed, 1U);
    EXPECT_EQ(measured.Stored, 0U);
    EXPECT_GE(measured.Workers, 1);
    EXPECT_FALSE(measured.Stopped);
    EXPECT_FALSE(measured.StoreError);
    EXPECT_EQ(store.Rows().size(), static_cast<std::size_t>(Frames)); // the broken frame is not stored
    ASSERT_EQ(first.Seen.size(), Frames + 1U);
    EXPECT_EQ(first.Indexes.size(), Frames + 1U);
    for (std::size_t i = 0; i < first.Seen.size(); ++i) {
        const FrameScan::Progress& done = first.Seen[i];
        EXPECT_EQ(done.Done, i + 1);
        EXPECT_EQ(done.Total, Frames + 1U);
        EXPECT_EQ(done.Record.Path, measured.Files[done.Index].string());
        EXPECT_EQ(done.Kind == FrameScan::Outcome::Failed, done.Record.Error.has_value());
        if (done.Kind == FrameScan::Outcome::Measured) {
            EXPECT_TRUE(done.Record.Measured);
            EXPECT_NE(done.Record.Verdict, "unknown");
        }
    }

    FileOpenWatch watch(m_night);
    Reports second;
    const FrameScan::Result found = Scan(store, second);
    EXPECT_EQ(found.Stored, static_cast<std::size_t>(Frames));
    EXPECT_EQ(found.Measured, 0U);
    EXPECT_EQ(found.Failed, 1U); // a broken frame is read again, and only it
    EXPECT_EQ(watch.Opened(), std::set<std::string>{"broken.fits"});

    fs::remove(m_night / "broken.fits");
    Reports third;
    const FrameScan::Result unchanged = Scan(store, third);
    EXPECT_EQ(unchanged.Stored, static_cast<std::size_t>(Frames));
    EXPECT_EQ(unchanged.Workers, 0);
    EXPECT_EQ(watch.Opened(), std::set<std::string>{});
    for (const FrameScan::Progress& done : third.Seen) {
        EXPECT_EQ(done.Kind, FrameScan::Outcome::Stored);
        EXPECT_NE(done.Record.Verdict, "unknown"); // stored frames get their frame verdict too
    }
}

// Without metrics only headers are read: a frame cut inside its pixels reads as well as a whole one, nothing is
// measured or judged, and the headers are stored; a stored header is taken again and not judged either.
TEST_F(FrameScanTest, WithoutMetricsOnlyHeadersAreReadAndNothingIsJudged) {
    constexpr int Frames = 3;
    WriteNight(m_night, Frames);
    const std::string whole = ReadBytes(m_night / "Light_0000.fits");
    std::size_t headerEnd = 0; // past the block that holds the END card
    while (whole.compare(headerEnd, 8, "END     ") != 0) {
        headerEnd += 80;
    }
    headerEnd = (headerEnd / 2880 + 1) * 2880;
    WriteBytes(m_night / "Light_cut.fits", whole.substr(0, headerEnd + (whole.size() - headerEnd) / 2));
    MemoryStore store;
    const FrameScan scan(store.LookUp(), NumberCulture::Invariant());
    for (const FrameScan::Outcome expected : {FrameScan::Outcome::Measured, FrameScan::Outcome::Stored}) {
        Reports reports;
        const FrameScan::Result result = scan.Run({.Inputs = {m_night}, .Metrics = false}, reports.Collect(), {});
        EXPECT_EQ(result.Failed, 0U);
        EXPECT_EQ(result.Done(), Frames + 1U);
        ASSERT_EQ(reports.Seen.size(), Frames + 1U);
        for (const FrameScan::Progress& done : reports.Seen) {
            EXPECT_EQ(done.Kind, expected) << done.Record.Path;
            EXPECT_TRUE(done.Record.IsLightFrame()) << done.Record.Path;
            EXPECT_FALSE(done.Record.Measured) << done.Record.Path;
            EXPECT_EQ(done.Record.NStars, 0) << done.Record.Path;
            EXPECT_EQ(done.Record.Verdict, "unknown") << done.Record.Path;
            EXPECT_TRUE(done.Record.Reasons.empty()) << done.Record.Path;
        }
    }
    EXPECT_EQ(store.Rows().size(), Frames + 1U);

    // With metrics the cut frame's pixels are needed, and it fails.
    const FrameResult cut = FrameScan::MeasureFrame(m_night / "Light_cut.fits", {}, NumberCulture::Invariant());
    EXPECT_TRUE(cut.Error.has_value());
}

// A stop kills a camera RAW decode that would never end (LibRaw loops on a CR3 whose handler box claims size 1):
// the scan ends at once, and the frame cut short is not reported as unreadable.
TEST_F(FrameScanTest, AStopKillsAStuckRawDecodeAndReportsNoFailure) {
    if (const auto& reason = LibRawNative::Unavailable()) {
        GTEST_SKIP() << *reason;
    }
    WriteNight(m_night, 1);
    WriteBytes(m_night / "zz_stuck.cr3", Cr3(BoxSizedOne("hdlr", 25)));
    std::stop_source stop;
    bool killed = false; // well before the decode's 30 s limit
    bool decoding = false;
    std::thread stopper([&] {
        pid_t decoder = 0; // an event: the stuck decode has started
        decoding = testing::Eventually([&] { return (decoder = RawDecoderOf(::getpid())) != 0; });
        stop.request_stop();
        killed = decoding && ProcessEnds(decoder);
    });
    Reports reports;
    const FrameScan scan({}, NumberCulture::Invariant());
    const FrameScan::Result result = scan.Run({.Inputs = {m_night}}, reports.Collect(), stop.get_token());
    stopper.join();
    ASSERT_TRUE(decoding) << "the stuck decode never started";
    EXPECT_TRUE(killed);
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(result.Failed, 0U);
    // The sound frame is read beside the stuck one: on a busy machine the stop may come before it is done.
    ASSERT_LE(reports.Seen.size(), 1U);
    for (const auto& seen : reports.Seen) {
        EXPECT_EQ(seen.Record.Path, (m_night / "Light_0000.fits").string());
    }
}

TEST_F(FrameScanTest, AStoreThatFailsIsReportedOnceAndTheScanGoesOn) {
    constexpr int Frames = 60;
    constexpr int FailingCall = 3;
    WriteNight(m_night, Frames);
    MemoryStore store;
    store.FailFromCall(FailingCall);

    Reports reports;
    const FrameScan::Result result = Scan(store, reports);
    EXPECT_EQ(result.Measured, static_cast<std::size_t>(Frames));
    EXPECT_FALSE(result.Stopped);
    EXPECT_EQ(result.StoreError, MemoryStore::Failure);
    // Frames being stored at the same moment as the failing one may still have been handed over; none after it.
    EXPECT_LE(store.Calls(), FailingCall + result.Workers - 1);
    EXPECT_EQ(store.Rows().size(), 2U);
    int notices = 0;
    for (const FrameScan::Progress& done : reports.Seen) {
        if (done.StoreError) {
            ++notices;
            EXPECT_EQ(*done.StoreError, MemoryStore::Failure);
        }
    }
    EXPECT_EQ(notices, 1);
}

TEST_F(FrameScanTest, AStopStartsNoNewFrameAndKeepsWhatFinished) {
    constexpr int Frames = 200;
    constexpr std::size_t StopAfter = Frames / 3;
    WriteNight(m_night, Frames);
    MemoryStore store;
    std::stop_source stop;
    const FrameScan scan(store.LookUp(), NumberCulture::Invariant());
    std::vector<std::size_t> done;
    const FrameScan::Result cancelled = scan.Run(
        {.Inputs = {m_night}},
        [&](const FrameScan::Progress& progress) {
            done.push_back(progress.Index);
            if (progress.Done == StopAfter) {
                stop.request_stop();
            }
        },
        stop.get_token());

    EXPECT_TRUE(cancelled.Stopped);
    ASSERT_GE(cancelled.Workers, 1);
    // Only the frames already being measured when the stop came finish: at most one per other worker.
    EXPECT_GE(cancelled.Measured, StopAfter);
    EXPECT_LE(cancelled.Measured, StopAfter + static_cast<std::size_t>(cancelled.Workers) - 1);
    EXPECT_EQ(done.size(), cancelled.Measured);
    // Everything that finished is stored.
    EXPECT_EQ(store.Rows().size(), cancelled.Measured);
    for (const std::size_t index : done) {
        EXPECT_TRUE(store.Rows().contains(cancelled.Files[index].string()));
    }

    const FrameScan::Result rest = scan.Run({.Inputs = {m_night}}, {}, {});
    EXPECT_FALSE(rest.Stopped);
    EXPECT_EQ(rest.Stored, cancelled.Measured);
    EXPECT_EQ(rest.Measured, Frames - cancelled.Measured);
    EXPECT_EQ(store.Rows().size(), static_cast<std::size_t>(Frames));
}

TEST_F(FrameScanTest, ALightFrameIsMeasuredAsTheFrameAnalysisMeasuresIt) {
    WriteNight(m_night, 1);
    const fs::path path = m_night / "Light_0000.fits";
    const RuleSettings settings;
    FrameResult expected = FrameAnalyzer::Analyze(FitsReader::Read(path), path);
    SessionRules::ApplyFrameVerdict(expected, settings, NumberCulture::Invariant());

    const FrameResult measured = FrameScan::MeasureFrame(path, settings, NumberCulture::Invariant());
    EXPECT_EQ(measured.ToJson().dump(), expected.ToJson().dump());
    EXPECT_EQ(measured.Header, expected.Header);
}

} // namespace
} // namespace halvorn
