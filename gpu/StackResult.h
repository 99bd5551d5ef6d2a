#pragma once

#include "BayerLayout.h"
#include "ComputeCounters.h"
#include "StackFrameInfo.h"

#include "pictures/FloatBuffer.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// A finished GPU stack: the integrated planes (one for mono; red, green, blue for colour) and Data, the mono plane
// itself or the colour luminance (R + 2G + B) / 4, row-major Width x Height; per-pixel coverage; one outcome per
// input path in input order; the reference's sky and noise; notes, and the seconds and host-device copies of each
// stage. Arrays are shared so that the engine takes them over without a copy.
struct StackResult {
    std::shared_ptr<const halvorn::FloatBuffer> Data{};
    std::shared_ptr<const std::vector<halvorn::FloatBuffer>> Planes{};
    std::optional<BayerLayout> Layout{};
    std::vector<double> ChannelGains{1.0};
    std::vector<double> PlaneSky{0.0};
    int Width = 0;
    int Height = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> Coverage{};
    std::vector<StackFrameInfo> Frames{};
    double ReferenceNoise = 0;
    double ReferenceSky = 0;
    std::vector<std::string> Notes{};
    std::map<std::string, double> Timings{};
    std::map<std::string, TransferCounts> Transfers{}; // host-device copies per timing key

    int UsedFrames() const {
        return static_cast<int>(std::count_if(Frames.begin(), Frames.end(), [](const auto& f) { return f.Used; }));
    }
};

} // namespace tarnwick
