/*
 * Turns a one-shot-colour mosaic into red, green and blue planes, either at half size by
 * collapsing each 2x2 cell or at full size by interpolation. Both super-pixel calls go through
 * SplitCells, which rents the planes and shares the rows out to TBB tasks; these call
 * SuperPixelRows, which hands one row of cells at a time to SplitCellRow. Bilinear instead gives
 * each mosaic row and its mirrored neighbours to a BilinearRow. Tasks write separate row ranges of
 * the shared planes, so no locking is needed.
 */
#include "pictures/Debayer.h"

#include "common/FloatLanes.h"
#include "pictures/BilinearRow.h"
#include "pictures/FrameBuffers.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <fmt/format.h>

#include <array>
#include <cassert>
#include <cstdint>
#include <stdexcept>

namespace halvorn {

namespace {

constexpr std::size_t LuminanceBlock = 8192;

// Reflects an index into 0 ... n - 1 without repeating the edge: -1 reads 1 and n reads n - 2, which keeps the
// colour of the true neighbour in a 2x2 mosaic.
int Mirror(int i, int n) {
    if (i < 0) {
        return -i;
    }
    if (i < n) {
        return i;
    }
    return 2 * n - i - 2;
}

// Red, green and blue planes of the given size from the pool.
std::vector<FloatBuffer> RentColourPlanes(int width, int height) {
    // Both factors are widened before the product, which could overflow an int for a large frame.
    const auto count = static_cast<std::int64_t>(width) * static_cast<std::int64_t>(height);
    std::vector<FloatBuffer> planes;
    planes.reserve(3);
    for (int i = 0; i < 3; ++i) {
        planes.push_back(FrameBuffers::Rent(count));
    }
    return planes;
}

// Eight cells give eight floats per output plane, one Floats8, and use sixteen samples from each
// of the two mosaic rows.
constexpr std::size_t CellLanes = 8;

// Which of a cell's four samples (top left, top right, bottom left, bottom right) lies at an offset from its top left.
std::size_t CornerOf(std::size_t offset, std::size_t rowLength) {
    // The offsets are 0, 1, rowLength and rowLength + 1. With a row length of 100, offset 101
    // gives 2 + 1 = 3, the bottom right. The numbering has to match the order of the corners array
    // in SplitCellRow.
    return (offset >= rowLength ? 2 : 0) + offset % rowLength;
}

// One row of cells split into red, green and blue (and their luminance, when `luminance` is not null), eight cells at
// a time: each output value is computed as Cell and Luminance compute it. Compiled for AVX2 and for any x86-64, the
// copy chosen when the program loads.
[[gnu::target_clones("avx2", "default")]] void SplitCellRow(const float* top, std::size_t rowLength,
                                                            const Debayer::Cell& cell, std::size_t count, float* red,
                                                            float* green, float* blue, float* luminance) {
    // The colour positions are the same in each cell of the row, so they are resolved once and the
    // loop merely picks from four vectors.
    const std::size_t redAt = CornerOf(cell.Red, rowLength), blueAt = CornerOf(cell.Blue, rowLength);
    const std::size_t firstGreenAt = CornerOf(cell.FirstGreen, rowLength);
    const std::size_t secondGreenAt = CornerOf(cell.SecondGreen, rowLength);
    const float* bottom = top + rowLength;
    std::size_t i = 0;
    // The bound keeps the loads inside the row: the last sample read is 2 * i + 15, which stays
    // below 2 * count.
    for (; i + CellLanes <= count; i += CellLanes) {
        const Floats8 topLow = *FloatsAt(top + 2 * i), topHigh = *FloatsAt(top + 2 * i + CellLanes);
        const Floats8 bottomLow = *FloatsAt(bottom + 2 * i), bottomHigh = *FloatsAt(bottom + 2 * i + CellLanes);
        // Indices 0 to 7 name the low vector and 8 to 15 the high one. Even indices collect the
        // left samples of eight cells and odd ones the right samples, so lane k of each corner
        // belongs to cell i + k.
        const std::array<Floats8, 4> corners{__builtin_shufflevector(topLow, topHigh, 0, 2, 4, 6, 8, 10, 12, 14),
                                             __builtin_shufflevector(topLow, topHigh, 1, 3, 5, 7, 9, 11, 13, 15),
                                             __builtin_shufflevector(bottomLow, bottomHigh, 0, 2, 4, 6, 8, 10, 12, 14),
                                             __builtin_shufflevector(bottomLow, bottomHigh, 1, 3, 5, 7, 9, 11, 13, 15)};
        const Floats8 r = corners[redAt], b = corners[blueAt];
        const Floats8 g = (corners[firstGreenAt] + corners[secondGreenAt]) * 0.5f;
        *FloatsAt(red + i) = r;
        *FloatsAt(green + i) = g;
        *FloatsAt(blue + i) = b;
        if (luminance != nullptr) {
            *FloatsAt(luminance + i) = (r + 2 * g + b) * 0.25f;
        }
    }
    // Finishes what does not fill a vector: of 20 cells the loop above takes 16 and this one 4.
    // The arithmetic has to stay the same as above, or the last columns would differ from the
    // rest.
    for (; i < count; ++i) {
        const float* topLeft = top + 2 * i;
        red[i] = cell.RedOf(topLeft);
        green[i] = cell.GreenOf(topLeft);
        blue[i] = cell.BlueOf(topLeft);
        if (luminance != nullptr) {
            luminance[i] = (red[i] + 2 * green[i] + blue[i]) * 0.25f;
        }
    }
}

// The super-pixel planes, and their luminance into `luminance` when it is not null (already sized).
std::vector<FloatBuffer> SplitCells(std::span<const float> mosaic, int width, int height, const BayerLayout& layout,
                                    FloatBuffer* luminance) {
    // An odd last column or row has no complete cell and is dropped: 101 x 75 pixels give 50 x 37.
    const int outWidth = width / 2;
    const int outHeight = height / 2;
    const std::size_t rowLength = static_cast<std::size_t>(width);
    assert(mosaic.size() >= rowLength * static_cast<std::size_t>(height));
    std::vector<FloatBuffer> planes = RentColourPlanes(outWidth, outHeight);

    tbb::parallel_for(tbb::blocked_range<int>(0, outHeight), [&](const tbb::blocked_range<int>& rows) {
        // One output row comes from two mosaic rows, so the two starts differ. For a width of 100
        // and a block beginning at row 10, output starts at 10 * 50 = 500 and the mosaic at 2 * 10
        // * 100 = 2000.
        const std::size_t first = static_cast<std::size_t>(rows.begin()) * static_cast<std::size_t>(outWidth);
        Debayer::SuperPixelRows(mosaic.subspan(2 * static_cast<std::size_t>(rows.begin()) * rowLength), width,
                                rows.size(), layout,
                                {.Red = planes[0].data() + first,
                                 .Green = planes[1].data() + first,
                                 .Blue = planes[2].data() + first,
                                 .Luminance = luminance != nullptr ? luminance->data() + first : nullptr});
    });
    return planes;
}

} // namespace

// Gives the distance of each colour from the top left sample of a cell, so the same four numbers
// serve all cells of that row length. With red at (0, 0), blue at (1, 1) and a row length of 100
// they are red 0, blue 101 and greens 1 and 100.
Debayer::Cell Debayer::Cell::Of(const BayerLayout& layout, std::size_t rowLength) {
    const auto offset = [rowLength](int row, int column) {
        return static_cast<std::size_t>(row) * rowLength + static_cast<std::size_t>(column);
    };
    Cell cell{.Red = offset(layout.RedRow, layout.RedCol),
              .Blue = offset(layout.BlueRow, layout.BlueCol),
              .FirstGreen = offset(0, 0),
              .SecondGreen = offset(1, 1)};
    // Room for four, because a layout with red and blue on one photosite leaves three positions
    // over. The greens are taken from here when exactly two were found; otherwise the diagonal
    // pair set above stands.
    std::array<std::size_t, 4> greens{};
    std::size_t found = 0;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const bool red = row == layout.RedRow && column == layout.RedCol;
            const bool blue = row == layout.BlueRow && column == layout.BlueCol;
            if (!red && !blue) {
                greens[found++] = offset(row, column);
            }
        }
    }
    if (found == 2) {
        cell.FirstGreen = greens[0];
        cell.SecondGreen = greens[1];
    }
    return cell;
}

