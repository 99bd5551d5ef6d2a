#pragma once

#include "stacking/buildup/BuildUpStep.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace halvorn {

// Draws build-up steps at one of the three stretch levels (StretchLevel: 0 "Normal", 1 "Strong", 2 "Extreme";
// other levels are clamped). The preview's curve is fitted to each step afresh so that every step fills the display;
// the crop uses the reference frame's curve of the step, so that successive crops compare like with like and the
// falling noise shows. Display pixels are 4 bytes each, blue, green, red, 255, rows from the top.
class BuildUpStretch {
public:
    BuildUpStretch() = delete;

    // The level's name as the build-up view shows it; empty outside 0..2.
    static std::string_view Name(int level);

    // The step's preview, Width x Height pixels.
    static std::vector<std::uint8_t> RenderPreview(const BuildUpStep& step, int level);

    // The step's detail crop, CropWidth x CropHeight pixels. A step without crop curves is refused
    // (std::invalid_argument).
    static std::vector<std::uint8_t> RenderCrop(const BuildUpStep& step, int level);

    // The linear planes of half samples (each read back times 4), channel after channel; fewer than
    // pixelCount x channels samples is a caller error (std::invalid_argument).
    static std::vector<std::vector<float>> Unpack(std::span<const std::uint16_t> samples, std::size_t pixelCount,
                                                  int channels);

    // n gains of 1.
    static std::vector<double> Ones(std::size_t n);
};

} // namespace halvorn
