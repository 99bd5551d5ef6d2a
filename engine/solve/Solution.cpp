/*
 * Compares solutions field by field and formats them as text for people to read.
 */
#include "solve/Solution.h"

#include "common/SameValue.h"

#include <fmt/format.h>

namespace halvorn {

bool Solution::operator==(const Solution& other) const {
    // The floating-point fields go through SameValue because RmsPx can be NaN, which == never
    // finds equal to itself. A field added to the struct must be added here by hand.
    return Wcs == other.Wcs && SameValue(RaDeg, other.RaDeg) && SameValue(DecDeg, other.DecDeg) &&
           SameValue(PixelScaleArcsec, other.PixelScaleArcsec) && SameValue(RotationDeg, other.RotationDeg) &&
           Parity == other.Parity && SameValue(FovWidthDeg, other.FovWidthDeg) &&
           SameValue(FovHeightDeg, other.FovHeightDeg) && Matched == other.Matched && SameValue(RmsPx, other.RmsPx) &&
           SameValue(FalseAlarmProbability, other.FalseAlarmProbability) && PatternsTried == other.PatternsTried;
}

std::string Solution::ToString() const {
    // Placeholders are filled by position, so names and arguments must keep the same order.
    return fmt::format("Solution(Wcs={} RaDeg={} DecDeg={} PixelScaleArcsec={} RotationDeg={} Parity={} "
                       "FovWidthDeg={} FovHeightDeg={} Matched={} RmsPx={} FalseAlarmProbability={} PatternsTried={})",
                       Wcs.ToString(), RaDeg, DecDeg, PixelScaleArcsec, RotationDeg, Parity, FovWidthDeg, FovHeightDeg,
                       Matched, RmsPx, FalseAlarmProbability, PatternsTried);
}

} // namespace halvorn
