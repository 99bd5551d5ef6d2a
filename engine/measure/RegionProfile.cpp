/*
 * Compares region profiles and formats them as text, which gives the picture's size only.
 */
#include "measure/RegionProfile.h"

#include "common/SameValue.h"

#include <fmt/format.h>

namespace halvorn {

// The medians need SameValue: a profile without stars holds NaN there and would otherwise differ
// from its own copy.
bool RegionProfile::operator==(const RegionProfile& other) const {
    return Picture == other.Picture && SameValue(MedianEllip, other.MedianEllip) &&
           SameValue(MedianFwhm, other.MedianFwhm) && Count == other.Count;
}

std::string RegionProfile::ToString() const {
    return fmt::format("RegionProfile(Count={} MedianEllip={} MedianFwhm={} Picture={}x{})", Count, MedianEllip,
                       MedianFwhm, Picture.Width, Picture.Height);
}

} // namespace halvorn
