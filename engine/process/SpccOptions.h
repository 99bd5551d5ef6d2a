#pragma once

#include "pictures/FitsHeader.h"

#include <string>

namespace halvorn {

// Which reference the colour calibration fits its gains to.
enum class ColorCalibrationMode { Spcc = 0, Pcc = 1, StellarLocus = 2 };

// The camera's quantum-efficiency model.
enum class SpccSensorProfile {
    SonyImx571Bsi = 0,
    SonyImx294Bsi = 1,
    SonyImx585Starvis2 = 2,
    SonyImx183Bsi = 3,
    KodakKaf8300Ccd = 4,
    IdealPhotonCounter = 5,
};

// The filter set's transmission model.
enum class SpccFilterProfile { BroadbandLrgb = 0, AstrodonTruBalance = 1, BaaderOptolongLrgb = 2, SonyBayerOsc = 3 };

// The colour that is to come out neutral.
enum class SpccWhiteReference { G2vSun = 0, AverageSpiralGalaxy = 1, D65Daylight = 2, A0vVega = 3 };

// The member names, as the text forms and hvtool's JSON write them; a value outside the enumeration is its number.
std::string MemberName(ColorCalibrationMode mode);
std::string MemberName(SpccSensorProfile sensor);
std::string MemberName(SpccFilterProfile filters);
std::string MemberName(SpccWhiteReference reference);

// The user's choices for one colour calibration.
struct SpccOptions {
    ColorCalibrationMode Mode = ColorCalibrationMode::Spcc;
    SpccSensorProfile Sensor = SpccSensorProfile::SonyImx571Bsi;
    SpccFilterProfile Filters = SpccFilterProfile::BroadbandLrgb;
    SpccWhiteReference WhiteReference = SpccWhiteReference::G2vSun;
    // Whether the red and blue sky levels are brought to the green one when the gains are applied.
    bool NeutralizeBackground = true;

    // The sensor and filters guessed from a picture's header (none: a colour picture through a Bayer matrix of
    // the most common sensor); the rest at their defaults. isColour is the caller's knowledge; a Bayer or colour
    // type card says the same.
    static SpccOptions AutoDetect(const FitsHeader* header, bool isColour);

    bool operator==(const SpccOptions&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
