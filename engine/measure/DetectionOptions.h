#pragma once

#include <limits>
#include <string>

namespace halvorn {

// How StarDetector::Detect marks star pixels and which regions it keeps. The defaults are the frame analysis
// settings (also those of the star overlay, picture alignment and a finished stack); only the saturation level is
// usually given, from StarDetector::SaturationLevel.
struct DetectionOptions {
    // Sample value, in the plane's data units, above which a star's peak counts as saturated; infinity: none.
    double SaturationLevel = std::numeric_limits<double>::infinity();
    // A pixel is marked when it is above its tile's median + ThresholdSigma x the tile's noise.
    double ThresholdSigma = 5;
    // Regions of MinPixels ... MaxPixels marked pixels (after the opening) become stars.
    int MinPixels = 5;
    int MaxPixels = 5000;

    bool operator==(const DetectionOptions&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
