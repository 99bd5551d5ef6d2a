/*
 * Turns a stack read from a FITS file into a picture: Render picks the planes, resamples them if a
 * transform is given, finds a sky level and a gain for each, and hands views of them to
 * StackPreview.
 */
#include "viewmodels/stack/StoredStackPreview.h"

#include "display/StackPreview.h"
#include "stacking/StackAlign.h"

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
        // NaN cannot be ordered, so leaving it in would break nth_element below.
        if (!std::isnan(plane[i])) {
            samples.push_back(plane[i]);
        }
    }
    if (samples.empty()) {
        return 0;
    }
    // With 4 samples this is index 2, the upper of the two middle ones; no average is taken.
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

std::span<const FloatBuffer> StoredStackPreview::PlanesOf(const FitsImage& stack) {
    if (stack.Planes.size() == 3) {
        return stack.Planes;
    }
    return {&stack.Data, 1};
}

PreviewImage StoredStackPreview::Render(const FitsImage& stack, int side, const std::optional<SimilarityTransform>& align) {
    const std::span<const FloatBuffer> source = PlanesOf(stack);
    std::vector<FloatBuffer> resampled;
    if (align) {
        resampled = StackAlign::Resample(source, stack.Width, stack.Height, *align);
    }
    // These are views only: the samples stay in the stack or in resampled, which must both outlive
    // the drawing.
    std::vector<std::span<const float>> planes;
    for (const FloatBuffer& plane : align ? std::span<const FloatBuffer>(resampled) : source) {
        planes.emplace_back(plane.data(), plane.size());
    }
    std::vector<double> gains;
    std::vector<double> skies;
    const char* gainCards[] = {"XKGAINR", "XKGAING", "XKGAINB"};
    for (std::size_t i = 0; i < planes.size(); ++i) {
        const auto gain = planes.size() == 3 ? stack.GetDouble({gainCards[i]}) : std::nullopt;
        // A zero, negative or infinite gain would spoil the plane's scale, so it counts as 1.
        gains.push_back(gain && std::isfinite(*gain) && *gain > 0 ? *gain : 1.0);
        // The sky of the planes as read: resampling leaves NaN at the edges and softens nothing else.
        skies.push_back(MedianOf({source[i].data(), source[i].size()}));
    }
    return StackPreview::Render(planes, stack.Width, stack.Height, gains, skies, std::max(side, 1), PreviewLevel);
}

} // namespace halvorn::app
