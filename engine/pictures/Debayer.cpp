#include "pictures/Debayer.h"

#include "pictures/FrameBuffers.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <array>
#include <cassert>
#include <cstdint>

namespace halvorn {

Debayer::Cell Debayer::Cell::Of(const BayerLayout& layout, std::size_t rowLength) {
    const auto offset = [rowLength](int row, int column) {
        return static_cast<std::size_t>(row) * rowLength + static_cast<std::size_t>(column);
    };
    Cell cell{.Red = offset(layout.RedRow, layout.RedCol),
              .Blue = offset(layout.BlueRow, layout.BlueCol),
              .FirstGreen = offset(0, 0),
              .SecondGreen = offset(1, 1)};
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

std::vector<FloatBuffer> Debayer::SuperPixel(std::span<const float> mosaic, int width, int height,
                                             const BayerLayout& layout) {
    const int outWidth = width / 2;
    const int outHeight = height / 2;
    const std::size_t rowLength = static_cast<std::size_t>(width);
    assert(mosaic.size() >= rowLength * static_cast<std::size_t>(height));
    const std::size_t outCount = static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight);
    std::vector<FloatBuffer> planes;
    planes.reserve(3);
    for (int i = 0; i < 3; ++i) {
        planes.push_back(FrameBuffers::Rent(static_cast<std::int64_t>(outCount)));
    }

    const Cell cell = Cell::Of(layout, rowLength);
    float* red = planes[0].data();
    float* green = planes[1].data();
    float* blue = planes[2].data();
    tbb::parallel_for(tbb::blocked_range<int>(0, outHeight), [&](const tbb::blocked_range<int>& rows) {
        for (int a = rows.begin(); a != rows.end(); ++a) {
            const float* cellRow = mosaic.data() + 2 * static_cast<std::size_t>(a) * rowLength;
            const std::size_t outRow = static_cast<std::size_t>(a) * static_cast<std::size_t>(outWidth);
            for (int i = 0; i < outWidth; ++i) {
                const float* topLeft = cellRow + 2 * static_cast<std::size_t>(i);
                red[outRow + i] = cell.RedOf(topLeft);
                green[outRow + i] = cell.GreenOf(topLeft);
                blue[outRow + i] = cell.BlueOf(topLeft);
            }
        }
    });
    return planes;
}

} // namespace halvorn
