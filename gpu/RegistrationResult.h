#pragma once

#include "SimilarityTransform.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick {

// A frame's registration onto the reference: the transform (frame pixels to reference pixels), the matched pairs
// (frame position, reference position) within 1.5 px, their RMS distance and median flux ratio.
struct RegistrationResult {
    using Match = std::pair<SimilarityTransform::Point, SimilarityTransform::Point>;

    SimilarityTransform Transform;
    int Inliers = 0;
    double RmsPx = 0;
    double FluxRatio = 1;
    // Shared, and compared as the same list, so that copies of a result stay cheap.
    std::shared_ptr<const std::vector<Match>> Matches;

    bool operator==(const RegistrationResult&) const = default;
    std::string ToString() const;
};

} // namespace tarnwick
