/*
 * Builds complete build-up steps from a few numbers, so that tests need no real stacking run.
 * Noise, shift, rotation and exposure are all computed from the count of added frames, so steps
 * made with rising counts form a consistent series.
 */
#include "support/BuildUpSteps.h"

#include "stacking/buildup/HalfFloat.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::testing {
namespace {

// Converts the value to half precision once and repeats it, giving a flat picture of count
// samples.
std::shared_ptr<const std::vector<std::uint16_t>> Samples(std::size_t count, float value) {
    return std::make_shared<const std::vector<std::uint16_t>>(count, HalfFloat::FromFloat(value));
}

} // namespace

// Needs added to be at least 1, as the noise divides by its square root. With added = 4 the noise
// is 20, the ideal noise 19.5, the shift (2, -1) and the exposure 120 s.
BuildUpStep BuildUpSteps::Step(int added, int total, bool final, int stars, int cropX, int cropY) {
    // Built on the first call and shared by every later step.
    static const auto curves = std::make_shared<const std::vector<Stretch::Curve>>(
        3, Stretch::Curve{.Maximum = 1, .Black = 0, .Midtone = 0.5, .White = 1});
    return BuildUpStep{.Added = added,
                       .Total = total,
                       .FramePath = "/night/light_" + std::to_string(added) + ".fits",
                       .Noise = 40.0 / std::sqrt(added),
                       .SingleNoise = 40,
                       .IdealNoise = 39.0 / std::sqrt(added),
                       .Final = final,
                       .Width = PreviewWidth,
                       .Height = PreviewHeight,
                       .Preview = Samples(std::size_t{PreviewWidth} * PreviewHeight, 0.1F),
                       .CropWidth = CropSide,
                       .CropHeight = CropSide,
                       .Crop = Samples(std::size_t{CropSide} * CropSide, 0.05F),
                       .CropCurves = curves,
                       .SensorWidth = StackWidth,
                       .SensorHeight = StackHeight,
                       .CropX = cropX,
                       .CropY = cropY,
                       .ShiftX = added * 0.5,
                       .ShiftY = -added * 0.25,
                       .Rotation = 0.01 * added,
                       .Exposure = 30.0 * added,
                       .Stars = stars};
}

} // namespace halvorn::testing
