/*
 * Draws the preview and the detail crop of a build-up step as 8-bit pictures. Both paths unpack
 * the half samples into linear float planes, fill in missing gains and skies, and hand the planes
 * with a curve to the colour renderer. They differ in the curve: the preview's is fitted afresh to
 * each step, while the crop's comes with the step.
 */
#include "stacking/buildup/BuildUpStretch.h"

#include "display/ColourRender.h"
#include "display/StretchLevel.h"
#include "stacking/buildup/HalfFloat.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace halvorn {

namespace {

// A build-up sample holds a quarter of the linear value.
constexpr float SampleToLinear = 4.0f;
// The preview's curve is fitted to every third preview pixel.
constexpr int PreviewCurveStep = 3;

struct StepPlanes {
    std::vector<std::vector<float>> Planes;
    std::vector<double> Gains;
    std::vector<double> Skies;

    // The spans point into Planes, so this object must outlive them.
    std::vector<std::span<const float>> Spans() const { return {Planes.begin(), Planes.end()}; }
};

// Missing samples count as an empty array, which Unpack refuses unless the picture has no pixels;
// a channel count below 1 is refused there too. Negative sides count as 0, so they cannot turn
// into huge sizes.
StepPlanes PlanesOf(const BuildUpStep& step, const std::shared_ptr<const std::vector<std::uint16_t>>& samples,
                    int width, int height) {
    const std::size_t pixels =
        static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
    const std::span<const std::uint16_t> stored =
        samples ? std::span<const std::uint16_t>(*samples) : std::span<const std::uint16_t>();
    const std::size_t channels = static_cast<std::size_t>(std::max(step.Channels, 0));
    return StepPlanes{.Planes = BuildUpStretch::Unpack(stored, pixels, step.Channels),
                      .Gains = step.Gains ? *step.Gains : BuildUpStretch::Ones(channels),
                      .Skies = step.Skies ? *step.Skies : std::vector<double>(channels, 0.0)};
}

} // namespace

// A level outside the table gives an empty name instead of an error.
std::string_view BuildUpStretch::Name(int level) {
    const auto levels = StretchLevel::All();
    return level >= 0 && level < static_cast<int>(levels.size()) ? levels[static_cast<std::size_t>(level)].Name
                                                                 : std::string_view();
}

std::vector<std::uint8_t> BuildUpStretch::RenderPreview(const BuildUpStep& step, int level) {
    const StepPlanes preview = PlanesOf(step, step.Preview, step.Width, step.Height);
    const auto planes = preview.Spans();
    // The fit follows the samples of this step, so the same level can give a different curve as
    // the stack grows.
    const Stretch::Curve curve =
        ColourRender::Curve(planes, step.Width, step.Height, PreviewCurveStep, preview.Gains, preview.Skies, level);
    return ColourRender::ToBgra(planes, step.Width, step.Height, curve, preview.Gains, preview.Skies);
}

std::vector<std::uint8_t> BuildUpStretch::RenderCrop(const BuildUpStep& step, int level) {
    if (!step.CropCurves || step.CropCurves->empty()) {
        throw std::invalid_argument("The build-up step carries no crop curves to draw its crop with.");
    }
    const auto& curves = *step.CropCurves;
    // An out-of-range level takes the nearest curve: with five curves, -1 uses the first and 9 the
    // last. The check above ensures there is at least one.
    const Stretch::Curve& curve =
        curves[static_cast<std::size_t>(std::clamp(level, 0, static_cast<int>(curves.size()) - 1))];
    const StepPlanes crop = PlanesOf(step, step.Crop, step.CropWidth, step.CropHeight);
    return ColourRender::ToBgra(crop.Spans(), step.CropWidth, step.CropHeight, curve, crop.Gains, crop.Skies);
}

std::vector<std::vector<float>> BuildUpStretch::Unpack(std::span<const std::uint16_t> samples, std::size_t pixelCount,
                                                       int channels) {
    // With 12 samples and 3 channels, 12 / 3 = 4 samples are there for each plane, so 5 pixels are
    // refused. Division keeps the test free of overflow.
    if (channels < 1 || samples.size() / static_cast<std::size_t>(channels) < pixelCount) {
        throw std::invalid_argument(
            fmt::format("{} half samples cannot hold {} channels of {} pixels.", samples.size(), channels, pixelCount));
    }
    std::vector<std::vector<float>> planes(static_cast<std::size_t>(channels), std::vector<float>(pixelCount));
    for (std::size_t c = 0; c < planes.size(); ++c) {
        const std::uint16_t* from = samples.data() + c * pixelCount;
        // Undoes the packing: a stored 0.05625 comes back as 0.225.
        std::transform(from, from + pixelCount, planes[c].begin(),
                       [](std::uint16_t half) { return HalfFloat::ToFloat(half) * SampleToLinear; });
    }
    return planes;
}

std::vector<double> BuildUpStretch::Ones(std::size_t n) {
    return std::vector<double>(n, 1.0);
}

} // namespace halvorn
