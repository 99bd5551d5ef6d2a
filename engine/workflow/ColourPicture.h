#pragma once

#include "colour/ColourPalette.h"
#include "display/StretchedImage.h"
#include "measure/Star.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {

// A finished colour picture: the stretched picture shown and saved as JPEG, the linear planes written to FITS, what
// it was made of and the stars of the stack it was lined up on. Only Snr is filled in later (by the statistics).
struct ColourPicture {
    StretchedImage Image{};
    std::vector<std::vector<float>> Linear{}; // red, green, blue; bottom-up, at the picture's size
    ColourPalette Palette = ColourPalette::Rgb;
    std::string Target{};
    std::string Caption{};
    int Frames = 0; // of every role's stack together
    std::vector<Star> Stars{};
    bool AllFrames = false;
    double BlackScale = 1;
    std::optional<std::array<double, 3>> Snr{};

    bool operator==(const ColourPicture&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
