/*
 * Turns planned nights into the plan's wording: one line for a filter class, a sentence on the
 * season, and the day, hour and filter texts they share. Line judges nights by UsableHours and
 * SeasonText by UpHours, so a target can be in season while a class has no good night. Both read
 * the nights as being in date order with the present one first. LocalTime supplies the clock with
 * which Line writes the start and end of a night.
 */
#include "viewmodels/report/planner/TargetPlan.h"

#include "common/NumberCulture.h"
#include "services/FilterColours.h"
#include "viewmodels/common/FrameRow.h"
#include "workflow/report/ReportRow.h"
#include "workflow/report/SessionReport.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace halvorn::app {
namespace {

using namespace std::chrono;

// A Moon that is up but less than 5% lit is described as "no Moon".
constexpr double MoonNoticedLit = 0.05;
// A gain of less than a quarter of an hour isn't announced as a coming peak.
constexpr double NearBestHours = 0.25;
constexpr int WeekDays = 7;

// The invariant culture's names: the plan's day and month names never follow the user's language.
constexpr std::array<const char*, 7> WeekdayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> MonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString Number(const NumberCulture& culture, double value, std::string_view pattern) {
    return QString::fromStdString(culture.Format(value, pattern));
}

qint64 MillisecondsOf(UtcTime time) {
    return duration_cast<milliseconds>(time.time_since_epoch()).count();
}

QString Clock(const TargetPlan::LocalClock& local, UtcTime time) {
    return local(time).toString(QStringLiteral("HH:mm"));
}

bool IsUp(const PlanNight& night, double threshold) {
    return night.UpHours >= threshold;
}

// The last index of the run of up nights that starts at `first`.
std::size_t RunEnd(const std::vector<PlanNight>& nights, std::size_t first, double threshold) {
    // The night at `first` is taken to be up without a test. For up, up, down, up from index 0 the
    // result is 1.
    std::size_t last = first;
    while (last + 1 < nights.size() && IsUp(nights[last + 1], threshold)) {
        ++last;
    }
    return last;
}

// The night of most up hours in first..last, the first of equals.
const PlanNight& Best(const std::vector<PlanNight>& nights, std::size_t first, std::size_t last) {
    // Both bounds are inclusive, hence the extra one on the end. The result refers into `nights`
    // and is valid only as long as that list.
    const auto begin = nights.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = nights.begin() + static_cast<std::ptrdiff_t>(last) + 1;
    return *std::max_element(begin, end,
                             [](const PlanNight& a, const PlanNight& b) { return a.UpHours < b.UpHours; });
}

} // namespace

// An evening before `today` still reads "tonight": at 01:00 on 2 May the night that began on 1 May
// is -1 days away.
QString TargetPlan::Day(CalendarDay evening, CalendarDay today) {
    const auto days = (sys_days(evening) - sys_days(today)).count();
    if (days <= 0) {
        return QStringLiteral("tonight");
    }
    if (days == 1) {
        return QStringLiteral("tomorrow night");
    }
    // Weekday names serve for two to six days ahead; at seven the name would be today's own, so
    // the date takes over.
    if (days < WeekDays) {
        return QString::fromLatin1(WeekdayNames[weekday(sys_days(evening)).c_encoding()]);
    }
    return Date(evening, today);
}

// Seen from December 2025, 5 January 2026 reads "Mon 5 Jan 2026"; within the same year the last
// part is left off.
QString TargetPlan::Date(CalendarDay evening, CalendarDay today) {
    const QString text = QStringLiteral("%1 %2 %3")
                             .arg(QString::fromLatin1(WeekdayNames[weekday(sys_days(evening)).c_encoding()]).left(3))
                             .arg(static_cast<unsigned>(evening.day()))
                             .arg(MonthName(evening.month()));
    return evening.year() == today.year() ? text : text + QStringLiteral(" %1").arg(static_cast<int>(evening.year()));
}

