#pragma once

#include "pictures/FitsImage.h"
#include "pictures/FloatBuffer.h"
#include "stacking/FrameStacker.h"

#include <memory>
#include <string>
#include <vector>

namespace halvorn {

// A frame calibrated and debayered: its planes, the luminance stars are found on, and the picture given to the star
// detector (the mono frame itself, or the luminance with the frame's header).
struct FrameStacker::Loaded {
    std::shared_ptr<const std::vector<FloatBuffer>> Planes{}; // one or three (red, green, blue)
    std::shared_ptr<const FloatBuffer> Luminance{};           // the plane itself for mono
    int Width = 0;                                            // of the planes, pixels
    int Height = 0;
    std::shared_ptr<const FitsImage> Detect{};

    // Arrays and the picture compare as the same objects.
    bool operator==(const Loaded&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
