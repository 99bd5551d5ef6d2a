#include "viewmodels/stack/StoredStackPreview.h"

#include "display/StackPreview.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace halvorn::app {
namespace {

constexpr int PreviewLevel = 0;
constexpr std::size_t MedianStride = 997;

} // namespace

double StoredStackPreview::MedianOf(std::span<const float> plane) {
    std::vector<float> samples;
    for (std::size_t i = 0; i < plane.size(); i += MedianStride) {
        if (!std::isnan(plane[i])) {
            samples.push_back(plane[i]);
        }
    }
    if (samples.empty()) {
        return 0;
    }
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

PreviewImage StoredStackPreview::Render(const FitsImage& stack, int side) {
    std::vector<std::span<const float>> planes;
    if (stack.Planes.size() == 3) {
        for (const FloatBuffer& plane : stack.Planes) {
            planes.emplace_back(plane.data(), plane.size());
        }
    } else {
        planes.emplace_back(stack.Data.data(), stack.Data.size());
    }
    std::vector<double> gains;
    std::vector<double> skies;
    const char* gainCards[] = {"XKGAINR", "XKGAING", "XKGAINB"};
    for (std::size_t i = 0; i < planes.size(); ++i) {
        const auto gain = planes.size() == 3 ? stack.GetDouble({gainCards[i]}) : std::nullopt;
        gains.push_back(gain && std::isfinite(*gain) && *gain > 0 ? *gain : 1.0);
        skies.push_back(MedianOf(planes[i]));
    }
    return StackPreview::Render(planes, stack.Width, stack.Height, gains, skies, std::max(side, 1), PreviewLevel);
}

} // namespace halvorn::app
