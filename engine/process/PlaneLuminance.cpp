/*
 * Computes one brightness value per pixel in parallel over rows, where each task writes just its
 * own rows of the result, so no locking is needed.
 */
#include "process/PlaneLuminance.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstddef>

namespace halvorn {

std::vector<float> PlaneLuminance(std::span<const std::span<const float>> planes, int width, int height) {
    const std::size_t rowLength = static_cast<std::size_t>(width);
    std::vector<float> luminance(rowLength * static_cast<std::size_t>(height));
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y) {
            const std::size_t start = static_cast<std::size_t>(y) * rowLength;
            for (std::size_t i = start; i < start + rowLength; ++i) {
                // A plane count other than three reads plane 0 alone; each plane read must hold
                // width * height values.
                luminance[i] = planes.size() == 3
                                   ? 0.2126F * planes[0][i] + 0.7152F * planes[1][i] + 0.0722F * planes[2][i]
                                   : planes[0][i];
            }
        }
    });
    return luminance;
}

} // namespace halvorn
