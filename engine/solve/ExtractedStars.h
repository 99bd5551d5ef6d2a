#pragma once

#include "solve/SolveStar.h"

#include <string>
#include <vector>

namespace halvorn {

// The isolated stars that the solver's own extraction finds in a picture, in two rankings, with the sky level and
// noise it measured. Positions are pixels of the picture given to the extraction.
struct ExtractedStars {
    std::vector<SolveStar> ByFlux; // saturated stars first, then by flux, brightest first
    std::vector<SolveStar> ByPeak; // by peak value, brightest first; Flux holds that ranking key
    float Background = 0;          // median tile background, per full-resolution pixel
    float Noise = 0;               // median tile noise, per full-resolution pixel

    bool operator==(const ExtractedStars&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
