/*
 * Writes an advice as one line of text, the two measures through FormatRoundTrip and the flag as
 * True or False; doubled braces print as single ones.
 */
#include "process/GradientAdvice.h"

#include "common/InvariantNumber.h"

#include <fmt/format.h>

namespace halvorn {

std::string GradientAdvice::ToString() const {
    return fmt::format("GradientAdvice {{ ShouldSkip = {}, CleanSkyFraction = {}, StructureContrastSigma = {}, "
                       "EmptyQuadrants = {}, Reason = {} }}",
                       ShouldSkip ? "True" : "False", FormatRoundTrip(CleanSkyFraction),
                       FormatRoundTrip(StructureContrastSigma), EmptyQuadrants, Reason);
}

} // namespace halvorn
