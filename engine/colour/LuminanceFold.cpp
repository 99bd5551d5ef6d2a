/*
 * Replaces the brightness of three colour planes with that of a separate luminance plane while
 * keeping their colour. ApplyLuminance measures sky level and noise of all four planes, finds the
 * scale between luminance and colour, and writes sky-free working copies with a mask of usable
 * pixels. FoldLuminanceSignal then changes those copies in place, using AtrousStep for the
 * smoothed colour, and a common pedestal is added back at the end. MatchLuminanceScale is a
 * separate estimate for planes that are already sky-free; ApplyLuminance computes its own scale.
 */
#include "colour/LuminanceFold.h"

#include "colour/ColourMath.h"
#include "colour/ColourSky.h"
#include "common/NanOrder.h"
#include "common/NumberCulture.h"

#include <fmt/format.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace halvorn {

namespace {

// A target, not a limit: the sampling step is rounded down, so 1,000,000 pixels are read in steps
// of 4, while 499,999 are all read.
constexpr double RatioSamples = 250'000;
constexpr std::size_t MinimumRatios = 32;
constexpr double SignalUnits = 4;

using ColourMath::Luma;
using ColourMath::SmoothStep;

std::size_t PixelCount(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

template <typename Body> void ForRows(int height, const Body& body) {
    // Rows run in parallel and in no set order, so a body may write to its own row only.
    tbb::parallel_for(0, height, [&](int y) { body(y); });
}

} // namespace

namespace LuminanceFold {

double MatchLuminanceScale(std::span<const float> luminance, std::span<const float> red, std::span<const float> green,
                           std::span<const float> blue, std::span<const std::uint8_t> mask, double colourNoise,
                           double luminanceNoise) {
    const std::size_t length = luminance.size();
    // At least 1, since a plane smaller than the sample target would otherwise give a step of 0
    // and an endless loop.
    const std::size_t step = std::max<std::size_t>(1, length / static_cast<std::size_t>(RatioSamples));
    std::vector<double> ratios;
    for (std::size_t i = 0; i < length; i += step) {
        if (mask[i] == 0) {
            continue;
        }
        const double y = Luma(red[i], green[i], blue[i]);
        const double l = luminance[i];
        // Both gates together keep faint noise out of the ratios and the divisor above 0; a NaN
        // fails the comparison and is dropped.
        if (y > SignalUnits * colourNoise && l > SignalUnits * luminanceNoise) {
            ratios.push_back(y / l);
        }
    }
    if (ratios.size() < MinimumRatios) {
        return 1;
    }
    return std::clamp(NanOrder::UpperMedian(std::span<double>(ratios)), 0.2, 5.0);
}

// The five-tap kernel is applied along rows, then along columns. Its weights add up to 1 (2/16 +
// 2/4 + 3/8), so a flat plane keeps its value; a lone pixel of 1 keeps 3/8 x 3/8 = 9/64 at its own
// place. Holes spread the taps without adding any: a hole of 2 reaches 4 pixels to each side.
std::vector<float> AtrousStep(std::span<const float> plane, int width, int height, int hole) {
    constexpr float Outer = 1.0F / 16;
    constexpr float Inner = 1.0F / 4;
    constexpr float Centre = 3.0F / 8;
    std::vector<float> across(PixelCount(width, height));
    ForRows(height, [&](int y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const auto at = [&](int x) { return plane[row + static_cast<std::size_t>(std::clamp(x, 0, width - 1))]; };
        for (int x = 0; x < width; ++x) {
            across[row + static_cast<std::size_t>(x)] = (at(x - 2 * hole) + at(x + 2 * hole)) * Outer +
                                                        (at(x - hole) + at(x + hole)) * Inner + at(x) * Centre;
        }
    });
    std::vector<float> smoothed(across.size());
    // Starts only after the row pass has finished completely, because each output row reads rows
    // up to two holes away.
    ForRows(height, [&](int y) {
        const auto row = [&](int r) {
            return across.data() + static_cast<std::size_t>(std::clamp(r, 0, height - 1)) * width;
        };
        const float* far0 = row(y - 2 * hole);
        const float* far1 = row(y + 2 * hole);
        const float* near0 = row(y - hole);
        const float* near1 = row(y + hole);
        const float* centre = row(y);
        float* out = smoothed.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            out[x] = (far0[x] + far1[x]) * Outer + (near0[x] + near1[x]) * Inner + centre[x] * Centre;
        }
    });
    return smoothed;
}

void FoldLuminanceSignal(std::span<float> red, std::span<float> green, std::span<float> blue,
                         std::span<const float> luminance, std::span<const std::uint8_t> mask, int width, int height,
                         double scale, double colourNoise) {
    const auto twice = [&](std::span<const float> plane) {
        // Holes of 1 and then 2 reach 6 pixels to each side. The smoothing takes no notice of the
        // mask, so masked-out pixels must hold a harmless value such as 0.
        const std::vector<float> once = AtrousStep(plane, width, height, 1);
        return AtrousStep(once, width, height, 2);
    };
    // All three smoothed copies must exist before the loop below, which overwrites the planes they
    // come from.
    const std::vector<float> smoothRed = twice(red);
    const std::vector<float> smoothGreen = twice(green);
    const std::vector<float> smoothBlue = twice(blue);
    // Must be above 0, as the weights below divide by it.
    const double sigma = colourNoise;
    const double c = 2 * sigma;
    ForRows(height, [&](int y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::size_t i = row; i < row + static_cast<std::size_t>(width); ++i) {
            if (mask[i] == 0) {
                continue;
            }
            // How much of the pixel's own colour replaces the smoothed one: the ramp starts at a
            // luma of 1.5 sigma and ends at 3.5.
            const double u = SmoothStep((Luma(red[i], green[i], blue[i]) / sigma - 1.5) * 0.5);
            // The weight of the ratio fold against the brightness exchange, ramping from 2.5 to 6
            // sigma. It is taken from the smoothed luma, so single noisy pixels do not switch the
            // method.
            const double beta = SmoothStep((Luma(smoothRed[i], smoothGreen[i], smoothBlue[i]) / sigma - 2.5) / 3.5);
            const double lk = luminance[i] * scale;
            const double vr = smoothRed[i] + (red[i] - smoothRed[i]) * u;
            const double vg = smoothGreen[i] + (green[i] - smoothGreen[i]) * u;
            const double vb = smoothBlue[i] + (blue[i] - smoothBlue[i]) * u;
            const double d = Luma(vr, vg, vb);
            // The offset c keeps the divisor at 4 sigma or more. With sigma 1, d 10 and lk 22 the
            // ratio is 24 / 12 = 2, and the fold below brings the luma to 12 x 2 - 2 = 22, exactly
            // lk. When the clamp acts, the ratio part no longer reaches lk.
            const double ratio = std::clamp((lk + c) / (std::max(d, c) + c), 0.25, 2.2);
            // The first term scales the channels together; the second shifts them by the same
            // amount, so their differences stay.
            const auto fold = [&](double v) { return beta * ((v + c) * ratio - c) + (1 - beta) * (v - d + lk); };
            red[i] = static_cast<float>(fold(vr));
            green[i] = static_cast<float>(fold(vg));
            blue[i] = static_cast<float>(fold(vb));
        }
    });
}

