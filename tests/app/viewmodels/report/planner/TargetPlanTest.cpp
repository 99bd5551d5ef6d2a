/*
 * Checks how a year's imaging plan for one target is built from frame rows, and how its nights are
 * put into words. Most plan tests describe frames as plain values, which the fixture turns into
 * rows it owns and passes to TargetPlan::Build with a fixed time, zone and narrowband test. Plans
 * built in one test share the fixture's cache, so a test that compares separately computed plans
 * empties it in between. The wording tests skip the astronomy and feed hand-made nights or dates
 * straight to the static text functions. Nearly all times are given in UTC, and the expected local
 * texts follow from the zone in use.
 */
#include "viewmodels/report/planner/TargetPlan.h"

#include "common/NumberCulture.h"
#include "measure/FrameResult.h"
#include "services/FilterColours.h"
#include "services/NightVision.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {

// GoogleTest finds PrintTo by argument-dependent lookup, which does not look inside an unnamed
// namespace, so it stands outside the one below. With it a failed comparison prints the line's
// text instead of its raw bytes.
void PrintTo(const PlanLine& line, std::ostream* out) {
    *out << line.ToString().toStdString();
}

namespace {

using namespace std::chrono;
using CalendarDay = TargetPlan::CalendarDay;

// M 94 from a site near New York.
constexpr double SiteLat = 40.7;
constexpr double SiteLong = -74.0;
constexpr double M94Ra = 192.72;
constexpr double M94Dec = 41.12;

UtcTime At(int y, unsigned m, unsigned d, int h, int min = 0) {
    return time_point_cast<UtcTicks>(sys_days{year(y) / m / d} + hours(h) + minutes(min));
}

CalendarDay DayOf(int y, unsigned m, unsigned d) {
    return year(y) / m / d;
}

// The defaults describe a row that is complete enough for a plan, so a test changes or erases just
// the card it is about. Header values are text, as in a FITS header, and RA is in degrees here.
struct Frame {
    std::string DateObs = "2025-03-27T02:00:00";
    std::string Filter = "L";
    std::map<std::string, std::string> Header{{"SITELAT", "40.7"},
                                              {"SITELONG", "-74.0"},
                                              {"RA", "192.72"},
                                              {"DEC", "41.12"}};
    std::optional<double> Altitude = 45;
    std::string Verdict = "good";
};

class TargetPlanTest : public ::testing::Test {
protected:
    // The row count goes into the path, so no two rows of a test share one. The fixture owns the
    // rows through unique_ptr, which keeps the returned pointer valid while m_rows grows; it lasts
    // until the test ends.
    const FrameRow* Row(const Frame& frame) {
        auto result = std::make_shared<FrameResult>();
        result->Path = "/n/f" + std::to_string(m_rows.size()) + ".fits";
        result->ImageType = "Light Frame";
        result->DateObs = frame.DateObs;
        result->Filter = frame.Filter;
        result->Altitude = frame.Altitude;
        result->Verdict = frame.Verdict;
        for (const auto& [key, value] : frame.Header) {
            result->Header[key] = value;
        }
        m_rows.push_back(std::make_unique<FrameRow>(result, m_look));
        return m_rows.back().get();
    }
    // The default time, 02:00 UTC on 27 March, is 22:00 on the 26th in New York, so "today" there
    // is the 26th. New rows are made for each call, even for equal frames, while the cache in the
    // context carries over from the call before.
    std::shared_ptr<TargetPlan> Build(const std::vector<Frame>& frames, UtcTime now = At(2025, 3, 27, 2)) {
        std::vector<const FrameRow*> rows;
        for (const Frame& frame : frames) {
            rows.push_back(Row(frame));
        }
        return TargetPlan::Build("M 94", rows, m_narrowband, now, Context());
    }
    TargetPlan::Context Context() {
        return {.Culture = NumberCulture::Invariant(), .Colours = m_colours, .Zone = m_zone, .Kept = m_cache};
    }
    static Frame Narrow(std::string filter = "Ha") {
        Frame frame;
        frame.Filter = std::move(filter);
        return frame;
    }

