/*
 * Rates each plane by how far its stars rise above its own sky noise. Measure checks the planes,
 * picks one list of bright stars and hands it to PlaneSnr for every plane, so planes are compared
 * on the same stars. The list holds pointers into the caller's span, which must stay alive until
 * Measure returns.
 */
#include "display/StarSnrOfPlanes.h"

#include "display/ColourBalance.h"
#include "display/ColourRender.h"
#include "measure/StarDetector.h"
#include "measure/Stats.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvorn {

namespace {

constexpr std::size_t MostStars = 200;
constexpr std::size_t FewestMeasures = 12;
constexpr double RadiusPerSize = 1.2;
constexpr int TileSize = 256;

// The brightest usable stars, brightest first; stars of equal flux keep their order.
std::vector<const Star*> BrightStars(std::span<const Star> stars) {
    std::vector<const Star*> bright;
    for (const Star& star : stars) {
        if (!star.Saturated && star.Flux > 0 && star.Fwhm > 0) {
            bright.push_back(&star);
        }
    }
    std::stable_sort(bright.begin(), bright.end(), [](const Star* a, const Star* b) { return a->Flux > b->Flux; });
    bright.resize(std::min(bright.size(), MostStars));
    return bright;
}

double PlaneSnr(std::span<const float> plane, int width, int height, std::span<const Star* const> stars) {
    const TileBackground background = StarDetector::ComputeTileBackground(plane, width, height, TileSize);
    const double sigma = Stats::Median(std::vector<double>(background.Noise.begin(), background.Noise.end()));
    // Written as a negation so that a NaN noise also gives 0 instead of reaching the division
    // below.
    if (!(sigma > 0)) {
        return 0;
    }
    std::vector<double> ratios;
    for (const Star* star : stars) {
        // The noise of a sum over N pixels grows with the root of N. A Fwhm of 2.5 gives radius 3
        // and area 28.3; with sigma 10 the aperture noise is about 53, so a flux of 532 scores 10.
        const double radius = RadiusPerSize * star->Fwhm;
        const double flux = ColourRender::ApertureFlux(plane, width, height, star->X, star->Y, radius);
        if (flux > 0) {
            ratios.push_back(flux / (sigma * std::sqrt(std::numbers::pi * radius * radius)));
        }
    }
    if (ratios.size() < FewestMeasures) {
        return 0;
    }
    // With 12 ratios this is index 6, the seventh smallest.
    const auto middle = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
    std::nth_element(ratios.begin(), middle, ratios.end());
    return *middle;
}

} // namespace

std::vector<double> StarSnrOfPlanes::Measure(std::span<const std::span<const float>> planes, int width, int height,
                                             std::span<const Star> stars) {
    ColourBalance::CheckPlanes(planes, width, height);
    const std::vector<const Star*> bright = BrightStars(stars);
    std::vector<double> snr;
    for (const auto& plane : planes) {
        snr.push_back(PlaneSnr(plane, width, height, bright));
    }
    return snr;
}

} // namespace halvorn
