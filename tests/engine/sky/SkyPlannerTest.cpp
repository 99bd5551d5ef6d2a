/*
 * Checks the night planner on its grid of five-minute slots counted from local mean noon. A slot
 * can be dark, then also have the target high enough, then also be allowed by the Moon, and the
 * hours reported for each step are counts of such slots. The start and end describe a single
 * unbroken usable stretch, which may be shorter than the usable hours. The tests cover the Moon
 * rule alone, then single nights, then runs of nights, and last the refused arguments and the
 * choice of evening.
 */
#include "sky/SkyPlanner.h"

#include "sky/Sky.h"
#include "support/SkyPrinters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>

namespace halvorn {
namespace {

using namespace std::chrono;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// The planner's grid step, repeated here so that expected times can be written as slot numbers.
// Twelve slots make an hour.
constexpr UtcTicks Slot = minutes(5);

struct MoonCase {
    std::string Name;
    MoonTolerance Tolerance;
    double AltitudeDeg;
    double Illuminated;
    double SeparationDeg;
    bool Allows;
};

void PrintTo(const MoonCase& value, std::ostream* out) {
    *out << value.Name;
}

class MoonAllowsTest : public ::testing::TestWithParam<MoonCase> {};

TEST_P(MoonAllowsTest, Decides) {
    const MoonCase& c = GetParam();
    EXPECT_EQ(SkyPlanner::MoonAllows(c.Tolerance, c.AltitudeDeg, c.Illuminated, c.SeparationDeg), c.Allows);
}

// A Moon below the horizon never matters. Above it, broadband looks only at the lit fraction,
// which must stay under 0.25, even at separation 0. Narrowband looks at the distance, with limits
// that count as far enough: 15 degrees at new Moon and 45 at full Moon.
INSTANTIATE_TEST_SUITE_P(
    SkyPlanner, MoonAllowsTest,
    ::testing::Values(MoonCase{"SetFullMoonBroadband", MoonTolerance::Broadband, -1, 1, 0, true},
                      MoonCase{"SetFullMoonNarrowband", MoonTolerance::Narrowband, -1, 1, 0, true},
                      MoonCase{"OnTheHorizonCountsAsUp", MoonTolerance::Broadband, 0, 1, 90, false},
                      MoonCase{"BroadbandQuarterLitIsTooMuch", MoonTolerance::Broadband, 10, 0.25, 90, false},
                      MoonCase{"BroadbandJustUnderAQuarter", MoonTolerance::Broadband, 10, 0.2499, 0, true},
                      MoonCase{"NarrowbandFullMoon44Away", MoonTolerance::Narrowband, 10, 1, 44, false},
                      MoonCase{"NarrowbandFullMoon45Away", MoonTolerance::Narrowband, 10, 1, 45, true},
                      MoonCase{"NarrowbandNewMoon15Away", MoonTolerance::Narrowband, 10, 0, 15, true},
                      MoonCase{"NarrowbandNewMoon14Away", MoonTolerance::Narrowband, 10, 0, 14, false}),
    [](const auto& info) { return info.param.Name; });

TEST(SkyPlanner, MidsummerFarNorthHasNoDarkHoursAndTheMidnightMoon) {
    const year_month_day evening = year(2025) / 6 / 21;
    const double lon = 10;
    const PlanNight night = SkyPlanner::Night(evening, 0, 89, 60, lon, 0, MoonTolerance::Narrowband);
    // At latitude 60 the midsummer Sun sinks only about 90 - 60 - 23.4 = 6.6 degrees below the
    // horizon, far short of the 18 that darkness needs. The target near the pole is up all night,
    // but hours count only while it is dark.
    EXPECT_EQ(night.DarkHours, 0);
    EXPECT_EQ(night.UpHours, 0);
    EXPECT_EQ(night.UsableHours, 0);
    EXPECT_EQ(night.StartUtc, std::nullopt);
    EXPECT_EQ(night.EndUtc, std::nullopt);
    EXPECT_FALSE(night.MoonUp);
    // Local mean midnight at 10 degrees east is 23:20 UTC; the slot that holds it is centred 2.5 minutes later.
    const UtcTime midnight = sys_days(evening) + hours(23) + minutes(20) + Slot / 2;
    // With no usable stretch to describe, the Moon is taken at midnight. Noon here is 11:20 UTC,
    // since 10 degrees are 40 minutes, and midnight begins slot 144.
    EXPECT_EQ(night.MoonLit, Sky::MoonPosition(midnight).Illuminated);
}

TEST(SkyPlanner, ATargetThatNeverRisesHighEnoughIsNeverUp) {
    const PlanNight night = SkyPlanner::Night(year(2025) / 1 / 15, 100, -80, 50, 0, 10, MoonTolerance::Narrowband);
    // The target peaks at 90 - 50 - 80 = -40 degrees, yet the dark hours are still reported
    // because they depend on the Sun alone.
    EXPECT_GT(night.DarkHours, 10);
    EXPECT_EQ(night.UpHours, 0);
    EXPECT_EQ(night.UsableHours, 0);
    EXPECT_EQ(night.StartUtc, std::nullopt);
}

// A winter night at latitude 60. A target 10 degrees from the pole stands between 50 and 70 degrees all night and
// at least 51 degrees from the Moon, so with narrowband tolerance it is usable whenever it is high enough: a minimum
// altitude just above where it stands a few slots into the night cuts the dark hours into two stretches around its
// lower culmination, of lengths chosen through its right ascension and the minimum.
class TwoStretches : public ::testing::Test {
protected:
    static constexpr double Latitude = 60;
    static constexpr double Longitude = 0;
    static constexpr double Declination = 80;
    const year_month_day m_evening = year(2025) / 12 / 10;
    // At longitude 0 local mean noon is 12:00 UTC, the start of slot 0. This member is initialised
    // from m_evening, which must therefore stay declared before it.
    const UtcTime m_noon = sys_days(m_evening) + hours(12);