// Months count from 1 and the array from 0. The month must be valid, as the index isn't checked.
QString TargetPlan::MonthName(std::chrono::month month) {
    return QString::fromLatin1(MonthNames[static_cast<unsigned>(month) - 1]);
}

// 4.5 gives "4.5 h" and 0.75 gives "45 min"; below one hour the value is rounded to whole minutes.
QString TargetPlan::Hours(double hours, const NumberCulture& culture) {
    if (hours >= 1) {
        return Number(culture, hours, "0.#") + QStringLiteral(" h");
    }
    return Number(culture, std::nearbyint(hours * 60), "0") + QStringLiteral(" min");
}

// A filter of nothing but spaces counts as missing too.
QString TargetPlan::Name(const FrameRow& row) {
    const QString name = QString::fromStdString(row.Result().Filter.value_or("")).trimmed();
    return name.isEmpty() ? QStringLiteral("no filter") : name;
}

QString TargetPlan::TitleOf(const QString& target) {
    return QStringLiteral("When to shoot %1 again").arg(target);
}

// If the row's offset matches the zone's at that moment, the zone itself is used, so seasonal
// clock changes apply to nights months ahead. A differing offset, such as 0 minutes against the
// computer's 60, is kept fixed for the whole year.
TargetPlan::LocalClock TargetPlan::LocalTime(const FrameRow& row, const QTimeZone& zone) {
    const ReportRow reportRow{.Result = &row.Result()};
    const std::optional<UtcTime> utc = SessionReport::Utc(reportRow);
    // The zone is captured by value because the returned clock outlives this call.
    const auto inZone = [zone](UtcTime time) {
        return QDateTime::fromMSecsSinceEpoch(MillisecondsOf(time), QTimeZone::utc()).toTimeZone(zone);
    };
    if (!utc) {
        return inZone;
    }
    // The zone is asked for its offset at the frame's time, not now, so a winter frame is compared
    // with winter time. The answer is in seconds, hence the division.
    const int zoneMinutes = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(MillisecondsOf(*utc), QTimeZone::utc())) / 60;
    const int offsetMinutes = SessionReport::DateLocOffset(reportRow, *utc).value_or(zoneMinutes);
    if (offsetMinutes == zoneMinutes) {
        return inZone;
    }
    const QTimeZone fixed = QTimeZone(offsetMinutes * 60);
    return [fixed](UtcTime time) {
        return QDateTime::fromMSecsSinceEpoch(MillisecondsOf(time), QTimeZone::utc()).toTimeZone(fixed);
    };
}

PlanLine TargetPlan::Line(const QString& label, const QStringList& names, const std::vector<PlanNight>& nights,
                          double threshold, CalendarDay today, const LocalClock& local, const Context& context) {
    QStringList ordered = names;
    // The filters' own rank comes first; names of equal rank go alphabetically, ignoring case.
    std::stable_sort(ordered.begin(), ordered.end(), [&](const QString& a, const QString& b) {
        const int rankA = context.Colours.Rank(a);
        const int rankB = context.Colours.Rank(b);
        return rankA != rankB ? rankA < rankB : a.compare(b, Qt::CaseInsensitive) < 0;
    });
    const QString fullLabel = label + QStringLiteral(" (") + ordered.join(QStringLiteral(", ")) + QStringLiteral(")");
    const auto good = [threshold](const PlanNight& night) { return night.UsableHours >= threshold; };
    // Start and end are dereferenced below, so a night with enough hours but no window can't be
    // chosen.
    const auto first = std::ranges::find_if(
        nights, [&](const PlanNight& night) { return good(night) && night.StartUtc && night.EndUtc; });
    if (first == nights.end()) {
        return {.Label = fullLabel, .Next = QString::fromLatin1(NoGoodNight)};
    }
    const QString next = Day(first->Evening, today) + QStringLiteral(", ") + Clock(local, *first->StartUtc) +
                         QStringLiteral("\u2013") + Clock(local, *first->EndUtc);
    QString moon;
    if (!first->MoonUp) {
        moon = QStringLiteral("Moon down");
    } else if (first->MoonLit >= MoonNoticedLit) {
        moon = QStringLiteral("Moon ") + Number(context.Culture, first->MoonLit * 100, "0") + QStringLiteral("% lit");
    } else {
        moon = QStringLiteral("no Moon");
    }
    // The count covers the first 14 nights, or fewer if the list is shorter. The chosen night may
    // lie beyond them, and then the line names a date and still says "no good nights in the next
    // two weeks".
    const auto ahead = nights.begin() + std::min<std::ptrdiff_t>(ChartNightsAhead, std::ssize(nights));
    const auto count = std::count_if(nights.begin(), ahead, good);
    const QString counted = count == 0   ? QStringLiteral("no good nights")
                            : count == 1 ? QStringLiteral("1 good night")
                                         : QStringLiteral("%1 good nights").arg(count);
    return {.Label = fullLabel,
            .Next = next,
            .Detail = Hours(first->UsableHours, context.Culture) + QStringLiteral(" \u00b7 ") + moon +
                      QStringLiteral(" \u00b7 ") + counted + QStringLiteral(" in the next two weeks")};
}

