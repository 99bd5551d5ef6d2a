/*
 * Compares and prints the blend settings; both functions list the fields by hand, so a field added
 * to the struct must be added to each.
 */
#include "colour/HaBlendOptions.h"

#include "common/NumberCulture.h"
#include "common/SameValue.h"

#include <fmt/format.h>

namespace halvorn {

bool HaBlendOptions::operator==(const HaBlendOptions& other) const {
    // Goes through SameValue because the built-in == would make a record holding NaN unequal to
    // itself.
    return SameValue(RedAmount, other.RedAmount) && SameValue(LuminanceAmount, other.LuminanceAmount) &&
           SameValue(Threshold, other.Threshold) && SameValue(ContinuumScale, other.ContinuumScale) &&
           SameValue(BalmerBlue, other.BalmerBlue) && SameValue(Smoothing, other.Smoothing) &&
           SameValue(OiiiAmount, other.OiiiAmount);
}

std::string HaBlendOptions::ToString(const NumberCulture& culture) const {
    // Doubled braces are fmt's escape for literal ones; the arguments must stay in the order of
    // the names.
    return fmt::format("HaBlendOptions {{ RedAmount = {}, LuminanceAmount = {}, Threshold = {}, ContinuumScale = {}, "
                       "BalmerBlue = {}, Smoothing = {}, OiiiAmount = {} }}",
                       culture.RoundTrip(RedAmount), culture.RoundTrip(LuminanceAmount), culture.RoundTrip(Threshold),
                       culture.RoundTrip(ContinuumScale), culture.RoundTrip(BalmerBlue), culture.RoundTrip(Smoothing),
                       culture.RoundTrip(OiiiAmount));
}

} // namespace halvorn
