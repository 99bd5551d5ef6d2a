/*
 * Makes frame rows from short descriptions, builds a StorageSummary from them under a move policy
 * and checks the groups, counts, times, sizes and sentences it offers. The fixture owns the rows
 * and hands out plain pointers, which the summary is built from. The expected texts follow from a
 * few round numbers, 300 s and 50 MB a frame, so a change to the defaults of Frame changes most of
 * the sentences. The formatting of sizes and hours is tested apart from the rows.
 */
#include "viewmodels/common/StorageSummary.h"

#include "services/NightVision.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// Describes a good frame of M31 unless a test names other values.
struct Frame {
    std::string Verdict = "good";
    bool Unusable = false;
    bool Manual = false;
    std::string Object = "M31";
    std::string Filter{};
    std::string ExpTime = "300";
    // 50 × 1024 × 1024 bytes, shown as 50 MB, so ten frames make the 500 MB in the texts.
    std::int64_t Bytes = 50 << 20;
};

class StorageSummaryTest : public ::testing::Test {
protected:
    // Adds to m_owned without clearing it, so pointers from an earlier call in the same test stay
    // good.
    std::vector<FrameRow*> Rows(const std::vector<Frame>& frames) {
        std::vector<FrameRow*> rows;
        for (const auto& frame : frames) {
            auto result = std::make_shared<FrameResult>();
            result->Path = "/n/" + std::to_string(m_owned.size()) + ".fits";
            result->ImageType = "Light Frame";
            result->Measured = true;
            result->Verdict = frame.Verdict;
            result->Unusable = frame.Unusable;
            result->Object = frame.Object;
            // An empty filter leaves the result's field as FrameResult sets it up, and the group
            // is then labelled by its target alone.
            if (!frame.Filter.empty()) {
                result->Filter = frame.Filter;
            }
            result->ExpTime = frame.ExpTime;
            result->FileSize = frame.Bytes;
            m_owned.push_back(std::make_unique<FrameRow>(result, m_look));
            // Whether the verdict was set by hand is kept on the row, not in the result.
            m_owned.back()->SetIsManual(frame.Manual);
            rows.push_back(m_owned.back().get());
        }
        return rows;
    }

    // Ten frames of 300 s: six good, two rejected by the grading, two rejected and unusable.
    std::vector<FrameRow*> TenFrames() {
        std::vector<Frame> frames(6);
        frames.push_back({.Verdict = "bad"});
        frames.push_back({.Verdict = "bad"});
        frames.push_back({.Verdict = "bad", .Unusable = true});
        frames.push_back({.Verdict = "bad", .Unusable = true});
        return Rows(frames);
    }

    static StorageSummary Build(const std::vector<FrameRow*>& rows, MovePolicy policy) {
        // The invariant culture keeps the expected texts the same whatever the number format of
        // the machine.
        return StorageSummary::Build(rows, policy, NumberCulture::Invariant());
    }

    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    std::vector<std::unique_ptr<FrameRow>> m_owned;
};

TEST_F(StorageSummaryTest, UnusableOnlyMovesTheUnusableAndKeepsTheWeaker) {
    const auto summary = Build(TenFrames(), MovePolicy::UnusableOnly);
    ASSERT_EQ(summary.Groups().size(), 1u);
    const auto& group = summary.Groups()[0];
    EXPECT_EQ(group.Label(), "M31");
    // Six good frames of 300 s are 1800 s, or 30 min, out of 3000 s, or 50 min.
    EXPECT_EQ(group.Integration(), "30 min kept of 50 min");
    EXPECT_EQ(group.MoveCount(), 2);
    EXPECT_EQ(group.MoveLabel(), "Move 2…");
    EXPECT_EQ(group.AdviceTip(), "The unusable frames only hurt a stack. The 2 weaker stay, as chosen above.");
    // Two unusable frames of 50 MB each. The two weaker ones make up the other 100 MB, named in
    // the detail line as staying.
    EXPECT_EQ(summary.Headline(), "Move out 2 frames to free 100 MB");
    EXPECT_EQ(summary.MoveButtonText(), "Move 2 unusable frames…");
    EXPECT_EQ(summary.Detail(), "6 good · 2 weaker stay (100 MB) · 500 MB scanned");
    EXPECT_EQ(summary.ToMove(), group.UnusableFrames());
}

TEST_F(StorageSummaryTest, AllRejectedMovesFourAndLooksFirstOnlyPastHalfTheTime) {
    const auto summary = Build(TenFrames(), MovePolicy::AllRejected);
    const auto& group = summary.Groups()[0];
    EXPECT_EQ(group.MoveCount(), 4);
    // Four frames of 300 s are 1200 s, a third of an hour. That is 40 % of the 50 min, so the
    // group does not count as moving most of its time.
    EXPECT_NEAR(group.MoveHours(), 1.0 / 3, 1e-12);
    EXPECT_NEAR(group.TotalHours(), 50.0 / 60, 1e-12);
    EXPECT_FALSE(group.MovesMost());
    EXPECT_EQ(group.MoveLabel(), "Move 4…");
    EXPECT_EQ(group.AdviceTip(), "Moves these frames only. 30 min of good frames stay.");
    EXPECT_EQ(summary.MoveButtonText(), "Move 4 rejected frames…");

    std::vector<Frame> mostly(4);
    // Six rejected frames beside four good ones are 60 % of the time, which is past half and
    // changes both the label and the advice.
    mostly.insert(mostly.end(), 6, Frame{.Verdict = "bad"});
    const auto most = Build(Rows(mostly), MovePolicy::AllRejected);
    EXPECT_TRUE(most.Groups()[0].MovesMost());
    EXPECT_EQ(most.Groups()[0].MoveLabel(), "Move 6 · look first…");
    EXPECT_EQ(most.Groups()[0].AdviceTip(),
              "That is 60 % of this target's time: worth a look at them before moving - a setting or an unusual "
              "target can be the cause, not the sky.");
    EXPECT_EQ(most.LookCount(), 1);
}

