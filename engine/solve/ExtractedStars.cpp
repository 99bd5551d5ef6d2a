/*
 * Formats an extraction result as one line, giving each ranking's length instead of its stars.
 */
#include "solve/ExtractedStars.h"

#include <fmt/format.h>

namespace halvorn {

std::string ExtractedStars::ToString() const {
    return fmt::format("ExtractedStars(ByFlux=[{} stars] ByPeak=[{} stars] Background={} Noise={})", ByFlux.size(),
                       ByPeak.size(), Background, Noise);
}

} // namespace halvorn
