/*
 * Checks how the text of a catalogue cell becomes a number, an angle or a tidy name, and how a CSV
 * text is cut into rows and fields. The angle tests share one helper that compares in degrees and
 * takes NaN to mean that nothing was recognised. The table tests at the end cover the reader that
 * supplies such cells, including quotes, line endings and short rows.
 */
#include "catalog/CatalogFields.h"

#include "catalog/CatalogTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace halvorn {
namespace {

using ::testing::ElementsAre;

struct AngleCase {
    std::string Text;
    double Degrees; // NaN for no match
};

void ExpectAngle(double actual, double expected, const std::string& text) {
    // NaN compares unequal to everything, itself included, so a missing match needs its own check.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << text << " gave " << actual;
    } else {
        EXPECT_NEAR(actual, expected, 1e-12) << text;
    }
}

TEST(CatalogFields, HmsReadsHoursMinutesAndSeconds) {
    // Seconds that are absent or malformed count as 30, the middle of the minute. So "05h16m" is
    // (5 + 16/60 + 30/3600) * 15 = 75 + 4 + 0.125 = 79.125 degrees, and "12h" is 180.125. The long
    // run of digits holds no hour mark and must end in no match despite its length.
    const AngleCase cases[] = {
        {"05h16m", 79.125},
        {"12h", 180.125},
        {"00h47m", (47.0 / 60 + 30.0 / 3600) * 15},
        {"05h 16m 12.5s", (5 + 16.0 / 60 + 12.5 / 3600) * 15},
        {"RA 23h59m59s", (23 + 59.0 / 60 + 59.0 / 3600) * 15},
        {"05h16m 12.s", 79.125},
        {"1 2h30m", (2 + 30.0 / 60 + 30.0 / 3600) * 15},
        {"no hours", NAN},
        {"", NAN},
        {std::string(100000, '1'), NAN},
    };
    for (const auto& c : cases) {
        ExpectAngle(CatalogFields::Hms(c.Text), c.Degrees, c.Text.substr(0, 20));
    }
}

TEST(CatalogFields, DmsReadsSignedDegreesWithEitherMinus) {
    // The sign applies to the whole sum, not to the degrees alone: −07°43' is -(7 + 43/60 +
    // 30/3600) = -7.725. Both the ASCII hyphen and the typographic minus count, and without a
    // degree sign there is no angle.
    const AngleCase cases[] = {
        {"+85°16'", 85.275},
        {"−07°43'", -7.725},
        {"-07°43'", -7.725},
        {"- 07°43'10\"", -(7 + 43.0 / 60 + 10.0 / 3600)},
        {"12°", 12 + 30.0 / 3600},
        {"+00°30'", 0.5 + 30.0 / 3600},
        {"x −1°", -(1 + 30.0 / 3600)},
        {"85 16", NAN},
        {"−", NAN},
        {"", NAN},
    };
    for (const auto& c : cases) {
        ExpectAngle(CatalogFields::Dms(c.Text), c.Degrees, c.Text);
    }
}

TEST(CatalogFields, DesignationWritesNgcIcAndMessierOneWay) {
    // Leading zeros go, but a number of zeros keeps one digit. Text that isn't wholly a
    // designation, such as "M31 core", comes back as it was.
    const std::pair<std::string, std::string> cases[] = {
        {"ngc0224", "NGC 224"},
        {"NGC224", "NGC 224"},
        {" IC 0063 ", "IC 63"},
        {"NGC 0000", "NGC 0"},
        {"ngc5194A", "NGC 5194A"},
        {"m 031", "M31"},
        {"M31", "M31"},
        {"M31 core", "M31 core"},
        {"Mel 22", "Mel 22"},
        {"NGC", "NGC"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(CatalogFields::Designation(text), expected) << text;
    }
}

TEST(CatalogFields, DimensionsTakeTheFirstTwoNumbersLargerFirst) {
    const auto [major, minor] = CatalogFields::Dimensions("6.8 arcmin x 23.5 arcmin x 99");
    EXPECT_DOUBLE_EQ(major, 23.5);
    EXPECT_DOUBLE_EQ(minor, 6.8);
    // A single number serves as both axes, so a round object has equal sizes.
    const auto [single, same] = CatalogFields::Dimensions("17.7 arcmin");
    EXPECT_DOUBLE_EQ(single, 17.7);
    EXPECT_DOUBLE_EQ(same, 17.7);
    const auto [none, nothing] = CatalogFields::Dimensions("unknown");
    EXPECT_TRUE(std::isnan(none) && std::isnan(nothing));
}

TEST(CatalogFields, NumAndCleanTreatBlanksAsAbsent) {
    EXPECT_DOUBLE_EQ(CatalogFields::Num(" -1.5e1 "), -15);
    EXPECT_TRUE(std::isnan(CatalogFields::Num("")));
    // A decimal comma makes the whole cell unreadable; it isn't cut to 12.
    EXPECT_TRUE(std::isnan(CatalogFields::Num("12,5")));
    EXPECT_EQ(CatalogFields::Clean("  Orion Nebula \t"), "Orion Nebula");
    EXPECT_FALSE(CatalogFields::Clean(" \t ").has_value());
}

TEST(CatalogTable, SplitCsvDropsQuotesAndKeepsQuotedCommas) {
    EXPECT_THAT(CatalogTable::SplitCsv("a,\"b, c\",d"), ElementsAre("a", "b, c", "d"));
    EXPECT_THAT(CatalogTable::SplitCsv("a,b,"), ElementsAre("a", "b", ""));
    EXPECT_THAT(CatalogTable::SplitCsv("x\"y\"z"), ElementsAre("xyz"));
    EXPECT_THAT(CatalogTable::SplitCsv(""), ElementsAre(""));
}

TEST(CatalogTable, RowsSkipEmptyLinesAndPadShortOnes) {
    // Mixed line endings test that the carriage return is removed; left in place, it would cling
    // to "size" and "10". The last row lacks a size, which must read as empty.
    const CatalogTable table("t.csv", "id,name,size\r\n1,one,10\r\n\r\n2,two\n");
    std::vector<std::string> seen;
    table.ForEachRow(
        [&](const CatalogTable::Row& row) { seen.push_back(row["id"] + ":" + row["name"] + ":" + row["size"]); });
    EXPECT_THAT(seen, ElementsAre("1:one:10", "2:two:"));
}

} // namespace
} // namespace halvorn
