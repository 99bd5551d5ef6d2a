/*
 * Compares stars field by field and formats them as text.
 */
#include "measure/Star.h"

#include <fmt/format.h>

#include <cmath>

namespace halvorn {

namespace {

// NaN never equals itself under ==, so a pair of NaNs needs its own test; a NaN against a number
// stays unequal.
bool SameValue(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

// A field added to Star must be added here by hand, or stars that differ only in it will compare
// equal.
bool Star::operator==(const Star& other) const {
    return SameValue(X, other.X) && SameValue(Y, other.Y) && SameValue(Flux, other.Flux) &&
           SameValue(SigmaMajor, other.SigmaMajor) && SameValue(SigmaMinor, other.SigmaMinor) &&
           SameValue(Ellip, other.Ellip) && SameValue(Fwhm, other.Fwhm) && SameValue(Background, other.Background) &&
           Saturated == other.Saturated && SameValue(WEllip, other.WEllip) && SameValue(WAngle, other.WAngle) &&
           SameValue(WFwhm, other.WFwhm) && SameValue(ApFlux, other.ApFlux);
}

std::string Star::ToString() const {
    return fmt::format("Star(X={} Y={} Flux={} SigmaMajor={} SigmaMinor={} Ellip={} Fwhm={} Background={} "
                       "Saturated={} WEllip={} WAngle={} WFwhm={} ApFlux={})",
                       X, Y, Flux, SigmaMajor, SigmaMinor, Ellip, Fwhm, Background, Saturated, WEllip, WAngle, WFwhm,
                       ApFlux);
}

} // namespace halvorn
