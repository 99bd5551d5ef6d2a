#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace halvorn::GradientFit {

// The model's value where the picture is darkest: the median model value over the darker data samples (from the
// 2.5 % rank on, a quarter of them, at least 16). 0 without data.
double DarkSurfaceLevel(std::span<const float> plane, std::span<const float> model);

// The same for three planes at once, each pixel ranked by its largest channel, so that all three levels come from
// the same dark pixels; each plane's own level when no pixel has data in all three.
std::array<double, 3> JointDarkSurfaceLevels(std::span<const std::span<const float>> planes,
                                             std::span<const std::span<const float>> models);

// The level a plane's sky is brought to: the common level when given, else the plane's own level (the given one
// when it is positive, else its dark-surface level).
double TargetLevel(std::span<const float> plane, std::span<const float> model, std::optional<double> common,
                   std::optional<double> own);

// The plane with its model subtracted (the sky put at the target level, values far below it compressed smoothly
// above a floor) or divided out (the sky kept at the target level). Blank pixels (0 or not finite) are copied.
// Dividing a plane whose own level is at or below zero fails as an invalid operation.
std::vector<float> Apply(std::span<const float> plane, std::span<const float> model, bool divide,
                         std::optional<double> common, std::optional<double> own);

} // namespace halvorn::GradientFit
