/*
 * Formats the four options as one line of text; a SaturationLevel left at its default prints as
 * inf.
 */
#include "measure/DetectionOptions.h"

#include <fmt/format.h>

namespace halvorn {

std::string DetectionOptions::ToString() const {
    return fmt::format("DetectionOptions(SaturationLevel={} ThresholdSigma={} MinPixels={} MaxPixels={})",
                       SaturationLevel, ThresholdSigma, MinPixels, MaxPixels);
}

} // namespace halvorn
