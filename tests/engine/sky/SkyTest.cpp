/*
 * Checks time, angle and Moon calculations against known values and against properties that must
 * hold for any correct formula. At builds the UTC instants that the time-dependent tests feed to
 * Sky. The other tests pass plain degrees, and ParseAngleTest runs one body over a table of texts
 * with the angle or refusal expected for each.
 */
#include "sky/Sky.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>

namespace halvorn {
namespace {

using namespace std::chrono;

// The hours are added as a duration, so they may be negative or pass 24 and the date rolls on by
// itself. hours(30) on 1 January is 06:00 on 2 January.
UtcTime At(year_month_day date, hours h, minutes m = minutes(0)) {
    return sys_days(date) + h + m;
}

TEST(Sky, J2000IsDayZeroAndItsSiderealTimeTheFormulasConstant) {
    const UtcTime j2000 = At(year(2000) / 1 / 1, hours(12));
    EXPECT_EQ(Sky::DaysSinceJ2000(j2000), 0);
    EXPECT_DOUBLE_EQ(Sky::LocalSiderealDegrees(j2000, 0), 280.46061837);
    // From 12:00 on 1 January to 18:00 on 2 January is 30 hours, or 1.25 days.
    EXPECT_DOUBLE_EQ(Sky::DaysSinceJ2000(At(year(2000) / 1 / 2, hours(18))), 1.25);
    // Before 1899-12-30 too the count runs straight on.
    EXPECT_DOUBLE_EQ(Sky::DaysSinceJ2000(At(year(1899) / 12 / 29, hours(6))),
                     Sky::DaysSinceJ2000(At(year(1899) / 12 / 30, hours(0))) - 0.75);
}

TEST(Sky, SiderealTimeStaysInOneTurnAndAddsTheLongitude) {
    for (int day = -40000; day <= 40000; day += 997) {
        const UtcTime time = At(year(2000) / 1 / 1, hours(day * 24 + 5));
        const double lst = Sky::LocalSiderealDegrees(time, -170);
        EXPECT_GE(lst, 0);
        EXPECT_LT(lst, 360);
        const double shifted = Sky::LocalSiderealDegrees(time, 10);
        // The longitudes -170 and 10 lie 180 degrees apart. The remainder takes out whole turns,
        // since either value may have wrapped: 300 and 120 give 120 - 300 - 180 = -360, which
        // folds to 0.
        EXPECT_NEAR(std::remainder(shifted - lst - 180, 360), 0, 1e-9);
    }
}

TEST(Sky, ThePoleStandsAtTheLatitude) {
    for (int hour = 0; hour < 48; hour += 5) {
        // At declination 90 the hour angle drops out of the altitude, so neither the hour nor the
        // right ascension 123.4 may change the result.
        EXPECT_NEAR(Sky::Altitude(At(year(2025) / 3 / 1, hours(hour)), 123.4, 90, 50, 7.5), 50, 1e-9);
    }
}

TEST(Sky, NewMoonIsDarkAndFullMoonLit) {
    // New Moon 2024-01-11 11:57 UTC, full Moon 2024-01-25 17:54 UTC.
    EXPECT_LT(Sky::MoonPosition(At(year(2024) / 1 / 11, hours(11), minutes(57))).Illuminated, 0.01);
    EXPECT_GT(Sky::MoonPosition(At(year(2024) / 1 / 25, hours(17), minutes(54))).Illuminated, 0.99);
}

TEST(Sky, SeparationAndEclipticConversion) {
    EXPECT_NEAR(Sky::Separation(10, 20, 10, 20), 0, 1e-5);
    // At the poles the right ascension has no effect, so 0 against 200 must still give exactly
    // half a turn.
    EXPECT_NEAR(Sky::Separation(0, 90, 200, -90), 180, 1e-9);
    // The short way across 0 is 1 degree, not 359.
    EXPECT_NEAR(Sky::Separation(359.5, 0, 0.5, 0), 1, 1e-9);
    // At ecliptic longitude 90 the declination equals the tilt of the ecliptic, and at 270 its
    // negative.
    const Sky::Equatorial solstice = Sky::FromEcliptic(90, 0);
    EXPECT_NEAR(solstice.RaDeg, 90, 1e-9);
    EXPECT_NEAR(solstice.DecDeg, 23.439, 1e-9);
    const Sky::Equatorial south = Sky::FromEcliptic(270, 0);
    EXPECT_NEAR(south.RaDeg, 270, 1e-9);
    EXPECT_NEAR(south.DecDeg, -23.439, 1e-9);
}

// One text to parse. Hours is handed to ParseAngle as it stands, and an empty Degrees means the
// text must be refused.
struct AngleCase {
    std::string Name;
    std::string Text;
    bool Hours;
    std::optional<double> Degrees;
};

// GoogleTest finds this overload by argument type and prints the case name in its messages.
void PrintTo(const AngleCase& value, std::ostream* out) {
    *out << value.Name;
}

class ParseAngleTest : public ::testing::TestWithParam<AngleCase> {};

TEST_P(ParseAngleTest, ReadsTheAngle) {
    const AngleCase& c = GetParam();
    const auto degrees = Sky::ParseAngle(c.Text, c.Hours);
    // Must be an ASSERT: the dereference below relies on both optionals being filled or empty
    // together.
    ASSERT_EQ(degrees.has_value(), c.Degrees.has_value()) << c.Text;
    if (c.Degrees) {
        EXPECT_NEAR(*degrees, *c.Degrees, 1e-12) << c.Text;
    }
}

// With hours set, several parts are scaled by 15: 12h30m36s is 12.51 hours, or 187.65 degrees. A
// lone number ignores the flag, so 5.5 stays 5.5. In "-00 30 00" the first part is zero, so the
// sign has to come from the text. "1e308 0 0" fits a double until the factor 15 takes it past the
// range. The lambda turns Name into the test name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Sky, ParseAngleTest,
    ::testing::Values(AngleCase{"HoursMinutesSeconds", "12 30 00", true, 187.5},
                      AngleCase{"SignFromTheLeadingHyphen", "-00 30 00", false, -0.5},
                      AngleCase{"SignFromATypographicMinus", "\u221200 30 00", false, -0.5},
                      AngleCase{"TypographicMinusOnANumber", "\u221212.25", false, -12.25},
                      AngleCase{"WrappedInApostrophes", "'45:30:00'", false, 45.5},
                      AngleCase{"ApostrophesAndBlanks", "  ' -10:15 '  ", false, -10.25},
                      AngleCase{"LoneNumberIsDegreesEvenAsHours", "5.5", true, 5.5},
                      AngleCase{"LoneNumberWithUnitIsDegrees", "12h", true, 12},
                      AngleCase{"LetterSeparators", "12h30m36s", true, 187.65},
                      AngleCase{"DegreeSignAndQuotes", "12\u00b030'36\"", false, 12.51},
                      AngleCase{"TwoParts", "+10 30", false, 10.5},
                      AngleCase{"OnlyThreePartsCount", "1 2 3 4", false, 1 + 2 / 60.0 + 3 / 3600.0},
                      AngleCase{"ExponentInALoneNumber", " 1.5e1 ", false, 15},
                      AngleCase{"PartNotANumber", "12 xx 00", false, std::nullopt},
                      AngleCase{"LoneWordNotANumber", "north", false, std::nullopt},
                      AngleCase{"Empty", "", false, std::nullopt}, AngleCase{"Blank", "   ", false, std::nullopt},
                      AngleCase{"OnlyApostrophes", "''", false, std::nullopt},
                      AngleCase{"OnlySeparators", "::", false, std::nullopt},
                      AngleCase{"NotANumberIsNoAngle", "nan", false, std::nullopt},
                      AngleCase{"BeyondTheDoublesIsNoAngle", "1e400", false, std::nullopt},
                      AngleCase{"BeyondTheDoublesInParts", "1e308 0 0", true, std::nullopt}),
    [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace halvorn
