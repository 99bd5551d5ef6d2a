#pragma once

#include "DeviceBuffer.h"

#include <vector>

namespace tarnwick {

// The sky of a plane tile by tile: the median and robust noise of each tile on the host and on the device (for star
// detection), with the plane's sky level and noise. Invalid tiles (a NaN or infinite sample) have median NaN.
struct GpuTileBackground {
    std::vector<float> HostMedians{};
    std::vector<float> HostNoise{};
    DeviceBuffer DeviceMedians;
    DeviceBuffer DeviceNoise;
    int Rows = 0;
    int Cols = 0;
    int TileSize = 0;
    float SkyLevel = 0;
    float Noise = 1;
};

} // namespace tarnwick
