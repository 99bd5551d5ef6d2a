/*
 * Measures the sky level, noise and star signal of float planes, using medians so that a few
 * bright stars hardly move the sky values. SkyOf is the base: BalanceOf calls it for each plane
 * and LumaAgainst for the luma and the luminance, while StarHeights takes skies already measured,
 * in the same order as its planes. Planes are stored row by row, and width tells StepNoise where a
 * row ends. MeasureNoiseAndFwhm leaves its work to FrameAnalyzer.
 */
#include "support/PictureMeasures.h"

#include "measure/FrameAnalyzer.h"
#include "pictures/FitsReader.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace halvorn::testing {
namespace {

// The stars the FWHM needs at the least.
constexpr int FwhmStarsMin = 5;

// Takes its own copy because nth_element reorders the values. An even count gives the upper of the
// two middle values, so {1, 2, 3, 4} gives 3; an empty list gives 0.
double Median(std::vector<float> values) {
    if (values.empty()) {
        return 0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The noise of single samples from the median absolute difference of neighbours two columns apart (every third
// pair); with dataOnly, pairs that hold a 0 (no data) are left out.
double StepNoise(std::span<const float> plane, int width, bool dataOnly) {
    std::vector<float> steps;
    steps.reserve(plane.size() / 3);
    // Steps of 3 keep the pairs (0, 2), (3, 5) and so on from sharing a sample. A pair that would
    // reach into the next row is dropped: with width 10, i = 9 gives 11, which is not below 10.
    for (std::size_t i = 0; i + 2 < plane.size(); i += 3) {
        const bool inRow = static_cast<int>(i % static_cast<std::size_t>(width)) + 2 < width;
        if (inRow && (!dataOnly || (plane[i] != 0 && plane[i + 2] != 0))) {
            steps.push_back(std::abs(plane[i + 2] - plane[i]));
        }
    }
    // The median absolute difference of two independent samples is 0.954 sigma x sqrt 2.
    return Median(std::move(steps)) / (0.954 * std::sqrt(2.0));
}

} // namespace

NoiseAndFwhm MeasureNoiseAndFwhm(const FitsImage& image) {
    return {.Noise = FrameAnalyzer::PixelNoise(image),
            .Fwhm = FrameAnalyzer::MeasureStarFwhm(image, FwhmStarsMin).value_or(0)};
}

NoiseAndFwhm MeasureNoiseAndFwhm(const std::filesystem::path& path) {
    return MeasureNoiseAndFwhm(FitsReader::Read(path));
}

PlaneSky SkyOf(std::span<const float> plane, int width) {
    std::vector<float> values;
    values.reserve(plane.size());
    std::copy_if(plane.begin(), plane.end(), std::back_inserter(values), [](float v) { return v != 0; });
    return {.Median = Median(std::move(values)), .Noise = StepNoise(plane, width, true)};
}

SkyBalance BalanceOf(std::span<const std::span<const float>> planes, int width) {
    SkyBalance balance;
    for (const std::span<const float> plane : planes) {
        balance.Skies.push_back(SkyOf(plane, width));
    }
    // For an empty list minmax_element returns the end iterator, which must not be dereferenced
    // below.
    if (balance.Skies.empty()) {
        return balance;
    }
    const auto [low, high] = std::minmax_element(balance.Skies.begin(), balance.Skies.end(),
                                                 [](const PlaneSky& a, const PlaneSky& b) { return a.Median < b.Median; });
    balance.Spread = high->Median - low->Median;
    for (const PlaneSky& sky : balance.Skies) {
        balance.Noise = std::max(balance.Noise, sky.Noise);
    }
    return balance;
}

std::vector<double> StarHeights(std::span<const std::span<const float>> planes, int width, int height,
                                std::span<const Star> stars, std::span<const PlaneSky> skies) {
    std::vector<double> heights(planes.size(), 0.0);
    for (std::size_t c = 0; c < planes.size(); ++c) {
        for (const Star& star : stars) {
            const int x = static_cast<int>(std::lround(star.X));
            const int y = static_cast<int>(std::lround(star.Y));
            float peak = -std::numeric_limits<float>::infinity();
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    // Clamping repeats border pixels instead of reading outside the plane: a star
                    // at x = 0 looks at columns 0, 0 and 1.
                    const int px = std::clamp(x + dx, 0, width - 1);
                    const int py = std::clamp(y + dy, 0, height - 1);
                    peak = std::max(peak, planes[c][static_cast<std::size_t>(py) * width + px]);
                }
            }
            heights[c] += peak - skies[c].Median;
        }
    }
    return heights;
}

LumaFit LumaAgainst(std::span<const std::span<const float>> rgb, std::span<const float> luminance, int width) {
    constexpr double ClearOfSky = 20;
    std::vector<float> luma(luminance.size());
    for (std::size_t i = 0; i < luma.size(); ++i) {
        luma[i] = static_cast<float>(0.2126 * rgb[0][i] + 0.7152 * rgb[1][i] + 0.0722 * rgb[2][i]);
    }
    const PlaneSky lumaSky = SkyOf(luma, width);
    const PlaneSky luminanceSky = SkyOf(luminance, width);
    LumaFit fit{.LuminanceNoise = luminanceSky.Noise};
    std::vector<float> ratios;
    for (std::size_t i = 0; i < luma.size(); ++i) {
        const double signal = luminance[i] - luminanceSky.Median;
        // Near the sky the ratio would be mostly noise, so just bright pixels enter. With a
        // luminance sky of 0.1 and noise of 0.001 the signal must exceed 0.02; a pixel at 0.15
        // whose luma stands 0.04 over its own sky gives 0.04 / 0.05 = 0.8.
        if (signal > ClearOfSky * luminanceSky.Noise) {
            ratios.push_back(static_cast<float>((luma[i] - lumaSky.Median) / signal));
        }
    }
    // Without a single pixel that bright Scale is 0, and the residual below is simply the luma
    // less its sky.
    fit.Scale = Median(std::move(ratios));
    std::vector<float> residual(luma.size());
    for (std::size_t i = 0; i < luma.size(); ++i) {
        residual[i] = static_cast<float>(luma[i] - lumaSky.Median - fit.Scale * (luminance[i] - luminanceSky.Median));
    }
    // The residual's level is near 0: its zeros are samples, not pixels without data.
    fit.ResidualNoise = StepNoise(residual, width, false);
    return fit;
}

} // namespace halvorn::testing
