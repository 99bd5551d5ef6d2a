#pragma once

#include "sky/UtcTime.h"

#include <optional>
#include <string_view>

namespace halvorn {

// A small almanac of low-precision formulas: enough to say whether the Sun is down, where a target and the Moon
// stand and how much of the Moon is lit, plus reading angles from header texts. Angles are degrees (right ascension
// too, 0 to 360), longitudes east-positive, times universal time. Positions are of the equinox of date and
// geocentric (no lunar parallax); the Sun is good to about 0.01 degree, the Moon to about 0.3 degree.
class Sky {
public:
    Sky() = delete;

    struct Equatorial {
        double RaDeg = 0;  // right ascension, [0, 360)
        double DecDeg = 0; // declination
    };

    struct SunPlace {
        double RaDeg = 0;
        double DecDeg = 0;
        double EclipticLongitudeDeg = 0; // [0, 360)
    };

    struct MoonPlace {
        double RaDeg = 0;
        double DecDeg = 0;
        double Illuminated = 0; // lit fraction of the disc: 0 at new Moon, 1 at full Moon
    };

    // Days (with fraction) from 2000-01-01 12:00 UTC.
    static double DaysSinceJ2000(UtcTime time);

    // Local mean sidereal time in degrees, [0, 360).
    static double LocalSiderealDegrees(UtcTime time, double longitudeDeg);

    // Geometric altitude in degrees (no refraction) of a direction seen from a place.
    static double Altitude(UtcTime time, double raDeg, double decDeg, double latitudeDeg, double longitudeDeg);

    static SunPlace SunPosition(UtcTime time);
    static MoonPlace MoonPosition(UtcTime time);

    // Angular distance in degrees between two directions.
    static double Separation(double ra1Deg, double dec1Deg, double ra2Deg, double dec2Deg);

    // Equatorial direction of an ecliptic one, with the obliquity of J2000.
    static Equatorial FromEcliptic(double longitudeDeg, double latitudeDeg);

    // An angle as header texts write it: one number (degrees, whatever `hours` says), or two or three parts
    // ("12 30 00", "12:30:00", "12h30m00s", "-00 30 00", "'45:30:00'") taken as degrees or, with `hours`, hours of
    // right ascension, with the sign of a leading minus. None when the text holds no such angle.
    static std::optional<double> ParseAngle(std::string_view text, bool hours);
};

} // namespace halvorn
