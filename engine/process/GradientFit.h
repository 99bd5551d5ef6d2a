#pragma once

#include "process/GradientResult.h"
#include "process/GradientSurface.h"
#include "process/GradientTiles.h"

#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace halvorn::GradientFit {

// The built-in gradient removal: the sky sampled on a grid of tiles, the plain-sky tiles found, a low-order
// polynomial (optionally refined by a smoothed thin-plate spline) fitted to their levels, rendered at every pixel
// and subtracted or divided out, the sky kept at a common level. Pure functions: nothing survives a call.
//
// Planes are one (mono) or three (red, green, blue) float planes of width x height samples; a sample that is 0 or
// not finite is blank, never sampled and passed through unchanged. The cautious flag (callers that remove a
// gradient on the user's behalf) lowers the degree to 1 when little of the picture is sky.

// A removal with what it chose for each plane, for callers that report it.
struct Removal {
    GradientResult Result;
    std::vector<int> Degrees;          // the degree of each plane's surface (a duplicate plane repeats its twin's)
    std::vector<double> Levels;        // the sky level each plane was brought to
    std::optional<double> CommonLevel; // the one level of all three planes of a colour picture, when there is one
};

// Fits one plane's background. With a joint sky mask of the same grid the fit keeps to the tiles that are sky in
// every plane. Fails as an invalid operation with "Too little of the picture is sky to find its gradient." when
// fewer than 3 tiles hold enough data; ends with Cancelled when stopped.
Surface FitSurface(std::span<const float> plane, int width, int height, int degree, bool local, std::stop_token stop,
                   const TileMask* jointSkyMask, bool cautious);
// The same from the plane's tile samples.
Surface FitSurface(const TileLevels& samples, int width, int height, int degree, bool local, std::stop_token stop,
                   const TileMask* jointSkyMask, bool cautious);

// Removes the gradient from every plane; a plane that repeats an earlier one (the same array or the same values)
// shares its model and result. Fails with FitSurface's and Apply's messages; ends with Cancelled when stopped, with
// nothing partial.
Removal RemoveWithLevels(std::span<const std::span<const float>> planes, int width, int height, int degree, bool local,
                         bool divide, std::stop_token stop, bool cautious);
// The same from the planes' tile samples (SamplePlanes), one per plane.
Removal RemoveWithLevels(std::span<const std::span<const float>> planes, int width, int height,
                         std::span<const TileLevels> samples, int degree, bool local, bool divide, std::stop_token stop,
                         bool cautious);

// The models RemoveWithLevels takes out, from the planes' tile samples, with their degrees, left unapplied: the
// result's planes, levels and common level stay empty. Fails with FitSurface's messages; ends with Cancelled when
// stopped.
Removal FitModels(std::span<const std::span<const float>> planes, int width, int height,
                  std::span<const TileLevels> samples, int degree, bool local, std::stop_token stop, bool cautious);

// The planes corrected by the models FitModels fitted to them, setting the removal's levels and common level as
// RemoveWithLevels does; a plane that repeats an earlier one (TwinOf) is left empty, its twin's plane serving for
// it. Fails with Apply's messages.
std::vector<std::vector<float>> ApplyModels(std::span<const std::span<const float>> planes, Removal& fitted,
                                            bool divide);
// The first plane that shares the model of `plane` (the plane itself when it repeats none).
std::size_t TwinOf(const Removal& fitted, std::size_t plane);

// The same, the corrected planes and the models alone.
GradientResult Remove(std::span<const std::span<const float>> planes, int width, int height, int degree, bool local,
                      bool divide, std::stop_token stop, bool cautious);

} // namespace halvorn::GradientFit
