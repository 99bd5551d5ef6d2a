#pragma once

#include "pictures/PreviewImage.h"

#include <span>
#include <vector>

namespace halvorn {

// The on-screen preview of a linear stack: its planes (one, or red, green, blue; stored bottom row first) binned
// so that the width fits a side, fitted with the stack display curve and rendered with its star colours.
class StackPreview {
public:
    // Which samples hold no data and count as their plane's sky when binned.
    enum class Gaps {
        NaN,       // a stack in memory: NaN where no frame covered the pixel
        NaNOrZero, // a saved stack, whose empty pixels may also have been written as 0
    };

    // Binned planes in display order (row 0 at the top).
    struct Binned {
        std::vector<std::vector<float>> Planes; // Width x Height samples each
        int Width = 0;                          // pixels
        int Height = 0;                         // pixels
        int Bin = 1;                            // stack pixels per binned pixel along each side
    };

    StackPreview() = delete;

    // The bin factor: max(1, ceil(width / side)), saturated to the largest int. A side below 1 is a caller error
    // (std::invalid_argument).
    static int BinFor(int width, int side);

    // The mean of each bin x bin block of every plane, in display order; the rightmost width mod bin columns and the
    // bottom height mod bin rows of the picture (the first stored rows) are left out. skies holds one level per plane.
    // Runs in parallel over binned rows; the result does not depend on the thread count. With every > 1 only every
    // every-th binned pixel along each side is made (binned rows and columns 0, every, 2 every, ...: a curve fitted
    // to those alone needs no others), each the same value as in the whole result; Width and Height count those.
    static Binned Bin(std::span<const std::span<const float>> planes, int width, int height,
                      std::span<const double> skies, int side, Gaps gaps = Gaps::NaN, int every = 1);

    // The binned preview, rendered with a curve fitted to every third binned pixel at the stretch level (0..2). A
    // sample no frame covered, NaN or 0 (as a saved stack holds it), counts as its plane's sky.
    static PreviewImage Render(std::span<const std::span<const float>> planes, int width, int height,
                               std::span<const double> gains, std::span<const double> skies, int side, int level);
};

} // namespace halvorn
