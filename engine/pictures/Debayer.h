#pragma once

#include "pictures/BayerLayout.h"
#include "pictures/FloatBuffer.h"

#include <optional>
#include <span>
#include <vector>

namespace halvorn {

// Turns a one-shot-colour mosaic into colour planes.
class Debayer {
public:
    // Where a 2x2 cell's photosites lie from its top-left pixel, in a mosaic of a given row length, and the
    // super-pixel they make: red and blue as they are, green the mean of the two greens (in single precision).
    struct Cell {
        std::size_t Red = 0;
        std::size_t Blue = 0;
        std::size_t FirstGreen = 0;
        std::size_t SecondGreen = 0;

        // The two greens are the positions that are neither red nor blue, in cell order; (0, 0) and (1, 1) when
        // the layout does not leave exactly two.
        static Cell Of(const BayerLayout& layout, std::size_t rowLength);

        float RedOf(const float* topLeft) const { return topLeft[Red]; }
        float GreenOf(const float* topLeft) const { return (topLeft[FirstGreen] + topLeft[SecondGreen]) * 0.5f; }
        float BlueOf(const float* topLeft) const { return topLeft[Blue]; }

        bool operator==(const Cell&) const = default;
    };

    // Where one output plane's samples stand from the frame's common grid, in output pixels.
    struct Offset {
        double Dx = 0;
        double Dy = 0;

        bool operator==(const Offset&) const = default;
    };

    Debayer() = delete;

    // Half-size super-pixels: every whole 2x2 cell of the mosaic (width x height values, row-major) gives one pixel
    // of each of the three planes [red, green, blue], (width / 2) x (height / 2). An odd last row or column is
    // dropped. The planes are rented from FrameBuffers (a caller done with them may give them back). Runs in
    // parallel over output rows.
    static std::vector<FloatBuffer> SuperPixel(std::span<const float> mosaic, int width, int height,
                                               const BayerLayout& layout);
    // SuperPixel, with the planes' Luminance (rented from FrameBuffers too) made in the same pass into `luminance`.
    static std::vector<FloatBuffer> SuperPixelAndLuminance(std::span<const float> mosaic, int width, int height,
                                                           const BayerLayout& layout, FloatBuffer& luminance);

    // Where SuperPixelRows writes: the first output row of each plane, and of the luminance (or null for none).
    struct RowsOut {
        float* Red = nullptr;
        float* Green = nullptr;
        float* Blue = nullptr;
        float* Luminance = nullptr;
    };
    // SuperPixel (with the luminance when asked) of `cellRows` rows of cells of a mosaic `width` long, from the
    // mosaic rows in `rows` (two for each row of cells), into rows of width / 2 from those in `out`.
    static void SuperPixelRows(std::span<const float> rows, int width, std::size_t cellRows, const BayerLayout& layout,
                               const RowsOut& out);

    // Full-size planes [red, green, blue] by bilinear interpolation, (width and height rounded down to even); the
    // mosaic keeps its own row length. Neighbours beyond the covered area are mirrored without repeating the edge,
    // so a missing neighbour is replaced by the nearest one of the same colour. Runs in parallel over output rows.
    static std::vector<FloatBuffer> Bilinear(std::span<const float> mosaic, int width, int height,
                                             const BayerLayout& layout);

    // The offsets of the planes a debayer makes: one (0, 0) for a mono frame (no layout); three (0, 0) for
    // full-size planes; for super-pixels, red and blue a quarter of an output pixel from the cell's centre, where
    // the mean of the greens stands.
    static std::vector<Offset> PlaneOffsets(const std::optional<BayerLayout>& layout, bool fullSize);

    // (red + 2 green + blue) / 4 of three planes of equal length, in parallel over blocks. Fewer than three planes
    // or planes shorter than the first are an argument error.
    static FloatBuffer Luminance(std::span<const FloatBuffer> planes);
};

} // namespace halvorn
