#pragma once

// Round Gaussian stars added to float planes, for benchmarks that make their pictures in memory.
#include <cmath>
#include <cstddef>
#include <random>
#include <span>
#include <vector>

namespace halvorn::bench {

// Adds `count` stars (sigma 2 pixels, drawn out to 8 pixels) at the same places in every plane, at least 20 pixels
// from the edges, with peaks spread evenly between minPeak and maxPeak. The same arguments give the same stars.
inline void AddGaussianStars(std::span<std::vector<float>> planes, int width, int height, int count, double minPeak,
                             double maxPeak) {
    std::mt19937 placement(7);
    std::uniform_real_distribution<double> across(20, width - 20);
    std::uniform_real_distribution<double> up(20, height - 20);
    std::uniform_real_distribution<double> peak(minPeak, maxPeak);
    for (int star = 0; star < count; ++star) {
        const double cx = across(placement);
        const double cy = up(placement);
        const double peakValue = peak(placement);
        for (int y = static_cast<int>(cy) - 8; y <= static_cast<int>(cy) + 8; ++y) {
            for (int x = static_cast<int>(cx) - 8; x <= static_cast<int>(cx) + 8; ++x) {
                const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                const auto value = static_cast<float>(peakValue * std::exp(-r2 / 8));
                for (auto& plane : planes) {
                    plane[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)] += value;
                }
            }
        }
    }
}

} // namespace halvorn::bench