// The rows must begin on the first row of a cell, and each colour pointer needs room for cellRows
// * (width / 2) samples; the luminance pointer may be null.
void Debayer::SuperPixelRows(std::span<const float> rows, int width, std::size_t cellRows, const BayerLayout& layout,
                             const RowsOut& out) {
    const std::size_t rowLength = static_cast<std::size_t>(width);
    const std::size_t outWidth = rowLength / 2;
    assert(rows.size() >= 2 * cellRows * rowLength);
    const Cell cell = Cell::Of(layout, rowLength);
    for (std::size_t a = 0; a < cellRows; ++a) {
        const std::size_t outRow = a * outWidth;
        // The input moves on by two full rows, including an odd last column that is not read,
        // while the outputs are packed at width / 2 per row.
        SplitCellRow(rows.data() + 2 * a * rowLength, rowLength, cell, outWidth, out.Red + outRow, out.Green + outRow,
                     out.Blue + outRow, out.Luminance != nullptr ? out.Luminance + outRow : nullptr);
    }
}

std::vector<FloatBuffer> Debayer::SuperPixel(std::span<const float> mosaic, int width, int height,
                                             const BayerLayout& layout) {
    return SplitCells(mosaic, width, height, layout, nullptr);
}

std::vector<FloatBuffer> Debayer::SuperPixelAndLuminance(std::span<const float> mosaic, int width, int height,
                                                         const BayerLayout& layout, FloatBuffer& luminance) {
    // Rented before the split because the tasks write through pointers into it; its size has to
    // equal that of the colour planes, width / 2 times height / 2.
    luminance = FrameBuffers::Rent(static_cast<std::int64_t>(width / 2) * (height / 2));
    return SplitCells(mosaic, width, height, layout, &luminance);
}