TEST_F(StorageSummaryTest, UserVerdictsDecideWhatIsUnusable) {
    const auto rows = Rows({{.Verdict = "good", .Unusable = true},
                            {.Verdict = "bad", .Manual = true},
                            {.Verdict = "bad"},
                            {.Verdict = "unknown", .Unusable = true}});
    // A good verdict outweighs the Unusable flag.
    EXPECT_FALSE(StorageSummary::IsUnusable(*rows[0]));
    // A bad verdict given by hand makes the frame unusable even without the flag, while the same
    // verdict from the grading, in the next row, does not.
    EXPECT_TRUE(StorageSummary::IsUnusable(*rows[1]));
    EXPECT_FALSE(StorageSummary::IsUnusable(*rows[2]));
    // A verdict that is neither good nor bad leaves the decision to the flag.
    EXPECT_TRUE(StorageSummary::IsUnusable(*rows[3]));
}

TEST_F(StorageSummaryTest, AnExposureThatDoesNotReadAddsNoTimeButItsBytes) {
    // "300s" has a unit behind the number and "-5" is negative; neither counts as an exposure, but
    // both files still add their 1 MB to the scanned bytes.
    const auto summary = Build(Rows({{.ExpTime = "300s", .Bytes = 1 << 20}, {.ExpTime = "-5", .Bytes = 1 << 20}}),
                               MovePolicy::UnusableOnly);
    EXPECT_EQ(summary.Groups()[0].TotalHours(), 0);
    EXPECT_EQ(summary.ScannedBytes(), 2 << 20);
    EXPECT_EQ(summary.Headline(), "Nothing to move");
}

TEST_F(StorageSummaryTest, GroupsGoByTargetIgnoringCaseThenFilterRank) {
    const auto summary = Build(Rows({{.Object = "ngc 7000", .Filter = "Ha"},
                                     {.Object = "M31", .Filter = "Ha"},
                                     {.Object = "M31", .Filter = "L"},
                                     {.Object = "M31", .Filter = "Lum"},
                                     {.Object = "m101", .Filter = "OIII"}}),
                               MovePolicy::UnusableOnly);
    std::vector<QString> labels;
    for (const auto& group : summary.Groups()) {
        labels.push_back(group.Label());
    }
    // m101 comes before M31 because case is ignored and the names are compared as text, where 1 is
    // less than 3. "Lum" is not taken as L: it stands behind Ha.
    EXPECT_EQ(labels, (std::vector<QString>{"m101 · OIII", "M31 · L", "M31 · Ha", "M31 · Lum", "ngc 7000 · Ha"}));
}

struct SizeCase {
    std::int64_t Bytes;
    const char* Text;
};

class StorageSummarySize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(StorageSummarySize, IsWrittenInMultiplesOf1024) {
    EXPECT_EQ(StorageSummary::Size(GetParam().Bytes, NumberCulture::Invariant()), GetParam().Text);
}

// 1073741823 is one byte short of 1024 × 1024 × 1024 and rounds to 1024 MB, so the unit is chosen
// from the bytes and not from the rounded number.
INSTANTIATE_TEST_SUITE_P(Sizes, StorageSummarySize,
                         ::testing::Values(SizeCase{1073741823, "1024 MB"}, SizeCase{1073741824, "1.0 GB"},
                                           SizeCase{0, "0 MB"}, SizeCase{1099511627776, "1.00 TB"}));

TEST(StorageSummaryHours, MinutesBelowAnHourAndTenthsAbove) {
    const auto& invariant = NumberCulture::Invariant();
    EXPECT_EQ(StorageSummary::Hours(0.5, invariant), "30 min");
    EXPECT_EQ(StorageSummary::Hours(1, invariant), "1.0 h");
    EXPECT_EQ(StorageSummary::Hours(0, invariant), "0 min");
    // 0.25 / 60 of an hour is 15 s.
    EXPECT_EQ(StorageSummary::Hours(0.25 / 60, invariant), "< 1 min") << "a time above none never reads 0";
    // 4.67 and 5.17 minutes both round to 5, so the "<" shows that something is lost. With equal
    // times, as in the next check, it is left out.
    EXPECT_EQ(StorageSummary::KeptOf(4.67 / 60, 5.17 / 60, invariant), "< 5 min kept of 5 min");
    EXPECT_EQ(StorageSummary::KeptOf(5.0 / 60, 5.0 / 60, invariant), "5 min kept of 5 min");
    EXPECT_EQ(StorageSummary::KeptOf(0.5, 50.0 / 60, invariant), "30 min kept of 50 min");
}

} // namespace
} // namespace halvorn::app
