/*
 * Boils a frame's pixels down to the few numbers by which the stack compares frames: its stars,
 * their typical size, the sky level and a flux scale against the reference. The functions hold no
 * state between calls; stars from DetectStars feed the size and the colour gains, and Aperture
 * gives the fluxes that ApertureRatio divides. Frame and reference fluxes must therefore be
 * measured with the same radius. Too few samples give 0 or the registration's own ratio instead of
 * an error.
 */
#include "stacking/processor/FramePhotometry.h"

#include "common/NanOrder.h"
#include "display/ColourRender.h"
#include "measure/Photometry.h"
#include "measure/StarDetector.h"
#include "measure/Stats.h"
#include "pictures/FitsImage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace halvorn::processor {

namespace {

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

// Stars measured for the effective size: unsaturated, sizes in (1, 25] pixels, at most 200, at least 5.
constexpr double SmallestSize = 1;
constexpr double LargestSize = 25;
constexpr std::size_t MostSizedStars = 200;
constexpr std::size_t FewestSizedStars = 5;
// With this cap the divisor in MeasureEffectiveFwhm stays at 1 - 0.5 * 0.9 = 0.55 or more.
constexpr double LargestElongation = 0.9;

// A step of 13 both ways reads about one pixel in 169: a 6000 x 4000 plane gives 462 * 308 =
// 142,296 samples.
constexpr int SkyStride = 13;

// The aperture's box reaches 9 pixels past the radius; the sky annulus lies 3 to 8 pixels outside it.
constexpr double BoxMargin = 9;
constexpr double AnnulusInner = 3;
constexpr double AnnulusOuter = 8;
constexpr std::size_t FewestAnnulusPixels = 20;

// Limits the apertures measured per frame; the matches are taken from the front of the list.
constexpr std::size_t MostRatioMatches = 120;
constexpr std::size_t FewestRatios = 8;

} // namespace

std::vector<Star> DetectStars(std::span<const float> luminance, int width, int height, const TileBackground& background,
                              const FitsImage& frame) {
    DetectionOptions detection{.ThresholdSigma = 5, .MinPixels = 5, .MaxPixels = 5000};
    detection.SaturationLevel = StarDetector::SaturationLevel(frame, Stats::MaxOrZero(luminance));
    return StarDetector::Detect(luminance, width, height, background, detection);
}

std::vector<double> MeasureColourGains(std::span<const std::span<const float>> planes, std::span<const float> luminance,
                                       int width, int height, const FitsImage& frame, double radius) {
    const TileBackground background =
        StarDetector::ComputeTileBackground(luminance, width, height, StarDetector::DefaultTileSize);
    return ColourRender::MeasureGains(planes, width, height, DetectStars(luminance, width, height, background, frame),
                                      radius);
}

double MeasureEffectiveFwhm(std::span<const Star> stars) {
    std::vector<double> sizes;
    std::vector<double> elongations;
    for (const Star& star : stars) {
        // Only accepted stars count towards the limit, so rejected ones at the front of the list
        // do not use it up.
        if (sizes.size() == MostSizedStars) {
            break;
        }
        if (star.Saturated || !std::isfinite(star.Fwhm) || star.Fwhm <= SmallestSize || star.Fwhm > LargestSize) {
            continue;
        }
        sizes.push_back(star.Fwhm);
        // An unknown elongation counts as round, which keeps both lists equally long, so one
        // middle index serves both.
        elongations.push_back(std::clamp(std::isnan(star.Ellip) ? 0.0 : star.Ellip, 0.0, LargestElongation));
    }
    if (sizes.size() < FewestSizedStars) {
        return 0;
    }
    // Sorting the lists separately breaks the pairing of size and elongation; only their two
    // medians are used. A size of 4.5 with an elongation of 0.2 gives 4.5 / 0.9 = 5.
    std::sort(sizes.begin(), sizes.end());
    std::sort(elongations.begin(), elongations.end());
    const std::size_t middle = sizes.size() / 2;
    return sizes[middle] / std::max(0.5, 1 - 0.5 * elongations[middle]);
}

double SkyLevel(std::span<const float> plane, int width, int height) {
    std::vector<float> samples;
    for (int y = 0; y < height; y += SkyStride) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; x += SkyStride) {
            const float value = plane[row + static_cast<std::size_t>(x)];
            if (!std::isnan(value)) {
                samples.push_back(value);
            }
        }
    }
    if (samples.empty()) {
        return 0;
    }
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    // Only the middle element needs its sorted place. With an even count it is the upper of the
    // two: index 2 of 4.
    std::nth_element(samples.begin(), middle, samples.end(), NanOrder{});
    return *middle;
}

double Aperture(std::span<const float> plane, int width, int height, double x, double y, double radius) {
    // A radius of 6 puts the sky ring at 9 to 14 pixels and the box at 15, one pixel beyond the
    // ring.
    const Photometry::Ring options{.Radius = radius,
                                   .RingInner = radius + AnnulusInner,
                                   .RingOuter = radius + AnnulusOuter,
                                   .BoxReach = radius + BoxMargin,
                                   .FewestRingPixels = FewestAnnulusPixels,
                                   .Sky = Photometry::SkyLevel::UpperMedian,
                                   .WholeSquareSound = true,
                                   .SkyShareInFloat = true};
    std::vector<double> annulus;
    return Photometry::ApertureFlux(DataPlane{.Samples = plane, .Width = width, .Height = height}, x, y, options,
                                    annulus);
}

double ApertureRatio(const std::map<std::pair<double, double>, double>& referenceFlux, std::span<const float> plane,
                     int width, int height, const RegistrationResult& registration, double radius) {
    if (!registration.Matches) {
        return registration.FluxRatio;
    }
    std::vector<double> ratios;
    const std::size_t matches = std::min(MostRatioMatches, registration.Matches->size());
    for (std::size_t k = 0; k < matches; ++k) {
        const auto& [frame, reference] = (*registration.Matches)[k];
        // The key is compared exactly, so a match must carry the very coordinates under which the
        // reference flux was stored.
        const auto found = referenceFlux.find({reference.X, reference.Y});
        const double referenceValue = found == referenceFlux.end() ? Nan : found->second;
        const double frameValue = Aperture(plane, width, height, frame.X, frame.Y, radius);
        // A NaN on either side fails these comparisons, so stars without a reference flux or a
        // measurable aperture drop out here.
        if (referenceValue > 0 && frameValue > 0) {
            ratios.push_back(referenceValue / frameValue);
        }
    }
    if (ratios.size() < FewestRatios) {
        return registration.FluxRatio;
    }
    const auto middle = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
    std::nth_element(ratios.begin(), middle, ratios.end());
    return *middle;
}

} // namespace halvorn::processor
