#pragma once

#include "measure/TileBackground.h"
#include "stacking/FrameStacker.h"

namespace halvorn::processor {

// Photometry of a frame against the reference: star size, sky level, aperture fluxes and their ratio.

// The stars a stack measures in a frame's luminance over its tile background (of StarDetector's default tile size):
// 5 sigma, regions of 5 to 5,000 pixels, saturated near the white level of the frame (the picture whose header gives
// it).
std::vector<Star> DetectStars(std::span<const float> luminance, int width, int height, const TileBackground& background,
                              const FitsImage& frame);

// The star colour gains of a colour frame's planes, measured on the stars of their luminance with apertures of at
// least `radius` pixels.
std::vector<double> MeasureColourGains(std::span<const std::span<const float>> planes, std::span<const float> luminance,
                                       int width, int height, const FitsImage& frame, double radius);

// The typical star size (the detected region's diameter) corrected for elongation; 0 with fewer than 5 stars.
double MeasureEffectiveFwhm(std::span<const Star> stars);

// The median of every 13th pixel of every 13th row (NaN skipped); 0 without any.
double SkyLevel(std::span<const float> plane, int width, int height);

// Aperture flux at (x, y) of radius rho, the sky from an annulus rho + 3 ... rho + 8; NaN when not measurable.
double Aperture(std::span<const float> plane, int width, int height, double x, double y, double radius);

// Reference flux over frame flux of the matched stars (upper median of at least 8), else the registration's.
double ApertureRatio(const std::map<std::pair<double, double>, double>& referenceFlux, std::span<const float> plane,
                     int width, int height, const RegistrationResult& registration, double radius);

} // namespace halvorn::processor
