#pragma once

#include "registration/SimilarityTransform.h"

#include <array>
#include <cstddef>
#include <limits>
#include <span>

namespace halvorn {

// Lanczos-3 resampling of a plane through a transform, one output row at a time. The kernel is never evaluated per
// pixel: each fraction of a pixel, to 1/1024, has a precomputed row of six weights that sums to 1.
class Resampler {
public:
    static constexpr int TableSteps = 1024;
    static constexpr int KernelEntries = 6 * TableSteps + 1;
    using WeightRow = std::array<float, 6>;

    // The guard value that switches the undershoot guard off.
    static constexpr float NoUndershootGuard = std::numeric_limits<float>::infinity();

    Resampler() = delete;

    // L(i / 1024 - 3) for i = 0 ... 6144, built once.
    static std::span<const float, KernelEntries> Kernel();
    // Row r serves the fraction r / 1024: weight j belongs to the source pixel at offset j - 2.
    static std::span<const WeightRow, TableSteps + 1> Weights();

    // The map from an output pixel to the pixel of a source plane whose samples stand (dx, dy) from the common grid
    // (the colour planes of a super-pixel debayer), for a transform from the source frame onto the output.
    static SimilarityTransform SourceOf(const SimilarityTransform& transform, double dx, double dy);

    // A plane to resample: its samples (width x height, row-major), the map from an output pixel to its position in
    // the plane (SourceOf), and the undershoot guard (NoUndershootGuard: none).
    struct Source {
        std::span<const float> Samples{};
        int Width = 0;
        int Height = 0;
        SimilarityTransform Map{};
        float Undershoot = NoUndershootGuard;
    };

    // Draws output pixels (x0 ... x0 + count - 1, y) into destination[destinationIndex ...]. A pixel whose 6 x 6
    // support leaves the source, or holds a NaN, is NaN. Where the result dips more than the undershoot guard below
    // all four nearest source pixels it is replaced by their bilinear interpolation (the kernel's dark ring beside a
    // star).
    static void Row(const Source& source, int y, int x0, int count, std::span<float> destination,
                    std::size_t destinationIndex);

    // Row for output rows firstRow ... firstRow + rows - 1, in parallel; output row r of the range goes to
    // destination[(r - firstRow) * count ...].
    static void ResampleRows(const Source& source, int firstRow, int rows, int x0, int count,
                             std::span<float> destination);
};

} // namespace halvorn
