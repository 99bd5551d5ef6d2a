#pragma once

#include "measure/Star.h"

#include <span>
#include <vector>

namespace halvorn {

// Lining one finished picture up on another by their stars. The star search of float planes lives here; it also
// serves the width measurement of the built-in deconvolution.
namespace PictureAlign {

// The stars of one or three planes of width x height, found on their luminance with the frame measurement's
// detector (256-pixel tiles, 5 noise units, blobs of 5 to 5,000 pixels), saturated ones marked from the largest
// value.
std::vector<Star> FindStars(std::span<const std::span<const float>> planes, int width, int height);

// The same on a detection plane already made.
std::vector<Star> FindStarsOnPlane(std::span<const float> plane, int width, int height);

} // namespace PictureAlign
} // namespace halvorn
