#pragma once

#include "support/FitsFixture.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace halvorn::testing {

// A generated 32-bit float FITS picture of planes (1 or 3) of width x height with a gradient and a star.
inline void WritePicture(const std::filesystem::path& path, int planes, int width, int height, double level) {
    std::vector<double> samples;
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                samples.push_back(x == width / 2 && y == height / 2 ? 0.9 : level + 0.001 * (x + y) + 0.01 * p);
            }
        }
    }
    std::vector<std::int64_t> axes{width, height};
    if (planes > 1) {
        axes.push_back(planes);
    }
    WriteBytes(path, FitsFile(-32, axes, samples));
}

} // namespace halvorn::testing
