#pragma once

#include "display/StretchedImage.h"
#include "pictures/PreviewImage.h"

#include <cstdint>
#include <span>

namespace halvorn {

// The last step of a colour combination: sky-free linear colour planes (bottom-up, 0 at pixels without data,
// marked 0 in the valid-pixel mask) rendered into a display-ready 16-bit picture with an automatic curve and
// chroma shaping, and such a picture binned down for the screen.
namespace ColourStretch {

// The curve is fitted to about 250,000 luma samples put back on the pedestal (with the picture's largest always
// among them), its sky carried to 0.14 and its black point 2.8 times `blackScale` noise units below. Faint pixels
// keep 15 % of their colour, mid-tones get up to 25 % more; rows come out top-down.
StretchedImage Render(std::span<const float> red, std::span<const float> green, std::span<const float> blue,
                      std::span<const std::uint8_t> mask, int width, int height, double pedestal, double blackScale);

// The picture binned by whole blocks so that it is at most `largestWidth` wide; one not wider is not binned. Other
// than three channels is an argument error.
PreviewImage ToPreview(const StretchedImage& picture, int largestWidth);

} // namespace ColourStretch
} // namespace halvorn
