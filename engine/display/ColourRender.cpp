#include "display/ColourRender.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace halvorn {

namespace {

constexpr double NoFlux = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t FewestSkyPixels = 12;
constexpr std::size_t MostGainStars = 250;
constexpr std::size_t FewestRatios = 12;
constexpr double LargestGainRadius = 22;
constexpr double RadiusPerSize = 2.2;
constexpr double SmallestGain = 0.25;
constexpr double LargestGain = 8;

// green / red and green / blue of one star, when all three fluxes are positive.
struct StarRatios {
    double GreenPerRed = 0;
    double GreenPerBlue = 0;
};

// The mean after dropping the lowest and the highest fifth (at least one value at each end), clamped; 1 when the
// list is too short to trust.
double TrimmedGain(std::vector<double>& ratios) {
    if (ratios.size() < FewestRatios) {
        return 1;
    }
    std::sort(ratios.begin(), ratios.end());
    const std::size_t drop = std::max<std::size_t>(1, ratios.size() / 5);
    double sum = 0;
    for (std::size_t i = drop; i < ratios.size() - drop; ++i) {
        sum += ratios[i];
    }
    const double mean = sum / static_cast<double>(ratios.size() - 2 * drop);
    return std::clamp(mean, SmallestGain, LargestGain);
}

} // namespace

double ColourRender::ApertureFlux(std::span<const float> plane, int width, int height, double x, double y,
                                  double radius) {
    assert(plane.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius)) {
        return NoFlux;
    }
    const double centreX = std::nearbyint(x);
    const double centreY = std::nearbyint(y);
    const double inner = radius + std::max(3.5, 0.55 * radius);
    const double outer = inner + std::max(4.5, 0.65 * radius);
    const double half = std::ceil(outer + 1);
    if (centreX - half < 0 || centreY - half < 0 || centreX + half > width - 1.0 || centreY + half > height - 1.0) {
        return NoFlux;
    }

    const int left = static_cast<int>(centreX - half);
    const int right = static_cast<int>(centreX + half);
    const int bottom = static_cast<int>(centreY - half);
    const int top = static_cast<int>(centreY + half);
    double sum = 0;
    std::size_t count = 0;
    std::vector<double> annulus;
    for (int py = bottom; py <= top; ++py) {
        const float* row = plane.data() + static_cast<std::size_t>(py) * static_cast<std::size_t>(width);
        for (int px = left; px <= right; ++px) {
            const float value = row[px];
            if (std::isnan(value) || value == 0) {
                return NoFlux;
            }
            const double distance = std::hypot(px - x, py - y);
            if (distance <= radius) {
                sum += value;
                ++count;
            } else if (distance >= inner && distance <= outer) {
                annulus.push_back(value);
            }
        }
    }
    if (annulus.size() < FewestSkyPixels || count == 0) {
        return NoFlux;
    }
    const std::size_t quartile = annulus.size() / 4;
    std::nth_element(annulus.begin(), annulus.begin() + static_cast<std::ptrdiff_t>(quartile), annulus.end());
    return sum - static_cast<double>(count) * annulus[quartile];
}

std::vector<double> ColourRender::MeasureGains(std::span<const std::span<const float>> planes, int width, int height,
                                               std::span<const Star> stars, double smallestRadius) {
    std::vector<double> gains(planes.size(), 1.0);
    if (planes.size() != 3) {
        return gains;
    }

    std::vector<const Star*> bright;
    for (const Star& star : stars) {
        if (!star.Saturated && star.Flux > 0) {
            bright.push_back(&star);
        }
    }
    std::stable_sort(bright.begin(), bright.end(), [](const Star* a, const Star* b) { return a->Flux > b->Flux; });
    bright.resize(std::min(bright.size(), MostGainStars));
    const bool anySized = std::any_of(bright.begin(), bright.end(), [](const Star* star) { return star->Fwhm > 0; });
    if (anySized && smallestRadius > LargestGainRadius) {
        throw std::invalid_argument("The smallest aperture radius must not exceed 22 pixels.");
    }

    // Each star writes only its own slot, so the lists come out in brightness order whatever the thread count.
    std::vector<std::optional<StarRatios>> measured(bright.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, bright.size()), [&](const auto& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
            const Star& star = *bright[i];
            const double radius = star.Fwhm > 0
                                      ? std::clamp(RadiusPerSize * star.Fwhm, smallestRadius, LargestGainRadius)
                                      : smallestRadius;
            double fluxes[3] = {0, 0, 0};
            bool allPositive = true;
            for (int c = 0; c < 3 && allPositive; ++c) {
                fluxes[c] = ApertureFlux(planes[c], width, height, star.X, star.Y, radius);
                allPositive = fluxes[c] > 0;
            }
            if (allPositive) {
                measured[i] = StarRatios{.GreenPerRed = fluxes[1] / fluxes[0], .GreenPerBlue = fluxes[1] / fluxes[2]};
            }
        }
    });

    std::vector<double> redRatios;
    std::vector<double> blueRatios;
    for (const auto& ratios : measured) {
        if (ratios) {
            redRatios.push_back(ratios->GreenPerRed);
            blueRatios.push_back(ratios->GreenPerBlue);
        }
    }
    gains[0] = TrimmedGain(redRatios);
    gains[2] = TrimmedGain(blueRatios);
    return gains;
}

} // namespace halvorn
