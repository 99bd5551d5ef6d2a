#pragma once

#include "measure/Star.h"

#include <cstdint>
#include <vector>

namespace halvorn::testing {

// A field of round Gaussian stars on a flat sky, the same stars in every plane made from one seed, so that planes
// of one field differ only by their sky, gain, noise and each star's colour.
struct ColourField {
    int Width = 400;
    int Height = 300;
    int StarCount = 60;
    unsigned Seed = 7;
    double FwhmPx = 3;
    // Where the field's stars land: (x, y) of the layout drawn at (Scale x + ShiftX, Scale y + ShiftY).
    double ShiftX = 0;
    double ShiftY = 0;
    double Scale = 1;
    // The span the stars are spread over, pixels; 0 for the picture's own size (a crop keeps its field's span).
    int SpreadWidth = 0;
    int SpreadHeight = 0;

    // One plane: sky + gain x starlight x colour, plus Gaussian noise of `noise` (seeded by noiseSeed).
    std::vector<float> Plane(double sky, double gain, double noise, double colour, unsigned noiseSeed) const;
    // The field's stars as a detector would list them (positions, fluxes, sizes), brightest first.
    std::vector<Star> Stars() const;
};

} // namespace halvorn::testing
