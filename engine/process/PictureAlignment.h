#pragma once

#include "measure/Star.h"
#include "registration/SimilarityTransform.h"

#include <span>
#include <string>
#include <vector>

namespace halvorn {

struct NumberCulture;

namespace PictureAlign {

// The sky level and noise of a plane from about 200,000 of its pixels (no-data pixels passed over); both 0 for
// fewer than 16 samples.
struct SkyLevel {
    double Sky = 0;
    double Noise = 0;
};
SkyLevel SkyAndNoise(std::span<const float> plane);

// How a picture came to lie on another's pixels.
struct Alignment {
    enum class Outcome {
        Unmatched, // too few stars match: nothing to show
        InPlace,   // already on the same pixels: the caller's planes serve as they are
        Moved,     // Planes hold the picture drawn onto the reference grid
    };
    Outcome Result = Outcome::Unmatched;
    std::vector<std::vector<float>> Planes; // only when Moved
    int Inliers = 0;
    SimilarityTransform Transform = SimilarityTransform::Identity(); // the picture's pixels onto the reference's
    std::string Message; // the sentence the user reads
};

// Lines planes (one or three, width x height) up on the picture whose stars are referenceStars, by their own stars
// (at least 12 must match). Each plane is drawn by Lanczos-3 with ringing held to 3 noise units; where the picture
// does not reach, the plane's sky fills in, or 0 for a sky-subtracted plane, which also gets no negative pixels.
Alignment Align(std::span<const std::vector<float>> planes, std::span<const Star> planeStars,
                std::span<const Star> referenceStars, int width, int height, const NumberCulture& culture);

} // namespace PictureAlign
} // namespace halvorn
