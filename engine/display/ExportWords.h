#pragma once

#include "display/CurveLanes.h"

#include <cstdint>
#include <span>

namespace halvorn {

// The 16-bit words of a stack export, from samples already balanced (ColourBalance): a mono plane's grey words, and
// colour pixels kept in star colour and lifted in saturation as ColourRender::LiftedColour has them, written red,
// green, blue. A word is a display level clamped to 0..1, times 65535, rounded half to even. Worked out four pixels
// at a time in vector lanes from the curve itself, so a word may differ by one from the word of the same level
// worked out value by value (when that level lies within a hair of half way between two words), never by more.
class ExportWords {
public:
    ExportWords() = delete;

    // The word of each value (as long as `out`).
    static void Grey(const CurveLanes& curve, std::span<const float> values, std::span<std::uint16_t> out);

    // Three words a pixel for the pixels of the three spans (each a third as long as `out`).
    static void Colour(const CurveLanes& curve, std::span<const float> red, std::span<const float> green,
                       std::span<const float> blue, std::span<std::uint16_t> out);
};

} // namespace halvorn
