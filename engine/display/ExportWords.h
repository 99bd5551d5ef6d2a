#pragma once

#include "display/CurveLanes.h"

#include <array>
#include <cstdint>
#include <span>

namespace halvorn {

class ColourBalance;

// The 16-bit words of a stack export, from its planes' samples as stored: each NaN or 0 (no data) taken as its plane's
// fill (the sky) and balanced (ColourBalance), then a mono plane's grey words, or colour pixels kept in star colour
// and lifted in saturation as ColourRender::LiftedColour has them, written red, green, blue. A word is a display level
// clamped to 0..1, times 65535, rounded half to even. Worked out eight pixels at a time in vector lanes from the
// curve itself, so a word may differ by one from the word of the same level worked out value by value (when that
// level lies within a hair of half way between two words), never by more; the samples are left as they are.
class ExportWords {
public:
    ExportWords() = delete;

    // The word of each value (as long as `out`) of a mono plane.
    static void Grey(const CurveLanes& curve, const ColourBalance& balance, std::span<const float> values, float fill,
                     std::span<std::uint16_t> out);

    // Three words a pixel for the pixels of the three spans (each a third as long as `out`), fills red, green, blue.
    static void Colour(const CurveLanes& curve, const ColourBalance& balance, std::span<const float> red,
                       std::span<const float> green, std::span<const float> blue, const std::array<float, 3>& fills,
                       std::span<std::uint16_t> out);
};

} // namespace halvorn
