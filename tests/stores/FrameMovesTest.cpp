#include "stores/FrameMoves.h"

#include "ScanDbFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn::app::testing {
namespace {

namespace fs = std::filesystem;

// Three stored frames, the first two planned into a "rejected" subfolder, and a planned file that is gone.
class FrameMovesTest : public ScanDbTest {
protected:
    void SetUp() override {
        ScanDbTest::SetUp();
        const fs::path night = Folder("night");
        for (const char* name : {"Light_0.fits", "Light_1.fits", "Light_2.fits"}) {
            m_frames.push_back(night / name);
            WriteFrame(m_frames.back());
            Store(MeasuredRecord(m_frames.back().string()));
        }
        for (int i = 0; i < 2; ++i) {
            m_plan.push_back({m_frames[i].string(), night / "rejected" / m_frames[i].filename()});
        }
        m_plan.push_back({(night / "gone.fits").string(), night / "rejected" / "gone.fits"});
    }

    fs::path MovedTo(int frame) const {
        return m_frames[frame].parent_path() / "rejected" / m_frames[frame].filename();
    }

    std::vector<fs::path> m_frames;
    std::vector<PlannedMove> m_plan;
};

TEST_F(FrameMovesTest, MovesTheFilesAndTheirStoredMeasurements) {
    const FrameMoveReport report = FrameMoves::Run(m_plan, m_cache.get(), {});
    ASSERT_EQ(report.Moved.size(), 2u);
    EXPECT_EQ(report.Moved[1], (std::pair{m_frames[1].string(), MovedTo(1).string()}));
    ASSERT_EQ(report.Failures.size(), 1u);
    EXPECT_TRUE(report.Failures[0].starts_with("gone.fits: ")) << report.Failures[0];
    EXPECT_TRUE(report.Unrecorded.empty());
    EXPECT_EQ(report.Warning(), "");
    EXPECT_TRUE(m_cache->TryGet(MovedTo(0).string(), true, false).has_value());
    EXPECT_FALSE(fs::exists(m_frames[0]));
}

// The database refusing to follow a move does not undo it: the files are moved and counted as moved, and those
// the database kept under their old names are counted apart, with a warning naming the refusal.
TEST_F(FrameMovesTest, MovesTheDatabaseCannotFollowAreMovedAndCountedApart) {
    RawDb(DbPath()).Execute(
        "CREATE TRIGGER refuse_update BEFORE UPDATE ON frames BEGIN SELECT RAISE(ABORT, 'no room'); END;");
    const FrameMoveReport report = FrameMoves::Run(m_plan, m_cache.get(), {});
    EXPECT_EQ(report.Moved.size(), 2u);
    EXPECT_TRUE(fs::exists(MovedTo(0)) && fs::exists(MovedTo(1)));
    EXPECT_FALSE(fs::exists(m_frames[0]) || fs::exists(m_frames[1]));
    EXPECT_EQ(report.Unrecorded, (std::vector<std::string>{m_frames[0].string(), m_frames[1].string()}));
    EXPECT_EQ(report.DatabaseFailure, "The scan database cannot be written: no room");
    EXPECT_EQ(report.Warning(), "2 moved frames keep their stored measurement under the old name (The scan database "
                                "cannot be written: no room); they are measured again when next scanned.");
    EXPECT_EQ(report.Failures.size(), 1u);
}

TEST_F(FrameMovesTest, AStopLeavesTheFilesNotMovedYetWhereTheyAre) {
    std::stop_source stop;
    stop.request_stop();
    const FrameMoveReport report = FrameMoves::Run(m_plan, m_cache.get(), stop.get_token());
    EXPECT_TRUE(report.Moved.empty());
    EXPECT_TRUE(fs::exists(m_frames[0]));
    // Without a scan database the files move all the same.
    EXPECT_EQ(FrameMoves::Run(m_plan, nullptr, {}).Moved.size(), 2u);
    EXPECT_TRUE(fs::exists(MovedTo(1)));
}

} // namespace
} // namespace halvorn::app::testing