std::vector<FloatBuffer> Debayer::Bilinear(std::span<const float> mosaic, int width, int height,
                                           const BayerLayout& layout) {
    // Even sizes are what let the mirror keep the colours: for 77 rows the output has 76, and row
    // 75 takes row 74 as its lower neighbour in place of row 76, both even. The mosaic is still
    // stepped by its full width.
    const int outWidth = width / 2 * 2;
    const int outHeight = height / 2 * 2;
    const std::size_t rowLength = static_cast<std::size_t>(width);
    assert(mosaic.size() >= rowLength * static_cast<std::size_t>(height));
    std::vector<FloatBuffer> planes = RentColourPlanes(outWidth, outHeight);
    BilinearRow::Planes out{.Red = planes[0].data(), .Green = planes[1].data(), .Blue = planes[2].data()};
    tbb::parallel_for(tbb::blocked_range<int>(0, outHeight), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y) {
            const float* row = mosaic.data() + static_cast<std::size_t>(y) * rowLength;
            const float* up = mosaic.data() + static_cast<std::size_t>(Mirror(y - 1, outHeight)) * rowLength;
            const float* down = mosaic.data() + static_cast<std::size_t>(Mirror(y + 1, outHeight)) * rowLength;
            const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(outWidth);
            // The row number counts from the top of the mosaic, not of the block, since its parity
            // decides which colours the row holds; a block may therefore begin on an odd row.
            BilinearRow(layout, y).Draw(up, row, down, outWidth,
                                        {.Red = out.Red + start, .Green = out.Green + start, .Blue = out.Blue + start});
        }
    });
    return planes;
}

// One entry per plane, in the order red, green, blue, or a single one without a layout. At full
// size the colours are interpolated at the same pixel positions, so none is shifted against the
// others.
std::vector<Debayer::Offset> Debayer::PlaneOffsets(const std::optional<BayerLayout>& layout, bool fullSize) {
    if (!layout) {
        return {Offset{}};
    }
    if (fullSize) {
        return {Offset{}, Offset{}, Offset{}};
    }
    // A photosite sits half a mosaic pixel, a quarter of a super-pixel, from its cell's centre.
    const auto quarter = [](int index) { return (index - 0.5) * 0.5; };
    // Index 0 gives -0.25 and index 1 gives 0.25, so red at (0, 0) has Dx and Dy of -0.25. Two
    // greens on a diagonal average out to the centre of the cell.
    return {Offset{.Dx = quarter(layout->RedCol), .Dy = quarter(layout->RedRow)}, Offset{},
            Offset{.Dx = quarter(layout->BlueCol), .Dy = quarter(layout->BlueRow)}};
}

FloatBuffer Debayer::Luminance(std::span<const FloatBuffer> planes) {
    // Red sets the length. Longer green or blue planes are accepted and their surplus is ignored,
    // while shorter ones would be read past their end.
    if (planes.size() < 3 || planes[1].size() < planes[0].size() || planes[2].size() < planes[0].size()) {
        throw std::invalid_argument("The luminance needs three colour planes of one length.");
    }
    const std::size_t count = planes[0].size();
    // Every sample is written below, so a pooled buffer's old contents never show.
    FloatBuffer luminance = FrameBuffers::Rent(static_cast<std::int64_t>(count));
    const float* red = planes[0].data();
    const float* green = planes[1].data();
    const float* blue = planes[2].data();
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, LuminanceBlock),
                      [&](const tbb::blocked_range<std::size_t>& block) {
                          for (std::size_t i = block.begin(); i != block.end(); ++i) {
                              // Green counts twice, as a cell has two green photosites: 0.2, 0.4
                              // and 0.8 give 1.8 * 0.25 = 0.45. SplitCellRow uses the same
                              // formula, so the two have to change together.
                              luminance[i] = (red[i] + 2 * green[i] + blue[i]) * 0.25f;
                          }
                      });
    return luminance;
}

} // namespace halvorn
