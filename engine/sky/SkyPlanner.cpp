/*
 * Works out how long a target can be photographed on a given night and which unbroken stretch is
 * the longest. Night cuts the 24 hours from one local noon to the next into equal slots, and at
 * the middle of each asks Sky whether the sky is dark, then whether the target is high enough,
 * then whether the Moon permits it. Nights runs Night for consecutive evenings in parallel, and
 * EveningOf finds the evening whose noon-to-noon span holds a given time. Local time here is mean
 * solar time taken from the longitude, not a time zone. Nothing is kept between calls.
 */
#include "sky/SkyPlanner.h"

#include "sky/Sky.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <stdexcept>

namespace halvorn {

namespace {

using namespace std::chrono_literals;
using Hours = std::chrono::duration<double, std::ratio<3600>>;

// The slot length must divide the day evenly: 1440 / 5 = 288 slots. Counting starts at noon, so
// slot 144 begins at local mean midnight.
constexpr int SlotMinutes = 5;
constexpr int SlotCount = 24 * 60 / SlotMinutes;
constexpr int MidnightSlot = SlotCount / 2;
constexpr UtcTicks Slot = std::chrono::minutes(SlotMinutes);
constexpr UtcTicks HalfSlot = Slot / 2;
constexpr double DarkSunAltitudeDeg = -18;
constexpr double MaxLongitudeDeg = 180;
constexpr double DegreesPerHour = 15;

// A broadband frame stands a Moon less than a quarter lit; a narrowband one wants 15 degrees from a new Moon,
// growing to 45 from a full one.
constexpr double BroadbandLitLimit = 0.25;
// The required distance is 15 + 30 * lit fraction, so a half-lit Moon asks for 30 degrees.
constexpr double NarrowbandBaseDeg = 15;
constexpr double NarrowbandPerLitDeg = 30;

constexpr std::chrono::year FirstYear{1};
constexpr std::chrono::year LastYear{9999};

void CheckEvening(std::chrono::year_month_day evening) {
    // A year_month_day can hold an impossible date, and converting it to a day count would
    // silently move it: 30 February 2023 would become 2 March.
    if (!evening.ok()) {
        throw std::invalid_argument(fmt::format("The evening {} is not a date.", DateText(evening)));
    }
    if (evening.year() < FirstYear || evening.year() > LastYear) {
        throw std::invalid_argument(fmt::format("The evening {} is outside the years 1 to 9999.", DateText(evening)));
    }
}

void CheckLongitude(double longitudeDeg) {
    // Written as a negated <= so that NaN, for which every such comparison is false, is rejected
    // too.
    if (!(std::abs(longitudeDeg) <= MaxLongitudeDeg)) {
        throw std::invalid_argument(fmt::format("The longitude {} is outside -180 to 180 degrees.", longitudeDeg));
    }
}

// Local mean time less universal time at a longitude.
UtcTicks LocalOffset(double longitudeDeg) {
    // East is positive: 15 degrees gives +1 hour, -90 gives -6 hours. Night and EveningOf both use
    // this rounded value, so their day boundaries agree.
    return std::chrono::round<UtcTicks>(Hours(longitudeDeg / DegreesPerHour));
}

// A run of usable slots: where it began, how long it is, whether the Moon was up in any of its slots.
struct Run {
    // The outer edge of the first slot, not its middle.
    UtcTime Start{};
    int Minutes = 0;
    bool MoonUp = false;
};

} // namespace

bool SkyPlanner::MoonAllows(MoonTolerance tolerance, double moonAltitudeDeg, double moonIlluminated,
                            double separationDeg) {
    // A Moon below the horizon never hinders, whatever its phase or distance. Exactly 0 counts as
    // up, which matches the MoonUp test in Night.
    if (moonAltitudeDeg < 0) {
        return true;
    }
    if (tolerance == MoonTolerance::Narrowband) {
        return separationDeg >= NarrowbandPerLitDeg * moonIlluminated + NarrowbandBaseDeg;
    }
    // Distance plays no part for broadband, and exactly a quarter lit is already too much.
    return moonIlluminated < BroadbandLitLimit;
}

PlanNight SkyPlanner::Night(std::chrono::year_month_day evening, double raDeg, double decDeg, double latitudeDeg,
                            double longitudeDeg, double minAltitudeDeg, MoonTolerance tolerance,
                            std::optional<UtcTime> earliest) {
    CheckEvening(evening);
    CheckLongitude(longitudeDeg);
    // Local mean noon in universal time: at 15 degrees east it falls at 11:00, at 90 degrees west
    // at 18:00.
    const UtcTime noon = std::chrono::sys_days(evening) + 12h - LocalOffset(longitudeDeg);

    // Each total counts a subset of the one before, so usable <= up <= dark holds.
    int darkMinutes = 0;
    int upMinutes = 0;
    int usableMinutes = 0;
    // The stretch still growing; it is empty whenever the previous slot was not usable.
    std::optional<Run> open;
    Run best;
    std::optional<UtcTime> bestEnd;
    double bestLit = 0;
    double midnightLit = 0;
    for (int m = 0; m < SlotCount; ++m) {
        // The middle of a slot stands for all of it: at longitude 0, slot 0 is judged at 12:02:30
        // for 12:00 to 12:05.
        const UtcTime t = noon + HalfSlot + m * Slot;
        // Taken before the test against `earliest`, so the fallback for a night without a usable
        // stretch exists even when midnight is cut off.
        if (m == MidnightSlot) {
            midnightLit = Sky::MoonPosition(t).Illuminated;
        }
        bool usable = false;
        // A slot is kept or dropped whole by its middle. Dropped slots do not count as dark time
        // either.
        if (!earliest || t >= *earliest) {
            const Sky::SunPlace sun = Sky::SunPosition(t);
            const bool dark = Sky::Altitude(t, sun.RaDeg, sun.DecDeg, latitudeDeg, longitudeDeg) < DarkSunAltitudeDeg;
            if (dark) {
                darkMinutes += SlotMinutes;
            }
            // The Moon is worked out only for slots that pass this test, which spares daylight
            // slots the longer calculation.
            if (dark && Sky::Altitude(t, raDeg, decDeg, latitudeDeg, longitudeDeg) >= minAltitudeDeg) {
                upMinutes += SlotMinutes;
                const Sky::MoonPlace moon = Sky::MoonPosition(t);
                const double moonAltitude = Sky::Altitude(t, moon.RaDeg, moon.DecDeg, latitudeDeg, longitudeDeg);
                const double separation = Sky::Separation(moon.RaDeg, moon.DecDeg, raDeg, decDeg);
                usable = MoonAllows(tolerance, moonAltitude, moon.Illuminated, separation);
                if (usable) {
                    usableMinutes += SlotMinutes;
                    if (!open) {
                        open = Run{.Start = t - HalfSlot};
                    }
                    open->Minutes += SlotMinutes;
                    open->MoonUp = open->MoonUp || moonAltitude >= 0;
                    // Strictly longer only: of two equal stretches the first stays.
                    if (open->Minutes > best.Minutes) {
                        // Copying at each growth keeps the best stretch current, so one that
                        // reaches the last slot needs no closing step after the loop. The lit
                        // fraction ends up as that of the stretch's last slot.
                        best = *open;
                        bestEnd = t + HalfSlot;
                        bestLit = moon.Illuminated;
                    }
                }
            }
        }
        // Any failed condition breaks the stretch, including a slot before `earliest`, so this
        // stands outside the nested tests.
        if (!usable) {
            open.reset();
        }
    }

    const bool hasRun = bestEnd.has_value();
    return PlanNight{.Evening = evening,
                     .DarkHours = darkMinutes / 60.0,
                     .UpHours = upMinutes / 60.0,
                     .UsableHours = usableMinutes / 60.0,
                     .StartUtc = hasRun ? std::optional(best.Start) : std::nullopt,
                     .EndUtc = bestEnd,
                     .MoonLit = hasRun ? bestLit : midnightLit,
                     .MoonUp = hasRun && best.MoonUp};
}

std::vector<PlanNight> SkyPlanner::Nights(std::chrono::year_month_day firstEvening, int count, double raDeg,
                                          double decDeg, double latitudeDeg, double longitudeDeg, double minAltitudeDeg,
                                          MoonTolerance tolerance, std::optional<UtcTime> earliest) {
    if (count < 0) {
        throw std::invalid_argument(fmt::format("The number of nights ({}) cannot be negative.", count));
    }
    // Checked before any task starts, although Night checks again, so bad arguments are reported
    // even for a count of 0.
    CheckEvening(firstEvening);
    CheckLongitude(longitudeDeg);
    const std::chrono::sys_days first(firstEvening);
    // Compared as day counts, so that no count can carry a date past the calendar's range.
    const std::chrono::sys_days lastEvening(LastYear / std::chrono::December / 31);
    // The first evening counts as one night: from 31 December 9999 the difference is 0, so a count
    // of 1 passes and 2 throws.
    if (count > 0 && (lastEvening - first).count() < count - 1) {
        throw std::invalid_argument(
            fmt::format("{} nights from {} run past the year 9999.", count, DateText(firstEvening)));
    }
    // Sized in advance so that tasks can fill it without a lock and the nights stay in date order.
    std::vector<PlanNight> nights(static_cast<size_t>(count));
    // One night per task is plenty of work (several hundred Sun positions), and each writes only its own slot.
    tbb::parallel_for(tbb::blocked_range<int>(0, count), [&](const tbb::blocked_range<int>& range) {
        for (int i = range.begin(); i != range.end(); ++i) {
            const std::chrono::year_month_day evening(first + std::chrono::days(i));
            // `earliest` limits the first night only; the later ones are planned in full.
            nights[static_cast<size_t>(i)] = Night(evening, raDeg, decDeg, latitudeDeg, longitudeDeg, minAltitudeDeg,
                                                   tolerance, i == 0 ? earliest : std::nullopt);
        }
    });
    return nights;
}

std::chrono::year_month_day SkyPlanner::EveningOf(UtcTime time, double longitudeDeg) {
    CheckLongitude(longitudeDeg);
    // Going back 12 hours puts the hours after midnight on the evening before: at 15 degrees east,
    // 02:00 UTC on the 10th is 03:00 local and gives the 9th, while 11:00 UTC, local noon, gives
    // the 10th. floor rather than a plain cast keeps this right before 1970, where truncation
    // would round up to the next day.
    return std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(time + LocalOffset(longitudeDeg) - 12h));
}

} // namespace halvorn
