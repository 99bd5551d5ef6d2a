/*
 * Builds a target's plan from its frames. Build drops rows with an error or without a UTC time,
 * sorts the rest newest first, and draws from them the site, the altitude limit and the filter
 * names. These, with the evening and the current hour, form the key that decides whether the
 * caller's cached plan is returned. Otherwise the sky planner supplies a year of nights for each
 * filter class present, the texts are written from them, and the new plan replaces the cached one.
 */
#include "viewmodels/report/planner/TargetPlan.h"

#include "common/NumberCulture.h"
#include "measure/FrameResult.h"
#include "sky/Sky.h"
#include "sky/SkyPlanner.h"
#include "viewmodels/common/FrameRow.h"
#include "workflow/report/ReportRow.h"
#include "workflow/report/SessionReport.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace halvorn::app {
namespace {

using namespace std::chrono;

// One night more than a plan holds, so that dropping a finished first night still leaves 365.
constexpr int SearchedNights = TargetPlan::PlannedNights + 1;
constexpr double LowestMinAltitudeDeg = 10;
constexpr double HighestMinAltitudeDeg = 60;
constexpr double MostGoodHours = 1;
constexpr double LeastGoodHours = 0.25;
constexpr int PercentileParts = 10;

// A row with its UTC time read once, ahead of sorting. The row is borrowed from Build's caller.
struct Placed {
    const FrameRow* Row = nullptr;
    UtcTime Utc{};
};

// `Reference` is the row that supplied the position; Build also takes the site's clock from it, so
// place and time offset come from the same frame.
struct SitePosition {
    const FrameRow* Reference = nullptr;
    double LatitudeDeg = 0;
    double LongitudeDeg = 0;
    double RaDeg = 0;
    double DecDeg = 0;
};

// The result only points into the row, so it must not outlive it.
ReportRow AsReport(const FrameRow& row) {
    return {.Result = &row.Result()};
}

// The numeric header wins, and the text is parsed only when that is missing. `hours` affects the
// text alone: it is set for right ascension and clear for declination.
std::optional<double> Angle(const ReportRow& row, std::string_view number, std::string_view text, bool hours) {
    if (const auto value = SessionReport::Header(row, {number})) {
        return value;
    }
    const auto written = SessionReport::Text(row, text);
    return written ? Sky::ParseAngle(*written, hours) : std::nullopt;
}

// The newest row that gives the site and the target's position whole; a row missing any of them is skipped.
std::optional<SitePosition> FindSite(const std::vector<Placed>& rows) {
    for (const Placed& placed : rows) {
        const ReportRow row = AsReport(*placed.Row);
        const auto latitude = SessionReport::Header(row, {"SITELAT"});
        const auto longitude = SessionReport::Header(row, {"SITELONG"});
        const auto ra = Angle(row, "RA", "OBJCTRA", true);
        const auto dec = Angle(row, "DEC", "OBJCTDEC", false);
        // A place off the globe counts as missing: the night planner refuses it. Longitudes written from 0° to 360°
        // east are taken back into -180°..180°.
        const auto east = longitude && *longitude > 180 && *longitude <= 360 ? std::optional(*longitude - 360)
                                                                               : longitude;
        // A NaN fails the range comparisons by itself; right ascension has no range test here, so
        // it needs isfinite.
        const bool onGlobe = latitude && std::abs(*latitude) <= 90 && east && std::abs(*east) <= 180 && dec &&
                             std::abs(*dec) <= 90 && ra && std::isfinite(*ra);
        if (onGlobe) {
            return SitePosition{.Reference = placed.Row,
                                .LatitudeDeg = *latitude,
                                .LongitudeDeg = *east,
                                .RaDeg = *ra,
                                .DecDeg = *dec};
        }
    }
    return std::nullopt;
}

// About as low as the user has shot the target: the tenth percentile of the kept frames' altitudes.
double MinAltitude(const std::vector<Placed>& rows) {
    std::vector<double> altitudes;
    for (const Placed& placed : rows) {
        const FrameResult& result = placed.Row->Result();
        // Bad frames and altitudes of zero or below would drag the limit down, so they don't
        // count.
        if (result.Verdict != "bad" && result.Altitude && *result.Altitude > 0) {
            altitudes.push_back(*result.Altitude);
        }
    }
    if (altitudes.empty()) {
        return TargetPlan::DefaultMinAltitudeDeg;
    }
    std::ranges::sort(altitudes);
    // 25 altitudes give index 2, the third lowest; fewer than ten give index 0, the lowest. The
    // index stays inside the list because it isn't empty here.
    const double low = altitudes[altitudes.size() / PercentileParts];
    // A percentile of 33.4° becomes 33°, 7° is raised to 10° and 72° is lowered to 60°. Being
    // whole, the limit loses nothing when the cache key writes it without decimals.
    return std::clamp(std::nearbyint(low), LowestMinAltitudeDeg, HighestMinAltitudeDeg);
}

// The first spelling met is kept: with rows sorted newest first, "Ha" from last night wins over an
// older "HA".
void AddName(QStringList& names, const QString& name) {
    if (!names.contains(name, Qt::CaseInsensitive)) {
        names.append(name);
    }
}

// Two decimals in a fixed culture keep the cache key independent of the user's number format;
// positions that round to the same hundredth of a degree give the same text.
QString Invariant(double value) {
    return QString::fromStdString(NumberCulture::Invariant().Format(value, "0.00"));
}

// The sign becomes a letter, so -33.87 reads "33.9° S" where the culture uses a decimal point.
// Zero counts as north or east.
QString SiteText(const SitePosition& site, const NumberCulture& culture) {
    const auto part = [&](double value, const char* positive, const char* negative) {
        return QString::fromStdString(culture.Format(std::abs(value), "0.0")) + QStringLiteral("° ") +
               QString::fromLatin1(value >= 0 ? positive : negative);
    };
    return part(site.LatitudeDeg, "N", "S") + QStringLiteral(" ") + part(site.LongitudeDeg, "E", "W");
}

} // namespace

