/*
 * Checks that MeasuredHistory gives out only measured light frames with stars, in stored order,
 * and that callers asking at once get the same records. Both tests start from the six rows of
 * History, five with text made by Stored and one with damaged JSON.
 */
#include "stores/MeasuredHistory.h"

#include <gtest/gtest.h>
#include <tbb/parallel_for.h>

#include <string>
#include <vector>

namespace halvorn::app::testing {

namespace {

std::string Stored(const std::string& object, bool measured, int stars, const std::string& imageType = "Light") {
    FrameResult record;
    record.Path = "/stored/elsewhere.fits"; // the row's path counts, not the one in the text
    record.Object = object;
    record.Measured = measured;
    record.NStars = stars;
    record.ImageType = imageType;
    return record.ToJsonText();
}

// Only a.fits and b.fits qualify. The rows between them drop out for unparsable text, no
// measurement, no stars, or the type Dark.
MeasuredHistory History() {
    return MeasuredHistory({
        {.Path = "/n/a.fits", .Result = Stored("A", true, 40)},
        {.Path = "/n/damaged.fits", .Result = "{\"NStars\": [oops"},
        {.Path = "/n/unmeasured.fits", .Result = Stored("U", false, 0)},
        {.Path = "/n/starless.fits", .Result = Stored("S", true, 0)},
        {.Path = "/n/dark.fits", .Result = Stored("D", true, 40, "Dark")},
        {.Path = "/n/b.fits", .Result = Stored("B", true, 55)},
    });
}

std::vector<std::string> PathsOf(const std::vector<const FrameResult*>& records) {
    std::vector<std::string> paths;
    for (const FrameResult* record : records) {
        paths.push_back(record->Path);
    }
    return paths;
}

} // namespace

TEST(MeasuredHistory, GivesTheMeasuredLightsWithStarsExceptTheAskedPathsInTheOrderRead) {
    const MeasuredHistory history = History();
    // All six rows count here, even those that Except never returns.
    EXPECT_EQ(history.StoredCount(), 6u);
    EXPECT_EQ(PathsOf(history.Except({})), (std::vector<std::string>{"/n/a.fits", "/n/b.fits"}));
    EXPECT_EQ(PathsOf(history.Except({"/n/a.fits"})), (std::vector<std::string>{"/n/b.fits"}));
    // A row left out once is rebuilt when a later pass asks for it.
    const auto all = history.Except({});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->Object, "A");
    EXPECT_EQ(all[1]->NStars, 55);
}

TEST(MeasuredHistory, PassesAskingAtOnceShareOneRebuiltRecordPerRow) {
    const MeasuredHistory history = History();
    std::vector<std::vector<const FrameResult*>> answers(16);
    // Even passes ask for every row and odd ones leave out a.fits, so all sixteen compete for the
    // record of b.fits.
    tbb::parallel_for(std::size_t{0}, answers.size(), [&](std::size_t i) {
        answers[i] = history.Except(i % 2 == 0 ? std::set<std::string>{} : std::set<std::string>{"/n/a.fits"});
    });
    for (std::size_t i = 0; i < answers.size(); ++i) {
        // The vectors hold pointers, so this compares addresses: equal records in separate copies
        // would fail.
        EXPECT_EQ(answers[i], i % 2 == 0 ? answers[0] : answers[1]) << i;
    }
    EXPECT_EQ(answers[1].front(), answers[0].back()); // the same record, rebuilt once
}

} // namespace halvorn::app::testing
