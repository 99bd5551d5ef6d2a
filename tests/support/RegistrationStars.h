#pragma once

#include "measure/Star.h"
#include "registration/SimilarityTransform.h"

#include <cstdint>
#include <span>
#include <vector>

namespace halvorn::testing {

// Star lists for registration: a reference field, and frames of it seen through a known transform with stars lost,
// false stars added and the signal scaled, as detection on another frame of the night would give them.

// A similarity turning by `degrees` about the origin, scaling by `scale`, then shifting by (br, bi).
SimilarityTransform Turn(double degrees, double scale, double br, double bi);

// Randomly placed stars (at least 6 px apart), fluxes spread evenly in log, in generation order.
std::vector<Star> RandomReferenceStars(int count, int width, int height, std::uint64_t seed);

struct FrameStarSettings {
    SimilarityTransform ReferenceToFrame = SimilarityTransform::Identity();
    double LostShare = 0;      // share of the reference stars missing from the frame
    double FalseShare = 0;     // false stars added, as a share of the reference count, inside the frame's box
    double FluxScale = 1;      // frame flux over reference flux
    double FluxJitter = 0;     // relative random change of each flux (standard deviation)
    double PositionJitter = 0; // random change of each position, pixels (standard deviation)
    std::uint64_t Seed = 7;
};

// The reference stars as a frame sees them: mapped through ReferenceToFrame, thinned, jittered, with false stars.
std::vector<Star> FrameStarsOf(std::span<const Star> reference, const FrameStarSettings& settings);

} // namespace halvorn::testing
