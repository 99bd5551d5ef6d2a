/*
 * Equality and text form of a registration's outcome; the list of matches enters equality by
 * pointer, so equal pairs held in two separate lists compare unequal.
 */
#include "registration/RegistrationResult.h"

#include "common/SameValue.h"

#include <fmt/format.h>

namespace halvorn {

bool RegistrationResult::operator==(const RegistrationResult& other) const {
    return Transform == other.Transform && Inliers == other.Inliers && SameValue(RmsPx, other.RmsPx) &&
           SameValue(FluxRatio, other.FluxRatio) && Matches == other.Matches;
}

std::string RegistrationResult::ToString() const {
    // A null list prints as none, an empty one as 0 pairs.
    const std::string matches = Matches ? fmt::format("{} pairs", Matches->size()) : std::string("none");
    return fmt::format(
        "RegistrationResult {{ Transform = {}, Inliers = {}, RmsPx = {}, FluxRatio = {}, Matches = {} }}",
        Transform.ToString(), Inliers, RmsPx, FluxRatio, matches);
}

} // namespace halvorn
