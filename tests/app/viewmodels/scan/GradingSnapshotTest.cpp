/*
 * Grades a snapshot of two frame records and checks that the verdict work is done on copies named
 * after the rows' target, with the shared records left unwritten and released.
 */
#include "viewmodels/scan/GradingSnapshot.h"

#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

std::shared_ptr<const FrameResult> Record(const std::string& path, const std::string& object) {
    auto record = std::make_shared<FrameResult>();
    record->Path = path;
    record->Object = object;
    record->ImageType = "Light Frame";
    return record;
}

TEST(GradingSnapshot, CopiesThePinnedRecordsWhereItGradesUnderTheRowsTarget) {
    const auto first = Record("/night/a.fits", "m31 raw");
    const auto second = Record("/night/b.fits", "m31 raw");
    // The records say "m31 raw" and the entries say "M 31", so the object name found on a copy
    // shows which of the two it was graded under.
    GradingSnapshot snapshot{.ToCopy = {{.Record = first, .Object = "M 31"}, {.Record = second, .Object = "M 31"}},
                             .RecordsLock = std::make_shared<std::shared_mutex>(),
                             .History = std::make_shared<const MeasuredHistory>()};
    snapshot.Grade(RuleSettings{}, NumberCulture{});
    ASSERT_EQ(snapshot.Copies.size(), 2U);
    EXPECT_EQ(snapshot.Copies[0].Path, "/night/a.fits");
    EXPECT_EQ(snapshot.Copies[1].Object, "M 31");
    EXPECT_EQ(snapshot.RowPaths, (std::set<std::string>{"/night/a.fits", "/night/b.fits"}));
    EXPECT_TRUE(snapshot.ToCopy.empty()) << "the rows' records are no longer held";
    EXPECT_EQ(first->Object, "m31 raw") << "the rows' own records are never written";
    // A copy carries a stamp of its own, so it can be told from the record it was taken from
    // although both have the same path.
    EXPECT_NE(snapshot.Copies[0].InstanceStamp(), first->InstanceStamp());
}

} // namespace
} // namespace halvorn::app
