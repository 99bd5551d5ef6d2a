/*
 * Compares and prints the combined optics of many frames.
 */
#include "measure/FieldOptics.h"

#include "common/SameValue.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace halvorn {

// The floating-point members go through SameValue because a plain == would make a result holding
// NaN differ from its own copy. The map is compared by its own operator. The members are listed by
// hand, so a new one must be added here and in ToString.
bool FieldOptics::operator==(const FieldOptics& other) const {
    return Map == other.Map && SameValue(E1, other.E1) && SameValue(E2, other.E2) && SameValue(Tilt, other.Tilt) &&
           SameValue(TiltAngle, other.TiltAngle) && SameValue(Edges, other.Edges) &&
           SameValue(CornerStretch, other.CornerStretch) && SameValue(CentreEllipticity, other.CentreEllipticity) &&
           Frames == other.Frames && TiltConfirmed == other.TiltConfirmed &&
           CurvatureConfirmed == other.CurvatureConfirmed && CornersConfirmed == other.CornersConfirmed;
}

std::string FieldOptics::ToString() const {
    return fmt::format("FieldOptics(Frames={} Tilt={} TiltAngle={} Edges={} CornerStretch={} CentreEllipticity={} "
                       "TiltConfirmed={} CurvatureConfirmed={} CornersConfirmed={} E1={} E2={} Map={})",
                       Frames, Tilt, TiltAngle, Edges, CornerStretch, CentreEllipticity, TiltConfirmed,
                       CurvatureConfirmed, CornersConfirmed, E1, E2, Map.ToString());
}

} // namespace halvorn
