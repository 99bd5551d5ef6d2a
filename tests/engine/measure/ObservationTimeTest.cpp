/*
 * Checks how ObservationTime reads date texts into a day count, seconds since midnight and a zone
 * offset in minutes, and how it turns these into epoch seconds and day counts back into text. A
 * table of ParseCase rows drives one parameterised parsing test, where an expected nullopt marks
 * text that must be refused. The epoch checks also start from Parse, so a parsing mistake can show
 * up there too.
 */
#include "measure/ObservationTime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <tuple>

namespace halvorn {
namespace {

constexpr std::int64_t March15 = 20527; // 2026-03-15, days from 1970-01-01

struct ParseCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* Name;
    std::string Text;
    std::optional<ObservationTime> Expected;
};

class ObservationTimeParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ObservationTimeParse, ReadsHeaderDatesAndRefusesOthers) {
    const auto& c = GetParam();
    const auto time = ObservationTime::Parse(c.Text);
    // Stops the test on a mismatch, so below this line a parsed time guarantees that Expected
    // holds a value too.
    ASSERT_EQ(time.has_value(), c.Expected.has_value()) << c.Text;
    if (time) {
        EXPECT_EQ(time->Days, c.Expected->Days);
        EXPECT_NEAR(time->Seconds, c.Expected->Seconds, 1e-9);
        EXPECT_EQ(time->OffsetMinutes, c.Expected->OffsetMinutes);
    }
}

// Seconds hold the clock time as written: 22:05 is 22 * 3600 + 5 * 60 = 79500, and 01:00 stays
// 3600 whatever the zone. The offset is kept apart and signed, so +05:30 gives 330 and -0800 gives
// -480. Rows that leave out a field expect its default. Hour 24, second 60 and a point without
// digits after it are refused, not rounded or carried over.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObservationTimeParse,
    ::testing::Values(ParseCase{"DateOnly", "2026-03-15", ObservationTime{.Days = March15}},
                      ParseCase{"Minutes", "2026-03-15T22:05", ObservationTime{.Days = March15, .Seconds = 79500}},
                      ParseCase{"BlankSeparatorAndSurroundingBlanks", " 2026-03-15 22:05:30 ",
                                ObservationTime{.Days = March15, .Seconds = 79530}},
                      ParseCase{"Fraction", "2026-03-15T00:00:01.25",
                                ObservationTime{.Days = March15, .Seconds = 1.25}},
                      ParseCase{"Universal", "2026-03-15T01:00:00Z",
                                ObservationTime{.Days = March15, .Seconds = 3600, .OffsetMinutes = 0}},
                      ParseCase{"OffsetWithColon", "2026-03-15T01:00:00+05:30",
                                ObservationTime{.Days = March15, .Seconds = 3600, .OffsetMinutes = 330}},
                      ParseCase{"OffsetWithoutColon", "2026-03-15T01:00:00.5-0800",
                                ObservationTime{.Days = March15, .Seconds = 3600.5, .OffsetMinutes = -480}},
                      ParseCase{"OffsetHoursOnly", "2026-03-15T01:00+02",
                                ObservationTime{.Days = March15, .Seconds = 3600, .OffsetMinutes = 120}},
                      ParseCase{"LeapDay", "2024-02-29T12:00:00", ObservationTime{.Days = 19782, .Seconds = 43200}},
                      ParseCase{"NotALeapYear", "2026-02-29T12:00:00", std::nullopt},
                      ParseCase{"Month13", "2026-13-01", std::nullopt},
                      ParseCase{"Hour24", "2026-03-15T24:00:00", std::nullopt},
                      ParseCase{"Second60", "2026-03-15T23:59:60", std::nullopt},
                      ParseCase{"DayFirst", "15/03/2026 22:00", std::nullopt},
                      ParseCase{"BadOffset", "2026-03-15T01:00:00+5", std::nullopt},
                      ParseCase{"OffsetTooLarge", "2026-03-15T01:00:00+15:00", std::nullopt},
                      ParseCase{"EmptyFraction", "2026-03-15T01:00:00.", std::nullopt},
                      ParseCase{"Short", "2026-03", std::nullopt}, ParseCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ObservationTime, EpochSecondsCountsTheZone) {
    // A text without a zone counts as universal time, the same as one ending in Z.
    EXPECT_DOUBLE_EQ(ObservationTime::Parse("1970-01-02T00:00:00")->EpochSeconds(), 86400);
    EXPECT_DOUBLE_EQ(ObservationTime::Parse("1970-01-02T00:00:00Z")->EpochSeconds(), 86400);
    // The offset is subtracted: 86400 + 5400 - 90 * 60 = 86400. With -01:00 below, 82800 + 3600
    // gives the same moment from the day before.
    EXPECT_DOUBLE_EQ(ObservationTime::Parse("1970-01-02T01:30:00+01:30")->EpochSeconds(), 86400);
    EXPECT_DOUBLE_EQ(ObservationTime::Parse("1970-01-01T23:00:00-01:00")->EpochSeconds(), 86400);
}

TEST(ObservationTime, DateTextIsTheInverseOfTheDayCount) {
    // Takes in both ends of the supported years, dates before 1970 and the leap day of a century
    // year.
    for (const auto& [year, month, day] :
         {std::tuple{1, 1, 1}, std::tuple{1899, 12, 30}, std::tuple{1970, 1, 1}, std::tuple{2000, 2, 29},
          std::tuple{2026, 3, 15}, std::tuple{9999, 12, 31}}) {
        const auto days = ObservationTime::DaysFromCivil(year, month, day);
        char expected[16];
        // Pads the year to four digits, so year 1 must come back as 0001-01-01.
        std::snprintf(expected, sizeof expected, "%04d-%02d-%02d", year, month, day);
        EXPECT_EQ(ObservationTime::DateText(days), std::string(expected));
    }
    // Ties the count to a fixed day. The round trip alone would still pass if both directions were
    // shifted by the same number of days.
    EXPECT_EQ(ObservationTime::DaysFromCivil(2026, 3, 15), March15);
    // One day before year 1 or after year 9999 there is no text, only nullopt.
    EXPECT_EQ(ObservationTime::DateText(ObservationTime::DaysFromCivil(1, 1, 1) - 1), std::nullopt);
    EXPECT_EQ(ObservationTime::DateText(ObservationTime::DaysFromCivil(9999, 12, 31) + 1), std::nullopt);
}

} // namespace
} // namespace halvorn