// The cases are tested in turn: never up, up every night, not up now, up now. Each relies on the
// ones before having returned; an empty list ends in the first.
QString TargetPlan::SeasonText(const std::vector<PlanNight>& nights, double threshold, double minAltitudeDeg,
                               CalendarDay today, const NumberCulture& culture) {
    const auto up = [threshold](const PlanNight& night) { return IsUp(night, threshold); };
    const auto firstUp = std::ranges::find_if(nights, up);
    if (firstUp == nights.end()) {
        return QStringLiteral("It never stands above ") + Number(culture, minAltitudeDeg, "0") +
               QStringLiteral("° in full darkness from this site.");
    }
    const auto hours = [&](double value) { return Hours(value, culture); };
    if (std::ranges::all_of(nights, up)) {
        const PlanNight& most = Best(nights, 0, nights.size() - 1);
        return QStringLiteral("In season all year: ") + hours(nights.front().UpHours) + QStringLiteral(" a night now, at most ") +
               hours(most.UpHours) + QStringLiteral(".");
    }
    if (!up(nights.front())) {
        const auto first = static_cast<std::size_t>(firstUp - nights.begin());
        // Only the first coming run is searched, so a better night in a later run isn't mentioned.
        const PlanNight& best = Best(nights, first, RunEnd(nights, first, threshold));
        return QStringLiteral("Out of season: back from about ") + Date(firstUp->Evening, today) +
               QStringLiteral(", at its best (") + hours(best.UpHours) + QStringLiteral(" a night) around ") +
               Date(best.Evening, today) + QStringLiteral(".");
    }
    // Some night is known not to be up here, so the run ends before the list does and its last
    // night is a real end of season.
    const std::size_t last = RunEnd(nights, 0, threshold);
    const PlanNight& best = Best(nights, 0, last);
    const PlanNight& now = nights.front();
    // With 3 h now, a best of 3.2 h counts as near its best, while 3.5 h reads "rising to 3.5 h"
    // with its date.
    const QString peak = &best == &now || best == now || best.UpHours - now.UpHours < NearBestHours
                             ? QStringLiteral("near its best")
                             : QStringLiteral("rising to ") + hours(best.UpHours) + QStringLiteral(" around ") +
                                   Date(best.Evening, today);
    return QStringLiteral("In season: ") + hours(now.UpHours) + QStringLiteral(" a night now, ") + peak +
           QStringLiteral("; the last night with ") + hours(threshold) + QStringLiteral(" or more is about ") +
           Date(nights[last].Evening, today) + QStringLiteral(".");
}

} // namespace halvorn::app