    // Order matters: m_look and m_colours are built from m_night, and m_rows comes last so that
    // the rows are destroyed before the look they were made with.
    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    FilterColours m_colours{m_night};
    QTimeZone m_zone{"America/New_York"};
    TargetPlan::Cache m_cache;
    // Just these three names count as narrowband. Any other filter, a blank one or none at all
    // falls to broadband.
    TargetPlan::NarrowbandTest m_narrowband = [](const FrameRow& row) {
        const std::string filter = row.Result().Filter.value_or("");
        return filter == "Ha" || filter == "OIII" || filter == "L-eXtreme";
    };
    std::vector<std::unique_ptr<FrameRow>> m_rows;
};

// A row needs a full site and an observation date to serve as the base of a plan. Without one such
// row, or without rows at all, Build returns null rather than an empty plan.
TEST_F(TargetPlanTest, NoRowWithSiteAndPositionGivesNoPlan) {
    Frame noLong;
    noLong.Header.erase("SITELONG");
    Frame noDate;
    noDate.DateObs = "";
    EXPECT_EQ(Build({noLong}), nullptr);
    EXPECT_EQ(Build({noDate}), nullptr);
    EXPECT_EQ(Build({}), nullptr);
}

// 05 35 17 is 5.588056 hours, and times 15 that is 83.820833 degrees, the number given to the
// other frame. Read as degrees, the text would put the target elsewhere in the sky and the nights
// would differ.
TEST_F(TargetPlanTest, RightAscensionFromObjctraIsReadAsHours) {
    Frame written;
    written.Header.erase("RA");
    written.Header["OBJCTRA"] = "05 35 17";
    Frame number;
    number.Header["RA"] = "83.820833";
    const auto fromText = Build({written});
    // An emptied cache makes the second plan a computed one, so the comparison cannot be met by
    // handing back the first.
    m_cache = {};
    const auto fromNumber = Build({number});
    ASSERT_NE(fromText, nullptr);
    ASSERT_NE(fromNumber, nullptr);
    EXPECT_EQ(fromText->Nights(), fromNumber->Nights());
}

// The newest row is passed over as a whole: its latitude of -33.9 must not be paired with the
// older row's longitude. The older row is listed first, so the choice goes by date and not by
// position.
TEST_F(TargetPlanTest, NewestRowWithoutSiteLongitudeIsSkippedForTheNextNewest) {
    Frame newest;
    newest.DateObs = "2025-03-27T03:00:00";
    newest.Header.erase("SITELONG");
    newest.Header["SITELAT"] = "-33.9";
    Frame older;
    older.DateObs = "2025-03-26T03:00:00";
    const auto plan = Build({older, newest});
    ASSERT_NE(plan, nullptr);
    EXPECT_NE(plan->Basis().indexOf("from 40.7° N 74.0° W."), -1) << plan->Basis().toStdString();
}

TEST_F(TargetPlanTest, SiteOffTheGlobeIsSkippedAndLongitudesTo360AreTakenBack) {
    struct Case {
        const char* Key;
        const char* Value;
        const char* Site; // none: no plan
    };
    // A longitude of 286 becomes 286 - 360 = -74, the usual site. The other values lie outside the
    // range of their coordinate, and as the frame is the sole one, skipping it leaves no plan.
    for (const Case& row : {Case{"SITELONG", "286.0", "from 40.7° N 74.0° W."},
                            Case{"SITELONG", "361", nullptr}, Case{"SITELONG", "-181", nullptr},
                            Case{"SITELAT", "95", nullptr}, Case{"DEC", "-91", nullptr}}) {
        Frame frame;
        frame.Header[row.Key] = row.Value;
        m_cache = {};
        const auto plan = Build({frame});
        if (row.Site == nullptr) {
            EXPECT_EQ(plan, nullptr) << row.Key << " " << row.Value;
        } else {
            ASSERT_NE(plan, nullptr) << row.Key << " " << row.Value;
            EXPECT_TRUE(plan->Basis().contains(QString::fromUtf8(row.Site))) << plan->Basis().toStdString();
        }
    }
}

struct AltitudeCase {
    const char* Name;
    std::vector<double> Altitudes;
    const char* Verdict;
    const char* Basis;
};

// TargetPlanTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class MinAltitudeTest : public TargetPlanTest, public ::testing::WithParamInterface<AltitudeCase> {};

// The limit is read from the start of the basis text. Five altitudes give the lowest one, 25, and
// not the 27.4 that interpolating between 25 and 31 would give. The result is held between 10 and
// 60, so 8 becomes 10 and 75 becomes 60. Rejected frames do not count, and with none left the
// limit is 30. An "unknown" verdict does count, and its 24.5 rounds to the even 24.
TEST_P(MinAltitudeTest, IsTheTenthPercentileOfKeptFramesClamped) {
    std::vector<Frame> frames;
    for (const double altitude : GetParam().Altitudes) {
        Frame frame;
        frame.Altitude = altitude;
        frame.Verdict = GetParam().Verdict;
        frames.push_back(frame);
    }
    const auto plan = Build(frames);
    ASSERT_NE(plan, nullptr);
    EXPECT_TRUE(plan->Basis().startsWith(QString::fromUtf8(GetParam().Basis))) << plan->Basis().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    TargetPlan, MinAltitudeTest,
    ::testing::Values(AltitudeCase{"FiveKept", {70, 25, 40, 31, 44}, "good", "Above 25° (about as low"},
                      AltitudeCase{"AllLow", {8, 8, 8}, "good", "Above 10°"},
                      AltitudeCase{"AllHigh", {75, 75}, "good", "Above 60°"},
                      AltitudeCase{"OnlyRejected", {50, 55}, "bad", "Above 30°"},
                      AltitudeCase{"TiesToEven", {24.5}, "unknown", "Above 24°"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A filter of blanks is listed as "no filter". The frames come as R, L, blank but the label starts
// with L, so the label does not follow the order of the rows.
TEST_F(TargetPlanTest, BroadbandOnlyHasOneLineAndTheBroadbandLegend) {
    Frame red;
    red.Filter = "R";
    Frame blank;
    blank.Filter = "  ";
    const auto plan = Build({red, Frame{}, blank});
    ASSERT_NE(plan, nullptr);
    ASSERT_EQ(plan->Lines().size(), 1U);
    EXPECT_EQ(plan->Lines()[0].Label, QStringLiteral("Broadband (L, R, no filter)"));
    EXPECT_TRUE(plan->Basis().endsWith(QStringLiteral("On the chart, bright is when the Moon is down or under a quarter "
                                                      "lit; dark is when the target is up but the Moon is in the way.")));
    EXPECT_EQ(plan->NightCount(), TargetPlan::PlannedNights);
}

// The filters are passed in the reverse of the order expected in the label, which shows that they
// are sorted.
TEST_F(TargetPlanTest, NarrowbandOnlyHasTheNarrowbandLineAndLegend) {
    const auto plan = Build({Narrow("L-eXtreme"), Narrow("OIII"), Narrow("Ha")});
    ASSERT_NE(plan, nullptr);
    ASSERT_EQ(plan->Lines().size(), 1U);
    EXPECT_EQ(plan->Lines()[0].Label, QStringLiteral("Narrowband (Ha, OIII, L-eXtreme)"));
    EXPECT_TRUE(plan->Basis().endsWith(QStringLiteral("On the chart, bright is when the Moon is well clear; dark is "
                                                      "when the target is up but the Moon is too close.")));
}

// The narrowband frame is passed first, yet broadband leads the lines. The chart has one set of
// nights, and with both classes present it must equal that of a plan made from broadband alone.
TEST_F(TargetPlanTest, BothClassesGiveBroadbandFirstAndChartTheBroadbandNights) {
    const auto plan = Build({Narrow(), Frame{}});
    ASSERT_NE(plan, nullptr);
    ASSERT_EQ(plan->Lines().size(), 2U);
    EXPECT_TRUE(plan->Lines()[0].Label.startsWith(QStringLiteral("Broadband")));
    EXPECT_TRUE(plan->Lines()[1].Label.startsWith(QStringLiteral("Narrowband")));
    m_cache = {};
    const auto broad = Build({Frame{}});
    EXPECT_EQ(plan->Nights(), broad->Nights());
    EXPECT_GE(plan->GoodHours(), 0.25);
    EXPECT_LE(plan->GoodHours(), 1.0);
}

// At latitude 40.7 a declination of -70 culminates at 90 - 110.7 = -20.7 degrees, below the
// horizon all year. Both lines must then carry the fixed text and no detail. The 45 in the season
// text comes from the frames' default altitude.
TEST_F(TargetPlanTest, TargetNeverHighEnoughHasNoGoodNightAndSaysSo) {
    Frame south = Narrow();
    south.Header["DEC"] = "-70";
    Frame broad;
    broad.Header["DEC"] = "-70";
    const auto plan = Build({south, broad});
    ASSERT_NE(plan, nullptr);
    for (const PlanLine& line : plan->Lines()) {
        EXPECT_EQ(line.Next, QString::fromLatin1(TargetPlan::NoGoodNight));
        EXPECT_TRUE(line.Detail.isEmpty());
    }
    EXPECT_EQ(plan->Season(), QStringLiteral("It never stands above 45° in full darkness from this site."));
}

TEST_F(TargetPlanTest, PlanningAtMidMorningDropsTheNightAlreadyOver) {
    // 10:00 in New York (EDT): the night of the 26th is over; the plan starts with the evening of the 27th.
    Frame polar = Narrow();
    // So close to the pole the target stays within a degree of 40.7 degrees altitude all night,
    // above the limit of 30 taken from the frame. It is therefore up for the first night's whole
    // darkness, and that night can be the good one.
    polar.Header["DEC"] = "89";
    polar.Altitude = 30;
    const auto plan = Build({polar}, At(2025, 3, 27, 14));
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->Nights().front().Evening, DayOf(2025, 3, 27));
    EXPECT_GT(plan->Nights().front().DarkHours, 0);
    EXPECT_TRUE(plan->Lines()[0].Next.startsWith(QStringLiteral("tonight, "))) << plan->Lines()[0].Next.toStdString();
}

// The cache goes by clock hour, not by elapsed time: 02:05 and 02:55 give the same object, while
// 02:55 and 03:05 do not. Within one hour a change of filter also gives another plan. The shared
// pointers keep the plans alive, so a new plan cannot reuse an old address and look equal.
TEST_F(TargetPlanTest, SameTargetWithinTheHourIsTheSamePlan) {
    const auto first = Build({Frame{}}, At(2025, 3, 27, 2, 5));
    const auto again = Build({Frame{}}, At(2025, 3, 27, 2, 55));
    const auto later = Build({Frame{}}, At(2025, 3, 27, 3, 5));
    const auto other = Build({Narrow()}, At(2025, 3, 27, 3, 10));
    EXPECT_EQ(first.get(), again.get());
    EXPECT_NE(again.get(), later.get());
    EXPECT_NE(later.get(), other.get());
}

struct ClockCase {
    const char* Name;
    const char* DateObs;
    const char* DateLoc; // empty: none
    const char* Zone;
    UtcTime Moment;
    const char* Local;
};

class LocalTimeTest : public TargetPlanTest, public ::testing::WithParamInterface<ClockCase> {};

// The returned clock is asked about a moment months away from the frame in two cases, which tells
// a fixed offset from a zone. 22:00 to 23:07 is 67 minutes, rounded to 60, so 12:00 UTC reads
// 13:00. The New York frame is 5 hours behind in January, but in July the zone is 4 behind, so
// 12:00 UTC reads 08:00 and not 07:00.
TEST_P(LocalTimeTest, FollowsDateLocOrTheComputersZone) {
    Frame frame;
    frame.DateObs = GetParam().DateObs;
    if (*GetParam().DateLoc != '\0') {
        frame.Header["DATE-LOC"] = GetParam().DateLoc;
    }
    const auto local = TargetPlan::LocalTime(*Row(frame), QTimeZone(GetParam().Zone));
    EXPECT_EQ(local(GetParam().Moment).toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString(), GetParam().Local);
}

INSTANTIATE_TEST_SUITE_P(
    TargetPlan, LocalTimeTest,
    ::testing::Values(
        // 1 h 07 ahead rounds to a fixed +1 h 00, which differs from the computer's UTC.
        ClockCase{"DateLocAheadRoundsToQuarterHours", "2025-03-26T22:00:00", "2025-03-26T23:07:00", "UTC",
                  At(2025, 7, 1, 12), "2025-07-01 13:00"},
        // DATE-LOC agrees with the zone in winter: the zone's summer time follows.
        ClockCase{"AgreeingDateLocFollowsTheZone", "2025-01-10T03:00:00", "2025-01-09T22:00:00", "America/New_York",
                  At(2025, 7, 1, 12), "2025-07-01 08:00"},
        ClockCase{"NoDateLocIsTheZone", "2025-01-10T03:00:00", "", "America/New_York", At(2025, 1, 10, 3),
                  "2025-01-09 22:00"},
        ClockCase{"UnreadableDateLocIsTheZone", "2025-01-10T03:00:00", "yesterday", "UTC", At(2025, 1, 10, 3),
                  "2025-01-10 03:00"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct DayCase {
    const char* Name;
    CalendarDay Evening;
    CalendarDay Today;
    const char* Day;
    const char* Date;
};

class DayTest : public ::testing::TestWithParam<DayCase> {};

// An evening already past still reads "tonight", but keeps its own date. From two to six days
// ahead the weekday is enough; at seven it would be today's weekday again, so the date takes over.
// The year is added when it differs from today's, as for 4 January 2026 seen from December 2025.
TEST_P(DayTest, NamesTheNightAndItsDate) {
    EXPECT_EQ(TargetPlan::Day(GetParam().Evening, GetParam().Today).toStdString(), GetParam().Day);
    EXPECT_EQ(TargetPlan::Date(GetParam().Evening, GetParam().Today).toStdString(), GetParam().Date);
}

INSTANTIATE_TEST_SUITE_P(
    TargetPlan, DayTest,
    ::testing::Values(DayCase{"Past", DayOf(2025, 3, 25), DayOf(2025, 3, 26), "tonight", "Tue 25 Mar"},
                      DayCase{"Tonight", DayOf(2025, 3, 26), DayOf(2025, 3, 26), "tonight", "Wed 26 Mar"},
                      DayCase{"Tomorrow", DayOf(2025, 3, 27), DayOf(2025, 3, 26), "tomorrow night", "Thu 27 Mar"},
                      DayCase{"InTwoDays", DayOf(2025, 3, 28), DayOf(2025, 3, 26), "Friday", "Fri 28 Mar"},
                      DayCase{"InSixDays", DayOf(2025, 4, 1), DayOf(2025, 3, 26), "Tuesday", "Tue 1 Apr"},
                      DayCase{"InAWeek", DayOf(2025, 4, 2), DayOf(2025, 3, 26), "Wed 2 Apr", "Wed 2 Apr"},
                      DayCase{"NextYear", DayOf(2026, 1, 4), DayOf(2025, 12, 20), "Sun 4 Jan 2026",
                              "Sun 4 Jan 2026"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TargetPlanHours, AnHourOrMoreInTenthsBelowInWholeMinutes) {
    NumberCulture comma;
    comma.DecimalSeparator = ",";
    // One hour is the switch from minutes to tenths, and a whole hour shows no decimal. Halves of
    // a minute go to the even number: 0.5 gives 0 and 1.5 gives 2.
    const std::vector<std::tuple<double, const NumberCulture*, const char*>> cases{
        {4.5, &NumberCulture::Invariant(), "4.5 h"}, {4.5, &comma, "4,5 h"},
        {1.0, &NumberCulture::Invariant(), "1 h"},   {7.26, &NumberCulture::Invariant(), "7.3 h"},
        {0.75, &NumberCulture::Invariant(), "45 min"}, {0.5 / 60, &NumberCulture::Invariant(), "0 min"},
        {1.5 / 60, &NumberCulture::Invariant(), "2 min"}};
    for (const auto& [hours, culture, text] : cases) {
        EXPECT_EQ(TargetPlan::Hours(hours, *culture).toStdString(), text) << hours;
    }
}

// Nights made by hand: the up and usable hours of each, from the 26th of March on.
std::vector<PlanNight> Nights(const std::vector<double>& up, double usableShare = 1) {
    std::vector<PlanNight> nights;
    sys_days day = sys_days(DayOf(2025, 3, 26));
    for (const double hours : up) {
        // The window opens at 02:00 UTC on the day after the evening and lasts for the up hours,
        // so 2.5 hours end at 04:30. A night with zero hours has no window at all.
        const UtcTime start = time_point_cast<UtcTicks>(day + 24h + 2h);
        nights.push_back({.Evening = year_month_day(day),
                          .DarkHours = 8,
                          .UpHours = hours,
                          .UsableHours = hours * usableShare,
                          .StartUtc = hours > 0 ? std::optional(start) : std::nullopt,
                          .EndUtc = hours > 0 ? std::optional(start + duration_cast<UtcTicks>(
                                                                          duration<double, std::ratio<3600>>(hours)))
                                              : std::nullopt,
                          .MoonLit = 0.384,
                          .MoonUp = true});
        day += days(1);
    }
    return nights;
}

struct SeasonCase {
    const char* Name;
    std::vector<double> Up;
    const char* Text;
};

class SeasonTextTest : public ::testing::TestWithParam<SeasonCase> {};

// A good night has at least 1 hour here, and night 0 is "now". The season is one unbroken run of
// good nights: in OutOfSeason it starts at index 2, 28 March, and its best is the 4 hours of the
// 29th, because the 6 comes after a gap. The 9 in InSeasonRising is left out in the same way,
// while the night of exactly 1 hour before the gap still counts as the last good one.
TEST_P(SeasonTextTest, SaysWhereInItsSeasonTheTargetIs) {
    EXPECT_EQ(TargetPlan::SeasonText(Nights(GetParam().Up), 1, 30, DayOf(2025, 3, 26), NumberCulture::Invariant())
                  .toStdString(),
              GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    TargetPlan, SeasonTextTest,
    ::testing::Values(SeasonCase{"Never", {0.5, 0.2, 0}, "It never stands above 30° in full darkness from this site."},
                      SeasonCase{"AllYear", {2, 3, 2.5}, "In season all year: 2 h a night now, at most 3 h."},
                      SeasonCase{"OutOfSeason",
                                 {0.5, 0.5, 1.5, 4, 2, 0.5, 6},
                                 "Out of season: back from about Fri 28 Mar, at its best (4 h a night) around Sat 29 "
                                 "Mar."},
                      SeasonCase{"InSeasonNearBest",
                                 {3, 3.2, 2, 0.5},
                                 "In season: 3 h a night now, near its best; the last night with 1 h or more is about "
                                 "Fri 28 Mar."},
                      SeasonCase{"InSeasonRising",
                                 {2, 3, 5, 1, 0, 9},
                                 "In season: 2 h a night now, rising to 5 h around Fri 28 Mar; the last night with 1 h "
                                 "or more is about Sat 29 Mar."}),
    [](const auto& info) { return std::string(info.param.Name); });

class PlanLineTest : public TargetPlanTest {
protected:
    // The clock returns UTC unchanged, so the window in the text matches the hours set by Nights.
    // The filters are passed with L last, though the label puts it first.
    PlanLine Line(const std::vector<PlanNight>& nights) {
        const TargetPlan::LocalClock utc = [](UtcTime time) {
            return QDateTime::fromMSecsSinceEpoch(duration_cast<milliseconds>(time.time_since_epoch()).count(),
                                                  QTimeZone::utc());
        };
        return TargetPlan::Line(QStringLiteral("Broadband"), {QStringLiteral("B"), QStringLiteral("Ha"),
                                                              QStringLiteral("Quad"), QStringLiteral("L")},
                                nights, 1, DayOf(2025, 3, 26), utc, Context());
    }
};

TEST_F(PlanLineTest, NamesTheFirstGoodNightItsWindowMoonAndCount) {
    // Night 0 falls short of 1 hour, so the line names night 1, the evening of 27 March. Nights 1,
    // 2 and 4 are the three good ones; the 5 hours stand at index 14, the fifteenth night, just
    // past the two weeks.
    std::vector<PlanNight> nights = Nights({0.5, 2.5, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5});
    EXPECT_EQ(Line(nights), (PlanLine{.Label = QStringLiteral("Broadband (L, B, Ha, Quad)"),
                                      .Next = QStringLiteral("tomorrow night, 02:00–04:30"),
                                      .Detail = QStringLiteral("2.5 h · Moon 38% lit · 3 good nights in the next two "
                                                               "weeks")}));
    nights[1].MoonUp = false;
    EXPECT_TRUE(Line(nights).Detail.contains(QStringLiteral("Moon down")));
    // The Moon is put back up, so that "no Moon" can come only from its being 4% lit.
    nights[1].MoonUp = true;
    nights[1].MoonLit = 0.04;
    EXPECT_TRUE(Line(nights).Detail.contains(QStringLiteral("no Moon")));
    // The up hours of these nights stay at 3 and 1, so the drop from three good nights to one
    // shows that usable hours decide.
    nights[2].UsableHours = 0;
    nights[4].UsableHours = 0;
    EXPECT_TRUE(Line(nights).Detail.endsWith(QStringLiteral("1 good night in the next two weeks")));
}

TEST_F(PlanLineTest, NoGoodNightLeavesTheDetailEmpty) {
    EXPECT_EQ(Line(Nights({0.5, 0.9, 0})),
              (PlanLine{.Label = QStringLiteral("Broadband (L, B, Ha, Quad)"),
                        .Next = QString::fromLatin1(TargetPlan::NoGoodNight)}));
}

} // namespace
} // namespace halvorn::app
