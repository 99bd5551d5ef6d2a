#pragma once

#include <optional>
#include <string>

namespace halvorn {

struct NumberCulture;

// One star of the sky catalogue's answer to a cone query, with the colour that the colour calibration matches.
struct GaiaCatalogStar {
    double RaDeg = 0;  // right ascension, degrees (ICRS)
    double DecDeg = 0; // declination, degrees (ICRS)
    double GMag = 0;   // G magnitude
    double BpRp = 0;   // BP-RP colour, magnitudes
    std::optional<double> TeffK;  // effective temperature, kelvin
    std::optional<double> EbpRp;  // reddening E(BP-RP), magnitudes

    bool operator==(const GaiaCatalogStar&) const = default;
    // The record's text form; an absent value is written as nothing.
    std::string ToString(const NumberCulture& culture) const;
};

} // namespace halvorn
