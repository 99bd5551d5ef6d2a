/*
 * Runs the almanac, night planning, angle and evening commands of hvtool as separate processes and
 * compares what they print. Commands that should succeed go through one helper that parses their
 * JSON, and commands that should be refused go through another that compares the exact error text.
 * The expected values come from fixed dates and places, so no result depends on the day of the
 * run.
 */
#include "support/Process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

nlohmann::json Hvtool(const std::vector<std::string>& arguments) {
    // A wrong exit code is noted but does not stop the helper. If the output is then not JSON,
    // parse throws and the test fails there.
    const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    return nlohmann::json::parse(result.Output);
}

void ExpectFailure(const std::vector<std::string>& arguments, const std::string& message) {
    const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(result.ExitCode, 1);
    // The whole error text is compared with its line break, and standard output must stay empty,
    // so a refused command leaves no partial result.
    EXPECT_EQ(result.Errors, message + "\n");
    EXPECT_EQ(result.Output, "");
}

TEST(AlmanacCommands, AlmanacGivesTheSunTheMoonAndTheTarget) {
    // This instant is J2000 itself, so the day count is 0, and at longitude 0 the sidereal time is
    // just the constant term of the usual formula.
    const auto at = Hvtool(
        {"almanac", "2000-01-01T12:00:00Z", "--lat", "50", "--lon", "0", "--ra", "05 35 17", "--dec", "-05 23 28"});
    EXPECT_EQ(at["Time"], "2000-01-01T12:00:00.0000000Z");
    EXPECT_EQ(at["DaysSinceJ2000"], 0);
    EXPECT_DOUBLE_EQ(at["LocalSiderealDeg"].get<double>(), 280.46061837);
    for (const char* member : {"RaDeg", "DecDeg", "EclipticLongitudeDeg", "AltitudeDeg"}) {
        EXPECT_TRUE(at["Sun"].contains(member)) << member;
    }
    // Near noon at Greenwich in winter the Sun stands 90 - 50 - 23 degrees high.
    EXPECT_NEAR(at["Sun"]["AltitudeDeg"].get<double>(), 17, 0.5);
    for (const char* member : {"RaDeg", "DecDeg", "Illuminated", "AltitudeDeg", "SeparationDeg"}) {
        EXPECT_TRUE(at["Moon"].contains(member)) << member;
    }
    EXPECT_TRUE(at["Target"].contains("AltitudeDeg"));

    // Without --ra and --dec there is no target, so its record and the Moon's distance from it are
    // both left out. The time here also has no seconds and no Z.
    const auto bare = Hvtool({"almanac", "2025-03-01T21:30", "--lat", "-33.9", "--lon", "151.2"});
    EXPECT_FALSE(bare["Moon"].contains("SeparationDeg"));
    EXPECT_FALSE(bare.contains("Target"));
}

TEST(AlmanacCommands, PlanNightsPrintsOneRecordPerEvening) {
    // At latitude 50 a declination of 85 never sinks below 45 degrees, so the target does not
    // limit the night. The --earliest time cuts only the first evening, which is why it has fewer
    // dark hours than the second.
    const auto nights = Hvtool({"plan-nights", "2025-01-20", "3", "--ra", "80", "--dec", "85", "--lat", "50", "--lon",
                                "0", "--min-alt", "0", "--moon", "narrowband", "--earliest", "2025-01-20T23:00:00Z"});
    ASSERT_EQ(nights.size(), 3u);
    EXPECT_EQ(nights[0]["Evening"], "2025-01-20");
    EXPECT_EQ(nights[2]["Evening"], "2025-01-22");
    EXPECT_EQ(nights[0]["StartUtc"], "2025-01-20T23:00:00.0000000Z");
    for (const char* member : {"DarkHours", "UpHours", "UsableHours", "StartUtc", "EndUtc", "MoonLit", "MoonUp"}) {
        EXPECT_TRUE(nights[1].contains(member)) << member;
    }
    EXPECT_GT(nights[1]["DarkHours"].get<double>(), nights[0]["DarkHours"].get<double>());

    // At declination -85 the target gets no higher than 90 - 50 - 85 = -45 degrees, so there are
    // no usable hours and both times are null.
    const auto south = Hvtool({"plan-nights", "2025-01-20", "1", "--ra", "0", "--dec", "-85", "--lat", "50", "--lon",
                               "0", "--min-alt", "10"});
    EXPECT_EQ(south[0]["UsableHours"], 0);
    EXPECT_TRUE(south[0]["StartUtc"].is_null());
    EXPECT_TRUE(south[0]["EndUtc"].is_null());
}

TEST(AlmanacCommands, ParseAngleAndEveningOf) {
    // Hours count 15 degrees each: 12.5 times 15 is 187.5.
    EXPECT_EQ(Hvtool({"parse-angle", "12 30 00", "--hours"})["Degrees"], 187.5);
    // The sign stands before a zero, so it must be kept apart from the number or the result would
    // be +0.5.
    EXPECT_EQ(Hvtool({"parse-angle", "-00 30 00"})["Degrees"], -0.5);
    // Text that is no angle gives null with exit code 0, not an error.
    EXPECT_TRUE(Hvtool({"parse-angle", "north"})["Degrees"].is_null());
    // One in the morning still belongs to the evening before, here the leap day.
    EXPECT_EQ(Hvtool({"evening-of", "2024-03-01T01:00:00Z", "--lon", "0"})["Evening"], "2024-02-29");
    // Longitude 150 is ten hours ahead, so 11:00 universal time is 21:00 there and the date stays.
    EXPECT_EQ(Hvtool({"evening-of", "2024-03-01T11:00:00Z", "--lon", "150"})["Evening"], "2024-03-01");
}

TEST(AlmanacCommands, BadWordsAreRefusedClearly) {
    ExpectFailure(
        {"plan-nights", "2025-01-01", "-1", "--ra", "0", "--dec", "0", "--lat", "0", "--lon", "0", "--min-alt", "0"},
        "The number of nights (-1) cannot be negative.");
    // The second evening would fall on the first day of the year 10000.
    ExpectFailure(
        {"plan-nights", "9999-12-31", "2", "--ra", "0", "--dec", "0", "--lat", "0", "--lon", "0", "--min-alt", "0"},
        "2 nights from 9999-12-31 run past the year 9999.");
    ExpectFailure({"plan-nights", "2025-01-01", "1", "--ra", "0", "--dec", "0", "--lat", "0", "--lon", "0", "--min-alt",
                   "0", "--moon", "full"},
                  "--moon takes broadband or narrowband, not 'full'");
    ExpectFailure({"evening-of", "yesterday", "--lon", "0"},
                  "'yesterday' is not a date and time in universal time, such as 2025-03-01T21:30:00Z");
    ExpectFailure({"almanac", "2025-01-01T00:00:00Z", "--lat", "91", "--lon", "0"},
                  "The latitude 91 is outside -90 to 90 degrees");
    // Text that cannot be read gets a different message from a number out of range.
    ExpectFailure({"almanac", "2025-01-01T00:00:00Z", "--lat", "x", "--lon", "0"}, "The latitude 'x' is not an angle");
}

} // namespace
} // namespace halvorn
