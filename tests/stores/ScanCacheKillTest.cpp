#include "ScanDbFixture.h"

#include <fmt/format.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace halvorn::app::testing {

namespace {

constexpr int FrameCount = 2000;

std::string FramePath(const std::filesystem::path& folder, int index) {
    return (folder / fmt::format("Light_{:05}.fits", index)).string();
}

// The writer runs in a process of its own, started afresh from this test program (not a bare fork of a process
// that has threads): it stores the frames again and again, each round with its own sky level, until it is killed.
constexpr const char* ChildDbVariable = "VELDRIN_SCAN_DB_KILL_CHILD";

} // namespace

TEST(ScanCacheKillTest, WriterChild) {
    const char* db = std::getenv(ChildDbVariable);
    if (db == nullptr)
        GTEST_SKIP() << "runs only as the writer of AKilledWriterLeavesASoundDatabaseOfWholeBatches";
    const auto folder = std::filesystem::path(db).parent_path() / "night";
    auto cache = ScanCache::TryOpen(db);
    if (!cache)
        _exit(2);
    for (int round = 1;; ++round) {
        for (int i = 0; i < FrameCount; ++i) {
            auto record = MeasuredRecord(FramePath(folder, i), 300);
            record.SkyLevel = round;
            cache->Put(record, false, *FileIdentity::Of(record.Path));
        }
        cache->Flush();
    }
}

TEST(ScanCacheKillTest, AKilledWriterLeavesASoundDatabaseOfWholeBatches) {
    halvorn::testing::TempDir dir;
    const auto folder = dir.Path() / "night";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < FrameCount; ++i)
        WriteFrame(FramePath(folder, i));
    const auto db = dir.Path() / "scans.db";
    ASSERT_NE(ScanCache::TryOpen(db), nullptr);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv(ChildDbVariable, db.c_str(), 1);
        execl("/proc/self/exe", "stores_tests", "--gtest_filter=ScanCacheKillTest.WriterChild", nullptr);
        _exit(3);
    }

    // Kill it in the middle of its second round, when every row exists and batches keep replacing them.
    RawDb raw(db);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline &&
           raw.Column("SELECT COUNT(*) FROM frames WHERE json_extract(result, '$.SkyLevel') = 2")[0] == "0")
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;

    EXPECT_EQ(raw.Column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    // Rows are written in arrival order in whole transactions: the frames of the newest round form one unbroken
    // run from the first frame, and every row reads back whole.
    const auto levels = raw.Column("SELECT json_extract(result, '$.SkyLevel') FROM frames ORDER BY path");
    ASSERT_EQ(levels.size(), static_cast<std::size_t>(FrameCount));
    const auto newest = levels.front();
    const auto firstOlder = std::find_if(levels.begin(), levels.end(), [&](const auto& l) { return l != newest; });
    EXPECT_TRUE(
        std::all_of(firstOlder, levels.end(), [&](const auto& l) { return std::stoi(l) == std::stoi(newest) - 1; }));

    auto cache = ScanCache::TryOpen(db);
    ASSERT_NE(cache, nullptr);
    const auto loaded = cache->LoadAllStored({}, false);
    ASSERT_EQ(loaded.size(), static_cast<std::size_t>(FrameCount));
    for (const auto& record : loaded)
        ASSERT_EQ(record.Stars.size(), 300u) << record.Path;
}

} // namespace halvorn::app::testing
