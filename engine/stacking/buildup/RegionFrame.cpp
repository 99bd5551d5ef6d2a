/*
 * Compares region frames member by member and prints them for reading; both treat Sky as a handle,
 * not a list of values.
 */
#include "stacking/buildup/RegionFrame.h"

#include "common/InvariantNumber.h"
#include "common/SameValue.h"

#include <fmt/format.h>

namespace halvorn {

bool RegionFrame::operator==(const RegionFrame& other) const {
    // Sky compares the pointers, so two frames with equal sky values in separately allocated
    // vectors are unequal.
    return Path == other.Path && Transform == other.Transform && Sky == other.Sky && SameValue(Scale, other.Scale) &&
           SameValue(Weight, other.Weight) && SameValue(Noise, other.Noise);
}

std::string RegionFrame::ToString() const {
    return fmt::format("RegionFrame {{ Path = {}, Transform = {}, Sky = Double[], Scale = {}, Weight = {}, Noise = {} "
                       "}}",
                       Path, Transform.ToString(), FormatRoundTrip(Scale), FormatRoundTrip(Weight),
                       FormatRoundTrip(Noise));
}

} // namespace halvorn
