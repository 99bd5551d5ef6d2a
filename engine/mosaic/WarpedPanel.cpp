/*
 * Samples each plane of a warped panel at a fixed stride, sorts the finite positive values that
 * carry enough weight, and keeps two of their quantiles as the channel's sky level and spread,
 * which later calls find already measured.
 */
#include "mosaic/WarpedPanel.h"

#include "common/NanOrder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace halvorn {

namespace {

constexpr std::size_t SkySamples = 20000;
constexpr float WellWeighted = 0.05f;
constexpr std::size_t MinSamples = 15;
constexpr double SkyQuantile = 0.2;
constexpr double SpreadQuantile = 0.85;
constexpr float SpreadFloor = 1e-5f;

} // namespace

void WarpedPanel::EnsureSkyStats() {
    if (SkyLevels.size() == Planes.size() && SkySpreads.size() == Planes.size()) {
        return;
    }
    SkyLevels.assign(Planes.size(), 0.0f);
    SkySpreads.assign(Planes.size(), 0.0f);
    // Integer division keeps the step at 1 up to 39999 weights; 1,000,000 weights give a step of
    // 50, so at most 20000 samples are sorted per plane.
    const std::size_t step = std::max<std::size_t>(1, Weight.size() / SkySamples);
    for (std::size_t c = 0; c < Planes.size(); ++c) {
        const std::vector<float>& plane = Planes[c];
        std::vector<float> samples;
        for (std::size_t i = 0; i < Weight.size() && i < plane.size(); i += step) {
            if (Weight[i] > WellWeighted && std::isfinite(plane[i]) && plane[i] > 0) {
                samples.push_back(plane[i]);
            }
        }
        if (samples.size() <= MinSamples) {
            continue;
        }
        std::sort(samples.begin(), samples.end(), NanOrder{});
        const auto count = static_cast<double>(samples.size());
        // With 100 samples the sky is element 20 and the spread is element 85 minus it.
        const float sky = samples[static_cast<std::size_t>(SkyQuantile * count)];
        SkyLevels[c] = sky;
        SkySpreads[c] = std::max(SpreadFloor, samples[static_cast<std::size_t>(SpreadQuantile * count)] - sky);
    }
}

} // namespace halvorn
