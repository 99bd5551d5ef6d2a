// The almanac checked against astropy over 1995-2045, in the equinox of date (the low-precision formulas give
// positions of date; astropy's GCRS keeps the J2000 axes, about 0.35 degree away by 2025) and with the geocentric
// Moon (the formulas have no parallax). astropy runs offline: its bundled Earth-rotation table, with the degraded
// accuracy of later dates accepted, and its built-in ephemeris.
#include "sky/Sky.h"
#include "sky/SkyPlanner.h"
#include "support/Process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace std::chrono;

// The formulas' own errors over these years are about 0.01 degree for the Sun, 0.25 for the Moon and 0.005 for
// the sidereal time; the bounds leave room above them.
constexpr double SunBoundDeg = 0.02;
constexpr double MoonBoundDeg = 0.4;
constexpr double SiderealBoundDeg = 0.01;
constexpr double LitBound = 0.01; // of the lit fraction, from the elongation (found within 0.002)
constexpr double DarkBoundHours = 10.0 / 60;

const std::string Preamble = R"(
import json, sys, warnings
warnings.simplefilter("ignore")
from astropy.utils import iers
iers.conf.auto_download = False
iers.conf.iers_degraded_accuracy = "warn"
import numpy as np
import astropy.units as u
from astropy.time import Time
from astropy.coordinates import AltAz, EarthLocation, PrecessedGeocentric, get_body, get_sun
)";

double UnixSeconds(UtcTime time) {
    return duration<double>(time.time_since_epoch()).count();
}

TEST(SkyAstropy, SunMoonAndSiderealTimeAgree) {
    // 101 moments spread over fifty years at no regular phase of the day or the Moon.
    std::vector<UtcTime> times;
    const UtcTime begin = sys_days(year(1995) / 1 / 1);
    for (int k = 0; k <= 100; ++k) {
        times.push_back(begin + round<UtcTicks>(duration<double, days::period>(k * 182.6 + 0.37 * k)));
    }
    nlohmann::json input = nlohmann::json::array();
    for (const UtcTime time : times) {
        input.push_back(UnixSeconds(time));
    }
    const std::string script = Preamble + R"(
t = Time(json.loads(sys.argv[1]), format="unix", scale="utc")
of_date = PrecessedGeocentric(equinox=t, obstime=t)
sun = get_sun(t).transform_to(of_date)
moon = get_body("moon", t).transform_to(of_date)
print(json.dumps({"sun": np.column_stack([sun.ra.deg, sun.dec.deg]).tolist(),
                  "moon": np.column_stack([moon.ra.deg, moon.dec.deg]).tolist(),
                  "gmst": t.sidereal_time("mean", longitude=0).deg.tolist(),
                  "lit": ((1 - np.cos(sun.separation(moon).rad)) / 2).tolist()}))
)";
    const auto result = testing::RunPython(script, {input.dump()});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto astropy = nlohmann::json::parse(result.Output);
    ASSERT_EQ(astropy["sun"].size(), times.size());

    for (size_t k = 0; k < times.size(); ++k) {
        const UtcTime time = times[k];
        const Sky::SunPlace sun = Sky::SunPosition(time);
        EXPECT_LT(Sky::Separation(sun.RaDeg, sun.DecDeg, astropy["sun"][k][0], astropy["sun"][k][1]), SunBoundDeg) << k;
        const Sky::MoonPlace moon = Sky::MoonPosition(time);
        EXPECT_LT(Sky::Separation(moon.RaDeg, moon.DecDeg, astropy["moon"][k][0], astropy["moon"][k][1]), MoonBoundDeg)
            << k;
        EXPECT_NEAR(moon.Illuminated, astropy["lit"][k].get<double>(), LitBound) << k;
        const double gmst = astropy["gmst"][k];
        EXPECT_NEAR(std::remainder(Sky::LocalSiderealDegrees(time, 0) - gmst, 360), 0, SiderealBoundDeg) << k;
        EXPECT_NEAR(std::remainder(Sky::LocalSiderealDegrees(time, 117.25) - gmst - 117.25, 360), 0, SiderealBoundDeg)
            << k;
    }
}

// Dark hours against astropy's Sun below -18 degrees (no refraction) on a one-minute grid over the same 24 hours
// from local mean noon, at places and seasons from long winter nights to none at all.
TEST(SkyAstropy, DarkHoursAgreeWithTheSunsCrossings) {
    struct Place {
        year_month_day Evening;
        double LatitudeDeg;
        double LongitudeDeg;
    };
    const Place places[] = {
        {year(2025) / 1 / 15, 50, 10},    {year(2030) / 6 / 20, -33.9, 151.2}, {year(2000) / 9 / 1, 35, -110},
        {year(2024) / 5 / 20, 55, -3},    {year(2040) / 12 / 1, 64, -21},      {year(1996) / 3 / 20, 0, 0},
        {year(2044) / 6 / 10, 48.4, 2.3}, {year(2010) / 11 / 5, -45, -70},
    };
    nlohmann::json input = nlohmann::json::array();
    std::vector<double> ours;
    for (const Place& place : places) {
        const PlanNight night = SkyPlanner::Night(place.Evening, 0, 90, place.LatitudeDeg, place.LongitudeDeg, -90,
                                                  MoonTolerance::Broadband);
        ours.push_back(night.DarkHours);
        const UtcTime noon = sys_days(place.Evening) + hours(12) -
                             round<UtcTicks>(duration<double, hours::period>(place.LongitudeDeg / 15));
        input.push_back({UnixSeconds(noon), place.LatitudeDeg, place.LongitudeDeg});
    }
    const std::string script = Preamble + R"(
out = []
for noon, lat, lon in json.loads(sys.argv[1]):
    t = Time(noon, format="unix", scale="utc") + (np.arange(1440) + 0.5) * u.min
    frame = AltAz(obstime=t, location=EarthLocation(lat=lat * u.deg, lon=lon * u.deg, height=0 * u.m))
    out.append(float(np.count_nonzero(get_sun(t).transform_to(frame).alt.deg < -18)) / 60)
print(json.dumps(out))
)";
    const auto result = testing::RunPython(script, {input.dump()});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto astropy = nlohmann::json::parse(result.Output);
    ASSERT_EQ(astropy.size(), std::size(places));
    for (size_t k = 0; k < std::size(places); ++k) {
        EXPECT_NEAR(ours[k], astropy[k].get<double>(), DarkBoundHours) << "place " << k;
    }
    // The set holds nights with no dark hours and long ones.
    EXPECT_EQ(astropy[3].get<double>(), 0);
    EXPECT_GT(astropy[4].get<double>(), 12);
}

} // namespace
} // namespace halvorn
