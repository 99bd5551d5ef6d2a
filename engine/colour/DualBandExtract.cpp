/*
 * Derives emission-line planes from the colour planes of a dual-band stack. Split and
 * CombineOiiiPlanes both measure each plane's sky, have BlueToGreen find the factor that brings
 * blue to green's scale, and average the two by inverse noise variance. Split also subtracts the
 * red leak and puts its results on a pedestal, while CombineOiiiPlanes keeps green's sky level.
 * The statistics must come first, as weights and offsets are fixed before the parallel row loops.
 */
#include "colour/DualBandExtract.h"

#include "colour/NarrowbandStatistics.h"
#include "common/NanOrder.h"
#include "common/NumberCulture.h"
#include "common/OperationErrors.h"

#include <fmt/format.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace halvorn {

namespace {

constexpr std::size_t RatioSamples = 400'000;
constexpr std::size_t RatioMinimum = 200;
constexpr double BrightSigmas = 8;
constexpr double SmallestPedestal = 100;
constexpr double GreenLeak = 0.08;
constexpr double BlueLeak = 0.03;

// Exactly 0 stands for no data. Negative values count, and NaN, which differs from 0, is caught by
// the second test.
bool Counts(float value) {
    return value != 0 && std::isfinite(value);
}

struct PlaneSky {
    double Level = 0;
    double Noise = 0;
};

PlaneSky SkyOf(std::span<const float> plane, int width, int height) {
    return PlaneSky{.Level = NarrowbandStatistics::SkyOf(plane, width, height),
                    .Noise = NarrowbandStatistics::Spread(plane, width, height)};
}

} // namespace

std::string DualBandPlanes::ToString() const {
    return fmt::format("DualBandPlanes {{ Line = {} values, Oiii = {} values, LineSigma = {}, OiiiSigma = {}, "
                       "Note = {} }}",
                       Line.size(), Oiii.size(), LineSigma, OiiiSigma, Note);
}

namespace DualBandExtract {

double BlueToGreen(std::span<const float> green, std::span<const float> blue, double greenSky, double greenNoise,
                   double blueSky, double blueNoise, std::size_t pixels) {
    // 24,000,000 pixels give step 60.
    const std::size_t step = std::max<std::size_t>(1, pixels / RatioSamples);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < pixels; i += step) {
        if (!Counts(green[i]) || !Counts(blue[i])) {
            continue;
        }
        const double g = green[i] - greenSky;
        const double b = blue[i] - blueSky;
        // Both planes must stand 8 noise units above their sky: with noise 5, more than 40. As the
        // noises are positive, b is too, so the division below is defined.
        if (g > BrightSigmas * greenNoise && b > BrightSigmas * blueNoise) {
            ratios.push_back(g / b);
        }
    }
    // Too few bright pixels for a trustworthy median leave blue unscaled.
    if (ratios.size() < RatioMinimum) {
        return 1;
    }
    return std::clamp(NanOrder::UpperMedian(std::span<double>(ratios)), 0.25, 4.0);
}