TargetPlan::TargetPlan(Contents contents, QObject* parent) : QObject(parent), m_contents(std::move(contents)) {}

// A line without a good night has an empty Detail, which HasDetail reports as false.
QVariantList TargetPlan::LineMaps() const {
    QVariantList lines;
    for (const PlanLine& line : m_contents.Lines) {
        lines.append(QVariantMap{{QStringLiteral("Label"), line.Label},
                                 {QStringLiteral("Next"), line.Next},
                                 {QStringLiteral("Detail"), line.Detail},
                                 {QStringLiteral("HasDetail"), !line.Detail.isEmpty()}});
    }
    return lines;
}

std::shared_ptr<TargetPlan> TargetPlan::Build(const QString& target, const std::vector<const FrameRow*>& rows,
                                              const NarrowbandTest& isNarrowband, UtcTime now,
                                              const Context& context) {
    std::vector<Placed> placed;
    for (const FrameRow* row : rows) {
        if (row->Result().Error) {
            continue;
        }
        if (const auto utc = SessionReport::Utc(AsReport(*row))) {
            placed.push_back({.Row = row, .Utc = *utc});
        }
    }
    // Newest first decides which row FindSite accepts and how the filter names are spelled; the
    // stable sort keeps the caller's order for equal times.
    std::ranges::stable_sort(placed, [](const Placed& a, const Placed& b) { return a.Utc > b.Utc; });
    const std::optional<SitePosition> site = FindSite(placed);
    if (!site) {
        return nullptr;
    }
    const double minAltitude = MinAltitude(placed);
    QStringList narrowband;
    QStringList broadband;
    for (const Placed& row : placed) {
        // The test looks at the row, not at the name, so one name can appear in both lists.
        AddName(isNarrowband(*row.Row) ? narrowband : broadband, Name(*row.Row));
    }
    const CalendarDay start = SkyPlanner::EveningOf(now, site->LongitudeDeg);

    // The UTC hour limits how long a plan is reused: 21:05 and 21:55 share a key, 22:00 gets a new
    // one. The name lists hold the filters in order of latest use, so a change in that order also
    // rebuilds the plan.
    const QString key = QStringList{target,
                                    Invariant(site->RaDeg),
                                    Invariant(site->DecDeg),
                                    Invariant(site->LatitudeDeg),
                                    Invariant(site->LongitudeDeg),
                                    QString::fromStdString(NumberCulture::Invariant().Format(minAltitude, "0")),
                                    QString::fromStdString(DateText(start)),
                                    QDateTime::fromMSecsSinceEpoch(
                                        duration_cast<milliseconds>(now.time_since_epoch()).count(), QTimeZone::utc())
                                        .toString(QStringLiteral("yyyyMMddHH")),
                                    narrowband.join(QLatin1Char(',')),
                                    broadband.join(QLatin1Char(','))}
                            .join(QLatin1Char('|'));
    if (context.Kept.Plan && context.Kept.Key == key) {
        return context.Kept.Plan;
    }

    const auto search = [&](MoonTolerance tolerance) {
        std::vector<PlanNight> nights =
            SkyPlanner::Nights(start, SearchedNights, site->RaDeg, site->DecDeg, site->LatitudeDeg,
                               site->LongitudeDeg, minAltitude, tolerance, now);
        // A night already over (planned at mid-morning) has no dark hours left: the year starts with the next one.
        const auto first = nights.front().DarkHours > 0 ? nights.begin() : nights.begin() + 1;
        // Copies exactly 365 nights from the chosen start, which relies on the planner returning
        // all 366 that were asked for.
        return std::vector<PlanNight>(first, first + PlannedNights);
    };
    const std::vector<PlanNight> broadNights = broadband.isEmpty() ? std::vector<PlanNight>{}
                                                                   : search(MoonTolerance::Broadband);
    const std::vector<PlanNight> narrowNights = narrowband.isEmpty() ? std::vector<PlanNight>{}
                                                                     : search(MoonTolerance::Narrowband);
    // Broadband nights lead when there are any. One of the two lists is always filled, because the
    // row that gave the site also gave a filter name, so the maximum below never meets an empty
    // range.
    const std::vector<PlanNight>& chart = broadNights.empty() ? narrowNights : broadNights;
    const double mostUp =
        std::ranges::max(chart, {}, [](const PlanNight& night) { return night.UpHours; }).UpHours;
    // Half the best night, within limits: 5 h at best asks for 1 h, 1.2 h asks for 0.6 h, and 0.3
    // h still asks for 0.25 h. Both lines and the season text share this threshold.
    const double goodHours = std::clamp(mostUp / 2, LeastGoodHours, MostGoodHours);

    const LocalClock local = LocalTime(*site->Reference, context.Zone);
    // "Today" is the date on the site's clock, which can differ from the UTC date and from the
    // computer's.
    const QDate localToday = local(now).date();
    const CalendarDay today{year(localToday.year()), month(static_cast<unsigned>(localToday.month())),
                            day(static_cast<unsigned>(localToday.day()))};

    std::vector<PlanLine> lines;
    if (!broadNights.empty()) {
        lines.push_back(Line(QStringLiteral("Broadband"), broadband, broadNights, goodHours, today, local, context));
    }
    if (!narrowNights.empty()) {
        lines.push_back(Line(QStringLiteral("Narrowband"), narrowband, narrowNights, goodHours, today, local, context));
    }
    // The wording follows the class whose nights are charted, so it must test the same list as
    // `chart`.
    const QString legend =
        broadNights.empty()
            ? QStringLiteral("On the chart, bright is when the Moon is well clear; dark is when the target is up but "
                             "the Moon is too close.")
            : QStringLiteral("On the chart, bright is when the Moon is down or under a quarter lit; dark is when the "
                             "target is up but the Moon is in the way.");
    const QString basis = QStringLiteral("Above ") +
                          QString::fromStdString(context.Culture.Format(minAltitude, "0")) +
                          QStringLiteral("° (about as low as you have shot it) in full darkness, from ") +
                          SiteText(*site, context.Culture) +
                          QStringLiteral(". Broadband wants the Moon down or under a quarter lit; narrowband only "
                                         "well clear of it. ") +
                          legend;
    QString season = SeasonText(chart, goodHours, minAltitude, today, context.Culture);
    auto plan = std::make_shared<TargetPlan>(Contents{.Target = target,
                                                      .Lines = std::move(lines),
                                                      .Season = std::move(season),
                                                      .Basis = basis,
                                                      .Nights = chart,
                                                      .GoodHours = goodHours});
    // Only the latest plan is cached; a replaced one lives on while someone else still holds its
    // pointer.
    context.Kept = {.Key = key, .Plan = plan};
    return plan;
}

} // namespace halvorn::app
