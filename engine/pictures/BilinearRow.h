#pragma once

#include "pictures/BayerLayout.h"

namespace halvorn {

// One row of a bilinear debayer: every photosite keeps its own colour and takes the other two from the mean of its
// nearest neighbours of that colour. The row knows which colour each column parity carries, so the inner loop has
// no per-pixel decisions and runs eight pixels at a time.
class BilinearRow {
public:
    struct Planes {
        float* Red = nullptr;
        float* Green = nullptr;
        float* Blue = nullptr;
    };

    BilinearRow(const BayerLayout& layout, int y);

    // Draws the row's `width` pixels (even, at least 2) from the mosaic rows above, at and below it; the columns
    // beyond either edge are mirrored as a 2x2 cell requires.
    void Draw(const float* up, const float* row, const float* down, int width, Planes out) const;

private:
    // What a photosite is and so where its three colours come from.
    enum class Site {
        Red,        // red itself, green across, blue from the corners
        Blue,       // blue itself, green across, red from the corners
        GreenByRed, // green itself, red beside it, blue above and below
        GreenByBlue // green itself, red above and below, blue beside it
    };

    void DrawOne(const float* up, const float* row, const float* down, int x, int left, int right, Planes out) const;

    Site m_sites[2]{}; // by column parity
};

} // namespace halvorn