Folded ApplyLuminance(std::span<const std::span<const float>> rgb, std::span<const float> luminance, int width,
                      int height, const NumberCulture& culture) {
    if (rgb.size() != 3) {
        throw std::invalid_argument("Applying luminance requires three RGB planes.");
    }
    const std::size_t expected = PixelCount(width, height);
    for (const std::span<const float> plane : {rgb[0], rgb[1], rgb[2], luminance}) {
        if (plane.size() != expected) {
            throw std::invalid_argument("Applying luminance requires planes of the picture's size.");
        }
    }
    const ChannelSky skyR = ColourSky::MeasureSky(rgb[0], width, height);
    const ChannelSky skyG = ColourSky::MeasureSky(rgb[1], width, height);
    const ChannelSky skyB = ColourSky::MeasureSky(rgb[2], width, height);
    const ChannelSky skyL = ColourSky::MeasureSky(luminance, width, height);
    const auto copyOf = [&] {
        std::vector<std::vector<float>> planes;
        for (const std::span<const float> plane : rgb) {
            planes.emplace_back(plane.begin(), plane.end());
        }
        return planes;
    };
    // Noise of the luma, with the planes' noises taken as independent: three sigmas of 1 give
    // about 0.75.
    double sigma = std::hypot(0.2126 * skyR.Sigma, 0.7152 * skyG.Sigma, 0.0722 * skyB.Sigma);
    // Written as a negation so that NaN also falls back to the green noise.
    if (!(sigma > 0)) {
        sigma = skyG.Sigma;
    }
    // Without any colour noise the fold would divide by zero: the brightness is kept as it is then too.
    if (!(skyL.Level > 0) || !(skyL.Sigma > 0) || !(skyG.Level > 0) || !(sigma > 0)) {
        return Folded{.Planes = copyOf(), .Note = "Luminance could not be measured, so the RGB brightness was kept."};
    }
    std::array<double, 3> levels{skyR.Level, skyG.Level, skyB.Level};
    std::sort(levels.begin(), levels.end());
    // The middle of the three sky levels becomes the sky of all channels, which leaves it neutral:
    // 100, 120 and 90 give 100.
    const double pedestal = levels[1];

    const std::size_t pixels = PixelCount(width, height);
    // The ratio of the sky levels serves as a first guess; it stands if too few bright pixels are
    // found below.
    double scale = pedestal / skyL.Level;
    {
        const double fallback = scale;
        const std::size_t step = std::max<std::size_t>(1, pixels / 250'000);
        std::vector<double> ratios;
        for (std::size_t i = 0; i < pixels; i += step) {
            const float r = rgb[0][i];
            const float g = rgb[1][i];
            const float b = rgb[2][i];
            const float l = luminance[i];
            if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b) || !std::isfinite(l) || !(l > 0)) {
                continue;
            }
            const double y = Luma(r - skyR.Level, g - skyG.Level, b - skyB.Level);
            const double lum = l - skyL.Level;
            if (y > SignalUnits * sigma && lum > SignalUnits * skyL.Sigma) {
                ratios.push_back(y / lum);
            }
        }
        if (ratios.size() >= MinimumRatios) {
            // The measured scale may differ from the sky guess by a factor of ten at most: a guess
            // of 0.5 allows 0.05 to 5.
            scale = std::clamp(NanOrder::UpperMedian(std::span<double>(ratios)), 0.1 * fallback, 10 * fallback);
        }
    }

    // Pixels skipped below stay 0 in the working planes, which is sky level there, so the
    // smoothing sees plain sky in their place.
    std::vector<std::uint8_t> mask(pixels, 0);
    std::vector<std::vector<float>> work(3, std::vector<float>(pixels, 0.0F));
    std::vector<float> workLuminance(pixels, 0.0F);
    const std::array<double, 3> skies{skyR.Level, skyG.Level, skyB.Level};
    ForRows(height, [&](int y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::size_t i = row; i < row + static_cast<std::size_t>(width); ++i) {
            // Empty means all three channels at or below 0; one clipped channel does not discard
            // the pixel.
            const bool noColour = rgb[0][i] <= 0 && rgb[1][i] <= 0 && rgb[2][i] <= 0;
            if (noColour || !std::isfinite(luminance[i]) || luminance[i] <= 0) {
                continue;
            }
            mask[i] = 1;
            for (int c = 0; c < 3; ++c) {
                work[c][i] = static_cast<float>(rgb[c][i] - skies[c]);
            }
            workLuminance[i] = static_cast<float>(luminance[i] - skyL.Level);
        }
    });
    FoldLuminanceSignal(work[0], work[1], work[2], workLuminance, mask, width, height, scale, sigma);
    std::vector<std::vector<float>> out(3, std::vector<float>(pixels));
    ForRows(height, [&](int y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::size_t i = row; i < row + static_cast<std::size_t>(width); ++i) {
            const bool noColour = rgb[0][i] <= 0 && rgb[1][i] <= 0 && rgb[2][i] <= 0;
            for (int c = 0; c < 3; ++c) {
                if (noColour) {
                    // Exactly 0, without the pedestal, so that the pixel still reads as having no
                    // data.
                    out[c][i] = 0;
                } else if (mask[i] != 0) {
                    out[c][i] = static_cast<float>(work[c][i] + pedestal);
                } else {
                    // Colour without usable luminance keeps its own brightness and only moves to
                    // the common sky, so no step in the background shows at the luminance plane's
                    // border.
                    out[c][i] = static_cast<float>(rgb[c][i] - skies[c] + pedestal);
                }
            }
        }
    });
    return Folded{.Planes = std::move(out),
                  .Note = fmt::format("Luminance folded into RGB (scale \u00d7{}).", culture.Format(scale, "0.00"))};
}

} // namespace LuminanceFold
} // namespace halvorn
