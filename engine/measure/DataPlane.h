#pragma once

#include <cstddef>
#include <span>

namespace halvorn {

class FitsImage;

// A read-only view of a picture's data plane that the star measurements index by column and row. Made through Of,
// which checks that the plane holds Width x Height samples, so every index inside 0 ... Width - 1 by
// 0 ... Height - 1 lies inside the samples. A picture without samples (header only) gives an empty 0 x 0 plane.
struct DataPlane {
    std::span<const float> Samples{}; // row-major, rows in stored order
    int Width = 0;                    // columns
    int Height = 0;                   // rows

    // Throws std::invalid_argument when the picture's Data does not hold Width x Height samples.
    static DataPlane Of(const FitsImage& image);

    float At(int column, int row) const {
        return Samples[static_cast<std::size_t>(row) * static_cast<std::size_t>(Width) +
                       static_cast<std::size_t>(column)];
    }
};

} // namespace halvorn
