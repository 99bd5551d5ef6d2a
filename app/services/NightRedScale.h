#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace halvorn::app {

// The shade of red night vision draws a luma as: 209.1 · L^0.8 for the BT.709 luma L (0 to 1) of the stored 8-bit
// values, rounded half to even, so white is a dim red (209) and dark greys stay legible. Kept free of Qt: it is
// the pixel loop of every picture shown at night.
class NightRedScale {
public:
    NightRedScale();

    // The red of a luma sum 0.2126·R + 0.7152·G + 0.0722·B (0 to 255).
    static int Red(double lumaSum);

    // Writes the night form of every whole BGRA pixel of `in` into `out` (same length, zero-filled): red by the
    // pixel's luma, alpha kept, blue and green 0. Pixels are spread over a parallel loop.
    void MapBgra(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) const;

private:
    // The red of each step of the luma sum when the whole step maps to one value, else a mark that the pixel is
    // worked out exactly.
    std::vector<std::uint8_t> m_redOfStep;
};

} // namespace halvorn::app
