/*
 * Runs the curve command of hvtool as a separate process and checks its JSON output, exit code and
 * error text, once for an accepted edit and once for a refused one.
 */
#include "support/Process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace halvorn {
namespace {

using namespace halvorn::testing;

TEST(CurveCommand, PrintsTheEditedCurveItsValuesAndTable) {
    const ProcessResult result = RunProcess(
        HVTOOL_PATH, {"curve", "--points", "0.5,0.8", "--move", "1", "0.4,0.6", "--eval", "-1", "1", "--lut", "2"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto json = nlohmann::json::parse(result.Output);
    // One point is given and three come back, and --move 1 changes the given one, at index 1
    // between two others.
    EXPECT_EQ(json["Points"].size(), 3u);
    EXPECT_DOUBLE_EQ(json["Points"][1]["X"].get<double>(), 0.4);
    EXPECT_DOUBLE_EQ(json["Points"][1]["Y"].get<double>(), 0.6);
    EXPECT_FALSE(json["IsIdentity"].get<bool>());
    EXPECT_EQ(json["Values"], nlohmann::json::parse("[0.0, 1.0]"));
    EXPECT_EQ(json["Lut"].size(), 3u);
}

TEST(CurveCommand, RefusesAMoveOutsideTheCurve) {
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"curve", "--points", "", "--move", "5", "0.5,0.5"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Errors, "A curve of 2 points has no point 5 to move.\n");
}

} // namespace
} // namespace halvorn