DualBandPlanes Split(std::span<const std::span<const float>> planes, int width, int height,
                     const std::string& lineName, const NumberCulture& culture) {
    if (planes.size() != 3) {
        throw std::invalid_argument("A dual-band stack needs red, green and blue planes.");
    }
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (const std::span<const float> plane : planes) {
        if (plane.size() != pixels) {
            throw std::invalid_argument("The planes of the dual-band stack are not of the given size.");
        }
    }
    const PlaneSky red = SkyOf(planes[0], width, height);
    const PlaneSky green = SkyOf(planes[1], width, height);
    const PlaneSky blue = SkyOf(planes[2], width, height);
    // Written as a negation so that NaN is refused too; the noises become divisors below.
    if (!(red.Noise > 0) || !(green.Noise > 0) || !(blue.Noise > 0)) {
        throw InvalidOperation("The sky noise of the dual-band stack could not be measured.");
    }
    const double k = BlueToGreen(planes[1], planes[2], green.Level, green.Noise, blue.Level, blue.Noise, pixels);
    // Scaling blue by k scales its noise as well. With noises 3 and 2 and k = 2, blue's becomes 4:
    // the weights 1/9 and 1/16 give shares 0.64 and 0.36 and a combined noise of 2.4.
    const double wG = 1 / (green.Noise * green.Noise);
    const double wB = 1 / (k * blue.Noise * k * blue.Noise);
    const double omegaG = wG / (wG + wB);
    const double omegaB = wB / (wG + wB);
    const double oiiiSigma = 1 / std::sqrt(wG + wB);
    // Sky-subtracted values scatter around 0, so both outputs are lifted by one shared level: a
    // green sky of 40 gives 100, one of 900 stays 900.
    const double pedestal = std::max(SmallestPedestal, green.Level);
    DualBandPlanes out{.Line = std::vector<float>(pixels, static_cast<float>(pedestal)),
                       .Oiii = std::vector<float>(pixels, static_cast<float>(pedestal)),
                       .LineSigma = red.Noise,
                       .OiiiSigma = oiiiSigma,
                       .Note = {}};
    tbb::parallel_for(0, height, [&](int y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::size_t i = row; i < row + static_cast<std::size_t>(width); ++i) {
            const float r = planes[0][i];
            const float g = planes[1][i];
            const float b = planes[2][i];
            // One channel without data leaves both outputs at the pedestal they were filled with,
            // even the line plane, which needs red alone.
            if (!Counts(r) || !Counts(g) || !Counts(b)) {
                continue;
            }
            const double f = r - red.Level;
            out.Line[i] = static_cast<float>(f + pedestal);
            // Red within 2 noise units of its sky is not subtracted, which keeps its noise out of
            // OIII. With noise 10 and f = 520 the excess is 500: green loses 40 and blue 15.
            const double excess = std::max(0.0, f - 2 * red.Noise);
            out.Oiii[i] = static_cast<float>((g - green.Level - GreenLeak * excess) * omegaG +
                                             omegaB * k * (b - blue.Level - BlueLeak * excess) + pedestal);
        }
    });
    // The noise ratio compares with the quieter plane after scaling, so in the example above it is
    // 2.4 / 3 = 0.80.
    out.Note = fmt::format("{} from the red; OIII from green and blue (blue \u00d7{}, noise {}\u00d7 the better of "
                           "the two)",
                           lineName, culture.Format(k, "0.00"),
                           culture.Format(oiiiSigma / std::min(green.Noise, k * blue.Noise), "0.00"));
    return out;
}

std::pair<std::vector<float>, double> CombineOiiiPlanes(std::span<const float> green, std::span<const float> blue,
                                                        int width, int height) {
    const PlaneSky g = SkyOf(green, width, height);
    const PlaneSky b = SkyOf(blue, width, height);
    // Without both noises no weights can be formed, so green goes back unchanged with its own
    // noise, which may itself be unusable.
    if (!(g.Noise > 0) || !(b.Noise > 0)) {
        return {std::vector<float>(green.begin(), green.end()), g.Noise};
    }
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const double k = BlueToGreen(green, blue, g.Level, g.Noise, b.Level, b.Noise, pixels);
    const double wG = 1 / (g.Noise * g.Noise);
    const double wB = 1 / (k * b.Noise * k * b.Noise);
    // Pixels with data in neither plane keep this 0, the no-data value.
    std::vector<float> out(pixels, 0.0F);
    tbb::parallel_for(0, height, [&](int y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::size_t i = row; i < row + static_cast<std::size_t>(width); ++i) {
            const bool hasGreen = Counts(green[i]);
            const bool hasBlue = Counts(blue[i]);
            const double e = green[i] - g.Level;
            const double f = (blue[i] - b.Level) * k;
            if (hasGreen && hasBlue) {
                out[i] = static_cast<float>((f * wB + e * wG) / (wG + wB) + g.Level);
            } else if (hasGreen) {
                out[i] = green[i];
            } else if (hasBlue) {
                // Blue alone is moved to green's scale and sky: with k = 2, blue sky 50 and green
                // sky 80, a value of 60 becomes 100.
                out[i] = static_cast<float>(f + g.Level);
            }
        }
    });
    // The noise returned is that of pixels averaged from both planes; those filled from one plane
    // keep that plane's noise.
    return {std::move(out), 1 / std::sqrt(wG + wB)};
}

} // namespace DualBandExtract
} // namespace halvorn
