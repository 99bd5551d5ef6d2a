#include "display/ColourRender.h"

#include "common/GaussianSigmaPerMad.h"
#include "common/RadixSort.h"
#include "display/ColourBalance.h"
#include "display/SortedDeviation.h"
#include "display/StretchLevel.h"
#include "measure/Photometry.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

namespace halvorn {

namespace {

constexpr std::size_t FewestSkyPixels = 12;
constexpr std::size_t MostGainStars = 250;
constexpr std::size_t FewestRatios = 12;
constexpr double LargestGainRadius = 22;
constexpr double RadiusPerSize = 2.2;
constexpr double SmallestGain = 0.25;
constexpr double LargestGain = 8;

// The curve's own sky and noise are measured on the lowest 40 % of the sample, and only from 64 samples on.
constexpr std::size_t FewestCurveSamples = 64;
constexpr std::size_t FewestLowSamples = 32;
constexpr double LowFraction = 0.4;
constexpr double UndeterminedHint = std::numeric_limits<double>::quiet_NaN();
constexpr double CurveWhite = 1.0;
constexpr double NoShadowWidening = 1.0;

constexpr int BytesPerPixel = 4;
constexpr std::uint8_t Opaque = 255;

// The display byte of a level: 255 x level rounded half to even, clamped to 0..255; NaN gives 0.
std::uint8_t ToByte(double level) {
    const double scaled = std::nearbyint(level * 255);
    if (!(scaled > 0)) {
        return 0;
    }
    return static_cast<std::uint8_t>(std::min(scaled, 255.0));
}

// The sky and noise hints of a curve sample, from its usable samples (finite, above 0) sorted ascending, given as
// their bit patterns: the middle of the lowest 40 % (at least 32 samples) and 1.4826 x the median deviation of those
// low samples from it; undetermined (NaN) below 64 usable samples.
std::pair<double, double> BackgroundAndNoise(std::span<const std::uint32_t> usable) {
    if (usable.size() < FewestCurveSamples) {
        return {UndeterminedHint, UndeterminedHint};
    }
    const std::size_t low = std::max(
        FewestLowSamples, static_cast<std::size_t>(std::floor(LowFraction * static_cast<double>(usable.size()))));
    std::vector<float> lowest(low);
    std::transform(usable.begin(), usable.begin() + static_cast<std::ptrdiff_t>(low), lowest.begin(),
                   [](std::uint32_t key) { return std::bit_cast<float>(key); });
    const float background = lowest[low / 2];
    const float deviation = SortedDeviationAt(std::span<const float>(lowest), background, low / 2);
    return {background, GaussianSigmaPerMad * deviation};
}

// A stack sample some frame covered: neither NaN nor exactly 0.
bool IsCovered(float sample) {
    return !std::isnan(sample) && sample != 0;
}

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

// Each channel moved 1.18 times as far from the luminance of the levels.
Stretch::Rgb Lifted(const Stretch::Rgb& level) {
    const double luminance = 0.2126 * level.Red + 0.7152 * level.Green + 0.0722 * level.Blue;
    constexpr double lift = ColourRender::SaturationLift;
    return Stretch::Rgb{.Red = (level.Red - luminance) * lift + luminance,
                        .Green = (level.Green - luminance) * lift + luminance,
                        .Blue = (level.Blue - luminance) * lift + luminance};
}

// The aperture around a star of the given radius and the sky ring beyond it, its sky read at the given level; no
// data (NaN or 0) anywhere in the square leaves the star unmeasured.
double SkySubtractedFlux(std::span<const float> plane, int width, int height, double x, double y, double radius,
                         Photometry::SkyLevel sky) {
    assert(plane.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const double inner = radius + std::max(3.5, 0.55 * radius);
    const double outer = inner + std::max(4.5, 0.65 * radius);
    const Photometry::Ring options{.Radius = radius,
                                   .RingInner = inner,
                                   .RingOuter = outer,
                                   .BoxReach = outer + 1,
                                   .FewestRingPixels = FewestSkyPixels,
                                   .Sky = sky,
                                   .WholeSquareSound = true,
                                   .ZeroIsNoData = true};
    std::vector<double> annulus;
    return Photometry::ApertureFlux(DataPlane{.Samples = plane, .Width = width, .Height = height}, x, y, options,
                                    annulus);
}

} // namespace

double ColourRender::ApertureFlux(std::span<const float> plane, int width, int height, double x, double y,
                                  double radius) {
    return SkySubtractedFlux(plane, width, height, x, y, radius, Photometry::SkyLevel::LowerQuartile);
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
                // The annulus's lower quartile lies below the sky by two thirds of its noise, which adds light
                // to each star in proportion to its channel's noise: the middle value keeps the ratios true.
                fluxes[c] = SkySubtractedFlux(planes[c], width, height, star.X, star.Y, radius,
                                              Photometry::SkyLevel::UpperMedian);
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

Stretch::Curve ColourRender::Curve(std::span<const std::span<const float>> planes, int width, int height, int step,
                                   std::span<const double> gains, std::span<const double> skies, int level) {
    assert(step >= 1);
    const ColourBalance balance(planes, width, height, gains, skies);
    const int columns = (width + step - 1) / step;
    const int rows = (height + step - 1) / step;
    // The hints and the curve (Stretch::Build over the grid) are read from the grid's usable samples (finite, above
    // 0), which are its whole sample: sorted once, they are handed to the fit already in order. Positive finite
    // floats order as their bit patterns do, so the grid is kept as those and sorted by its bytes in linear time,
    // the samples without use as 0, which sorts before them all.
    std::vector<std::uint32_t> keys(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    tbb::parallel_for(tbb::blocked_range<int>(0, rows), [&](const tbb::blocked_range<int>& band) {
        for (int row = band.begin(); row != band.end(); ++row) {
            const std::size_t from = static_cast<std::size_t>(row) * step * static_cast<std::size_t>(width);
            std::uint32_t* out = keys.data() + static_cast<std::size_t>(row) * columns;
            for (int column = 0; column < columns; ++column) {
                const std::size_t at = from + static_cast<std::size_t>(column) * step;
                float sample = planes[0][at];
                bool covered = true;
                if (balance.IsColour()) {
                    // A pixel no frame covered (0 or NaN) would balance to a level near 0 and drag the black
                    // point down to it.
                    covered = IsCovered(planes[0][at]) && IsCovered(planes[1][at]) && IsCovered(planes[2][at]);
                    const float red = balance.Apply(0, planes[0][at]);
                    const float green = balance.Apply(1, planes[1][at]);
                    const float blue = balance.Apply(2, planes[2][at]);
                    sample = (red + 2 * green + blue) / 4;
                }
                out[column] =
                    covered && std::isfinite(sample) && sample > 0 ? std::bit_cast<std::uint32_t>(sample) : 0;
            }
        }
    });
    std::vector<std::uint32_t> buffer;
    std::vector<std::uint32_t> places;
    RadixSort(keys, buffer, places);
    const std::span<const std::uint32_t> usable(std::upper_bound(keys.begin(), keys.end(), 0u), keys.end());
    const auto [background, noise] = BackgroundAndNoise(usable);
    std::vector<double> sample(usable.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, usable.size()), [&](const auto& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
            sample[i] = std::bit_cast<float>(usable[i]);
        }
    });
    // The largest usable sample is the grid's largest finite value (0 when none is above 0).
    const double maximum = sample.empty() ? 0.0 : sample.back();
    const StretchLevel& chosen = StretchLevel::At(level);
    return Stretch::Fit(std::move(sample), maximum, chosen.BackgroundTarget, chosen.BlackClip, CurveWhite, false,
                        background, noise, NoShadowWidening);
}

Stretch::Rgb ColourRender::LiftedColour(const Stretch::Curve& curve, float red, float green, float blue) {
    return Lifted(Stretch::LevelRgb(curve, red, green, blue, ColourKeep, 0, 1, 1, 1));
}

std::vector<std::uint8_t> ColourRender::ToBgra(std::span<const std::span<const float>> planes, int width, int height,
                                               const Stretch::Curve& curve, std::span<const double> gains,
                                               std::span<const double> skies) {
    const ColourBalance balance(planes, width, height, gains, skies);
    const std::size_t rowLength = static_cast<std::size_t>(width);
    std::vector<std::uint8_t> pixels(rowLength * static_cast<std::size_t>(height) * BytesPerPixel);
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const auto& rows) {
        for (int row = rows.begin(); row != rows.end(); ++row) {
            const std::size_t from = static_cast<std::size_t>(row) * rowLength;
            std::uint8_t* out = pixels.data() + from * BytesPerPixel;
            for (std::size_t x = 0; x < rowLength; ++x, out += BytesPerPixel) {
                if (balance.IsColour()) {
                    const Stretch::Rgb colour =
                        LiftedColour(curve, balance.Apply(0, planes[0][from + x]),
                                     balance.Apply(1, planes[1][from + x]), balance.Apply(2, planes[2][from + x]));
                    out[0] = ToByte(colour.Blue);
                    out[1] = ToByte(colour.Green);
                    out[2] = ToByte(colour.Red);
                } else {
                    const std::uint8_t grey = Stretch::Map(curve, planes[0][from + x]);
                    out[0] = grey;
                    out[1] = grey;
                    out[2] = grey;
                }
                out[3] = Opaque;
            }
        }
    });
    return pixels;
}

} // namespace halvorn