    UtcTime Centre(int slot) const { return m_noon + Slot / 2 + slot * Slot; }

    // The first and last dark slots, from the pole, which is always up.
    std::pair<int, int> DarkSlots() const {
        // The pole stands at 60 degrees all night and is always more than 45 degrees from the
        // Moon, so each dark slot is usable and the stretch's ends are the ends of darkness.
        const PlanNight pole = SkyPlanner::Night(m_evening, 0, 90, Latitude, Longitude, 0, MoonTolerance::Narrowband);
        const int first = static_cast<int>((*pole.StartUtc - m_noon) / Slot);
        // EndUtc is the end of the last slot, not its start, hence the 1 taken off.
        const int last = static_cast<int>((*pole.EndUtc - m_noon) / Slot) - 1;
        return {first, last};
    }

    // The target's night with slots `dipFirst` to `dipLast` below the minimum altitude.
    PlanNight WithDip(int dipFirst, int dipLast) const {
        // Lower culmination halfway between the dip's slots makes the altitudes symmetric about it.
        const UtcTime middle = Centre(dipFirst) + (Centre(dipLast) - Centre(dipFirst)) / 2;
        // A right ascension 180 degrees behind the sidereal time puts the target at hour angle
        // 180, its lowest point, at that moment.
        const double ra = Sky::LocalSiderealDegrees(middle, Longitude) - 180;
        // The limit lies halfway between the altitudes of the last slot before the dip and the
        // first one in it. By symmetry it also separates dipLast from the slot after it, so
        // exactly the wanted slots fall below.
        const double minAltitude = (Sky::Altitude(Centre(dipFirst - 1), ra, Declination, Latitude, Longitude) +
                                    Sky::Altitude(Centre(dipFirst), ra, Declination, Latitude, Longitude)) /
                                   2;
        return SkyPlanner::Night(m_evening, ra, Declination, Latitude, Longitude, minAltitude,
                                 MoonTolerance::Narrowband);
    }
};

TEST_F(TwoStretches, TheLongerStretchWins) {
    const auto [first, last] = DarkSlots();
    const PlanNight night = WithDip(first + 12, last - 18);
    // 12 slots lie before the dip and 18 after it, and UsableHours adds both: 30 / 12 = 2.5 hours.
    // Start and end cover only the later 18, from last - 17 to last.
    EXPECT_EQ(night.UsableHours, 2.5);
    EXPECT_EQ(night.StartUtc, Centre(last - 17) - Slot / 2);
    EXPECT_EQ(night.EndUtc, Centre(last) + Slot / 2);
}

TEST_F(TwoStretches, OfTwoEqualStretchesTheFirstWins) {
    const auto [first, last] = DarkSlots();
    const PlanNight night = WithDip(first + 12, last - 12);
    EXPECT_EQ(night.UsableHours, 2);
    EXPECT_EQ(night.StartUtc, Centre(first) - Slot / 2);
    EXPECT_EQ(night.EndUtc, Centre(first + 11) + Slot / 2);
    // With a stretch chosen, the Moon is taken inside it, here at its last slot, and not at
    // midnight as on a night without one.
    EXPECT_EQ(night.MoonLit, Sky::MoonPosition(Centre(first + 11)).Illuminated);
}

TEST(SkyPlanner, TheEarliestTimeHoldsForTheFirstNightOnly) {
    const year_month_day evening = year(2025) / 1 / 20;
    const UtcTime earliest = sys_days(evening) + hours(23);
    const auto plan = [&](int count, std::optional<UtcTime> from) {
        // At latitude 50 this target never sinks below 50 + 85 - 90 = 45 degrees and keeps well
        // away from the Moon, so only darkness and the earliest time limit the night.
        return SkyPlanner::Nights(evening, count, 80, 85, 50, 0, 0, MoonTolerance::Narrowband, from);
    };
    const auto nights = plan(2, earliest);
    const auto free = plan(2, std::nullopt);
    ASSERT_EQ(nights.size(), 2u);
    EXPECT_EQ(nights[1], free[1]);
    // 23:00 is 11 hours or 132 whole slots after noon, so it falls on a slot edge and the start
    // can equal it exactly.
    EXPECT_EQ(nights[0].StartUtc, earliest);
    EXPECT_EQ(nights[0].EndUtc, free[0].EndUtc);
    // The target is usable whenever it is dark, so the dark hours before 23:00 are those left out.
    const auto minutesBefore = (earliest - *free[0].StartUtc) / Slot * 5;
    // Makes sure the earliest time really cuts into the dark hours, by more than two hours;
    // otherwise the comparisons below would prove little.
    EXPECT_GT(minutesBefore, 120);
    EXPECT_NEAR(nights[0].DarkHours, free[0].DarkHours - minutesBefore / 60.0, 1e-9);
    EXPECT_NEAR(nights[0].DarkHours, (*nights[0].EndUtc - earliest) / Slot * 5 / 60.0, 1e-9);
}

TEST(SkyPlanner, NightsAreTheNightsOneByOneWhateverTheThreadCount) {
    const year_month_day first = year(2024) / 2 / 25;
    const auto nights = SkyPlanner::Nights(first, 12, 83.8, -5.4, 35, -110, 30, MoonTolerance::Broadband);
    ASSERT_EQ(nights.size(), 12u);
    // An arena of one thread forces the same run to be serial. The results are compared exactly,
    // so a night must not depend on how the work is split.
    tbb::task_arena single(1);
    single.execute(
        [&] { EXPECT_EQ(SkyPlanner::Nights(first, 12, 83.8, -5.4, 35, -110, 30, MoonTolerance::Broadband), nights); });
    int withMoon = 0;
    for (int i = 0; i < 12; ++i) {
        // Adding days to sys_days steps correctly over 29 February 2024, which adding to the day
        // field would not.
        const year_month_day evening(sys_days(first) + days(i));
        EXPECT_EQ(nights[i], SkyPlanner::Night(evening, 83.8, -5.4, 35, -110, 30, MoonTolerance::Broadband));
        EXPECT_EQ(nights[i].Evening, evening);
        EXPECT_LE(nights[i].UsableHours, nights[i].UpHours);
        EXPECT_LE(nights[i].UpHours, nights[i].DarkHours);
        // Counts the nights on which the Moon took usable time away from a target that was up.
        withMoon += nights[i].UsableHours < nights[i].UpHours ? 1 : 0;
    }
    // The run crosses a full Moon (24 February), which takes hours from some nights but not from all.
    EXPECT_GT(withMoon, 0);
    EXPECT_LT(withMoon, 12);
}

TEST(SkyPlanner, CountsAndEveningsOutsideTheirRangeAreRefused) {
    const auto plan = [](year_month_day first, int count) {
        return SkyPlanner::Nights(first, count, 0, 0, 0, 0, 0, MoonTolerance::Broadband);
    };
    EXPECT_THAT([&] { plan(year(2025) / 1 / 1, -1); },
                ThrowsMessage<std::invalid_argument>(StrEq("The number of nights (-1) cannot be negative.")));
    EXPECT_TRUE(plan(year(2025) / 1 / 1, 0).empty());
    EXPECT_EQ(plan(year(9999) / 12 / 31, 1).size(), 1u);
    // The last evening is first + count - 1: three nights from 30 December would end on 1 January
    // 10000, while two end on the last allowed date.
    EXPECT_THAT([&] { plan(year(9999) / 12 / 30, 3); },
                ThrowsMessage<std::invalid_argument>(StrEq("3 nights from 9999-12-30 run past the year 9999.")));
    EXPECT_EQ(plan(year(9999) / 12 / 30, 2).size(), 2u);
    EXPECT_THAT(
        [&] { plan(year(2025) / 1 / 1, 2'000'000'000); },
        ThrowsMessage<std::invalid_argument>(StrEq("2000000000 nights from 2025-01-01 run past the year 9999.")));
    // The first evening is checked even when no nights are asked for.
    EXPECT_THAT([&] { plan(year(10000) / 1 / 1, 0); },
                ThrowsMessage<std::invalid_argument>(StrEq("The evening 10000-01-01 is outside the years 1 to 9999.")));
    EXPECT_EQ(plan(year(1) / 1 / 1, 1).size(), 1u);
    // year_month_day can hold a date that does not exist, so the planner has to test for it before
    // using it.
    EXPECT_THAT([&] { plan(year(2025) / 2 / 30, 1); },
                ThrowsMessage<std::invalid_argument>(StrEq("The evening 2025-02-30 is not a date.")));
    EXPECT_THAT([&] { SkyPlanner::Night(year(2025) / 1 / 1, 0, 0, 0, 181, 0, MoonTolerance::Broadband); },
                ThrowsMessage<std::invalid_argument>(StrEq("The longitude 181 is outside -180 to 180 degrees.")));
    // NaN makes every ordered comparison false, so a range check written as "below -180 or above
    // 180" would let it through.
    EXPECT_THROW(SkyPlanner::EveningOf(sys_days(year(2025) / 1 / 1), std::nan("")), std::invalid_argument);
}

TEST(SkyPlanner, EveningOfCountsTheHoursAfterMidnightToTheEveningBefore) {
    EXPECT_EQ(SkyPlanner::EveningOf(sys_days(year(2024) / 3 / 1) + hours(1), 0), year(2024) / 2 / 29);
    // 150 degrees east are 10 hours ahead, so 11:00 UTC is 21:00 local time and belongs to the
    // same date.
    EXPECT_EQ(SkyPlanner::EveningOf(sys_days(year(2024) / 3 / 1) + hours(11), 150), year(2024) / 3 / 1);
    // The evening changes at local mean noon: 11:59 still counts to the day before, and 12:00
    // starts the new one.
    EXPECT_EQ(SkyPlanner::EveningOf(sys_days(year(2025) / 3 / 1) + hours(11) + minutes(59), 0), year(2025) / 2 / 28);
    EXPECT_EQ(SkyPlanner::EveningOf(sys_days(year(2025) / 3 / 1) + hours(12), 0), year(2025) / 3 / 1);
    // West of Greenwich the local evening runs late into universal time.
    EXPECT_EQ(SkyPlanner::EveningOf(sys_days(year(2025) / 3 / 2) + hours(4), -120), year(2025) / 3 / 1);
    // Times before 1970 are negative. Taking 12 hours from -1 hour gives -13 hours, which must
    // round down to day -1; cutting toward zero would give 1 January 1970.
    EXPECT_EQ(SkyPlanner::EveningOf(sys_days(year(1970) / 1 / 1) - hours(1), 0), year(1969) / 12 / 31);
}

} // namespace
} // namespace halvorn
