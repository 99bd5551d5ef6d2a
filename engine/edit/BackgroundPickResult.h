#pragma once

#include <memory>
#include <string>

namespace halvorn {

class EditLayer;

// What a background pick measured and made: the neutralised picture layer, the side of the square measured, the
// patch's robust medians per channel (data units), the shifts taken off red and blue, and whether the patch is no
// brighter than sky (also true without a usable sky level). Equality compares the layer by reference.
struct BackgroundPickResult {
    std::shared_ptr<EditLayer> Layer{};
    int PatchSize = 0; // pixels, 2 half + 1
    double Red = 0;
    double Green = 0;
    double Blue = 0;
    double ShiftRed = 0;  // Red - Green, subtracted from red
    double ShiftBlue = 0; // Blue - Green, subtracted from blue
    bool LooksLikeSky = true;

    // NaN equals NaN.
    bool operator==(const BackgroundPickResult& other) const;
    // "BackgroundPickResult { Layer = EditLayer, PatchSize = 13, Red = ..., LooksLikeSky = True }".
    std::string ToString() const;
};

} // namespace halvorn
