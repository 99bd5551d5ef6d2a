#pragma once

#include "registration/SimilarityTransform.h"
#include "sky/PixelPoint.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace halvorn {

// What registering a frame onto the reference gives: the transform from the frame's pixels to the reference's and
// how well the matched stars agree with it.
struct RegistrationResult {
    // A frame star and the reference star it was matched to, both (column, row) in pixels.
    using Match = std::pair<PixelPoint, PixelPoint>;

    SimilarityTransform Transform; // frame pixels onto reference pixels
    int Inliers = 0;               // matched star pairs
    double RmsPx = 0;              // RMS distance of the mapped frame stars from their reference stars, pixels
    double FluxRatio = 1;          // median reference flux over frame flux of the matched pairs
    // The matched pairs in the order they were matched; shared, and compared as the same list or not.
    std::shared_ptr<const std::vector<Match>> Matches{};

    bool operator==(const RegistrationResult& other) const;
    // "RegistrationResult { Transform = ..., Inliers = 12, RmsPx = 0.1, FluxRatio = 1, Matches = 12 pairs }"
    std::string ToString() const;
};

} // namespace halvorn
