#pragma once

#include "pictures/FitsImage.h"
#include "pictures/FloatBuffer.h"
#include "stacking/FrameStacker.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::processor {

// A frame calibrated and debayered: its planes (normalised in place later), the luminance stars are found on, and
// the picture whose header the star detector reads (the frame's own picture; stars are found on Luminance).
struct Loaded {
    std::shared_ptr<std::vector<FloatBuffer>> Planes{}; // one (the frame's samples) or three (red, green, blue)
    std::shared_ptr<const FloatBuffer> Luminance{};     // the plane itself for mono
    int Width = 0;                                      // of the planes, pixels
    int Height = 0;
    std::shared_ptr<const FitsImage> Detect{};
    std::int64_t Replaced = 0; // pixels the defect search replaced

    // Gives the planes (and a colour frame's luminance) back to the frame buffer pool; the record is empty after.
    void Release();

    // Arrays and the picture compare as the same objects.
    bool operator==(const Loaded&) const = default;
    std::string ToString() const;
};

} // namespace halvorn::processor
