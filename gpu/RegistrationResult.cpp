/*
 * Formats a registration result as one line of text; absent matches print as null, present ones
 * only as a count such as "12 pairs".
 */
#include "RegistrationResult.h"

#include <fmt/format.h>

namespace tarnwick {

std::string RegistrationResult::ToString() const {
    return fmt::format("RegistrationResult {{ Transform = {}, Inliers = {}, RmsPx = {}, FluxRatio = {}, Matches = {} "
                       "}}",
                       Transform.ToString(), Inliers, RmsPx, FluxRatio,
                       Matches ? fmt::format("{} pairs", Matches->size()) : std::string("null"));
}

} // namespace tarnwick
