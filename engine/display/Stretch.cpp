/*
 * Fits a display curve to the sky of a picture and turns pixel values into levels from 0 to 1 with
 * it. Build thins the pixels and hands them to Fit, which divides by the maximum, reads order
 * statistics from the sorted sample and chooses the midtone or beta meant to bring the sky to the
 * target. Level repeats that division for one value and LevelAt applies the shape of the curve.
 * Rows of colour pixels run four at a time through a StretchTable, and LevelRgb takes the pixels
 * the lanes leave over. A fitted curve's Black, White, Median and Noise are fractions of its
 * Maximum.
 */
#include "display/Stretch.h"

#include "common/FloatLanes.h"
#include "common/GaussianSigmaPerMad.h"
#include "common/NanOrder.h"
#include "display/FiniteMaximum.h"
#include "display/LevelRgb.h"
#include "display/RgbLanes.h"
#include "display/SortedDeviation.h"
#include "display/StretchTable.h"

#include <fmt/format.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace halvorn {

namespace {

// The 5th percentile of a Gaussian lies 1.65 sigma below its median.
constexpr double SigmasBelowMedianAtP5 = 1.65;
constexpr int FewestPositiveForPercentile = 16;
constexpr double MinimumNormalisedSky = 1e-6;
constexpr double MaximumNormalisedSky = 0.999999;
// The toe grows as 0.52 of the sky's place between black and white and stops at 0.18, which a sky
// of about 0.346 reaches.
constexpr double LargestToe = 0.18;
constexpr double ToePerSky = 0.52;
constexpr double SmallestHyperbolicBeta = 0.1;
constexpr double LargestHyperbolicBeta = 1e7;
constexpr int HyperbolicBisections = 48;
// The cubic toe of the plain curve covers at most half the range; the hyperbolic toe is used below 0.95.
constexpr double PlainToeLimit = 0.5;
constexpr double HyperbolicToeLimit = 0.95;
constexpr double NegligibleToe = 1e-9;
constexpr double NegligibleDenominator = 1e-12;

double Clamp01(double value) {
    return std::clamp(value, 0.0, 1.0);
}

// The rank Percentile reads in an ascending array of n > 0 elements: (n - 1) p rounded half away from zero.
std::size_t PercentileRank(std::size_t n, double p) {
    // n must not be 0, as n - 1 would wrap round. Four elements at p = 0.5 give 1.5, rounded to
    // rank 2, so the median of an even count is the upper one.
    const double last = static_cast<double>(n - 1);
    return static_cast<std::size_t>(std::clamp(std::round(last * p), 0.0, last));
}

// The rank FirstPositivePercentile reads when the positive tail of n elements starts at `start`; none when fewer
// than 16 elements are positive.
std::optional<std::size_t> FirstPositiveRank(std::size_t n, std::size_t start, double p) {
    const std::size_t remaining = n - start;
    if (remaining < FewestPositiveForPercentile) {
        return std::nullopt;
    }
    // The percentile is counted inside the positive tail only. With n = 100, start = 20 and p =
    // 0.05 the offset is round(79 x 0.05) = 4, which makes the rank 24.
    const double offset = std::round(static_cast<double>(remaining - 1) * p);
    return static_cast<std::size_t>(
        std::clamp(static_cast<double>(start) + offset, static_cast<double>(start), static_cast<double>(n - 1)));
}

// The median of |s - median| over a sample sorted in the NaN-first order, as Percentile(sorted deviations, 0.5)
// would give it: read from the sorted sample when it holds only numbers, else from the deviations themselves.
double MedianDeviation(std::span<const double> sorted, double median) {
    if (sorted.empty()) {
        return 0;
    }
    const std::size_t rank = PercentileRank(sorted.size(), 0.5);
    // Checking the two ends is enough: in this order a NaN or minus infinity would stand at the
    // front and plus infinity at the back.
    if (std::isfinite(sorted.front()) && std::isfinite(sorted.back()) && std::isfinite(median)) {
        return SortedDeviationAt(sorted, median, rank);
    }
    std::vector<double> deviations(sorted.size());
    std::transform(sorted.begin(), sorted.end(), deviations.begin(),
                   [median](double value) { return std::abs(value - median); });
    // An infinite value minus an infinite median is NaN, and a plain less-than is no valid
    // ordering once NaN is present, so the selection needs NanOrder.
    std::nth_element(deviations.begin(), deviations.begin() + static_cast<std::ptrdiff_t>(rank), deviations.end(),
                     NanOrder{});
    return deviations[rank];
}

constexpr std::size_t PixelLanes = 4;


// Stretch::LevelRgbRow, compiled for AVX2 and for any x86-64. Each step of LevelRgb runs in four lanes, in its
// order; a pixel that leaves early keeps its plain levels, and the rare pixel whose brightest channel is rolled off
// is done alone.
[[gnu::target_clones("avx2", "default")]] void LevelRgbLanes(const StretchTable& table, const float* red,
                                                             const float* green, const float* blue, std::size_t count,
                                                             double keep, Stretch::Rgb* out) {
    // Two scales run side by side below: sky is in pixel values, like r, g, b and luma, while
    // skyLevel and lumaFloor are on the 0 to 1 scale of the levels. Differences are only taken
    // within one scale.
    const Stretch::Curve& curve = table.Of();
    const double maximum = curve.Maximum;
    const double sky = Stretch::SkyOf(curve);
    const double skyLevel = table.SkyLevel();
    const double lumaFloor = StarColourLift::LumaFloor(skyLevel);
    std::size_t i = 0;
    for (; i + PixelLanes <= count; i += PixelLanes) {
        // The copies load four floats from any address, so the rows need no special alignment.
        Floats4 redLanes, greenLanes, blueLanes;
        std::memcpy(&redLanes, red + i, sizeof redLanes);
        std::memcpy(&greenLanes, green + i, sizeof greenLanes);
        std::memcpy(&blueLanes, blue + i, sizeof blueLanes);
        const Doubles4 r = __builtin_convertvector(redLanes, Doubles4);
        const Doubles4 g = __builtin_convertvector(greenLanes, Doubles4);
        const Doubles4 b = __builtin_convertvector(blueLanes, Doubles4);
        const Doubles4 luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        const Doubles4 plainR = table.LevelFour(r), plainG = table.LevelFour(g), plainB = table.LevelFour(b);
        const Doubles4 lumaLevel = table.LevelFour(luma);
        // std::max(a, b) is a < b ? b : a, and std::clamp(v, 0, 1) is v < 0 ? 0 : 1 < v ? 1 : v; the same
        // comparisons run here lane by lane, so NaN and ties come out as they do there.
        const Doubles4 zero{}, one = zero + 1.0;
        // Curve.Noise is a fraction of the maximum, so it is scaled back to pixel values. A curve
        // without noise uses a tenth of the pixel's luma excess over the sky instead, but at least
        // a millionth of the maximum.
        const Doubles4 smallNoise = zero + 1e-6 * maximum, lumaNoise = 0.1 * (luma - sky);
        const Doubles4 noise =
            curve.Noise > 0 ? zero + curve.Noise * maximum : (smallNoise < lumaNoise ? lumaNoise : smallNoise);
        const Doubles4 dr = r - sky, dg = g - sky, db = b - sky, dLuma = luma - sky;
        const Doubles4 largerRG = dr < dg ? dg : dr;
        const Doubles4 largest = StarColourLift::BrightestShare * (largerRG < db ? db : largerRG);
        const Doubles4 tinyNoise = zero + 1e-12;
        // The excess over the sky is counted in units of noise. Taking the larger of the luma
        // excess and a share of the brightest channel's excess lets a strongly coloured pixel
        // count even when its luma is low.
        const Doubles4 signal = (dLuma < largest ? largest : dLuma) / (tinyNoise < noise ? noise : tinyNoise);
        const Doubles4 signalPart = (signal - StarColourLift::SignalFrom) / StarColourLift::SignalRamp;
        const Doubles4 lumaPart = (lumaLevel - lumaFloor) / StarColourLift::LumaRamp;
        const Doubles4 weight = (signalPart < 0.0   ? zero
                                 : 1.0 < signalPart ? one
                                                    : signalPart) *
                                (lumaPart < 0.0   ? zero
                                 : 1.0 < lumaPart ? one
                                                  : lumaPart);
        // Marks the pixels that keep their plain levels. Their lanes still run through everything
        // below, and the mask discards the result at the end.
        const Longs4 plain = (signal <= StarColourLift::SignalFrom) | (lumaLevel <= 1e-6) | (weight <= 0.0);
        // One gain for all three channels keeps the ratios of their excesses over the sky, and so
        // the colour. With skyLevel 0.2, lumaLevel 0.6 and a luma excess of 100 the gain is 0.004,
        // so a channel excess of 150 becomes level 0.8 and one of 50 becomes 0.4. The floor under
        // dLuma prevents a division by zero or by a negative excess.
        const Doubles4 lift = lumaLevel - skyLevel, smallestExcess = zero + 1e-9 * maximum;
        const Doubles4 gain = (lift < zero ? zero : lift) / (dLuma < smallestExcess ? smallestExcess : dLuma);
        const Doubles4 levelR = skyLevel + gain * dr, levelG = skyLevel + gain * dg, levelB = skyLevel + gain * db;
        // A channel far enough below the sky would get a negative level; it is cut to 0, and so is
        // a NaN, because the comparison fails for it.
        const Doubles4 keptR = zero < levelR ? levelR : zero;
        const Doubles4 keptG = zero < levelG ? levelG : zero;
        const Doubles4 keptB = zero < levelB ? levelB : zero;
        const Doubles4 keptRG = keptR < keptG ? keptG : keptR;
        const Doubles4 peak = keptRG < keptB ? keptB : keptRG;
        // Marks pixels whose brightest channel passes 0.92 while the luma level is still below it
        // and not yet at white. The lanes do not roll them off.
        const Longs4 rolled = (peak > 0.92) & (lumaLevel < 0.999) & (peak - lumaLevel > 1e-6);
        const Doubles4 brightRG = r < g ? g : r;
        const Doubles4 bright = (brightRG < b ? b : brightRG) / maximum;
        const Doubles4 highlightPart = (bright - StarColourLift::HighlightFrom) / StarColourLift::HighlightRamp;
        const Doubles4 highlight = highlightPart < 0.0 ? zero : 1.0 < highlightPart ? one : highlightPart;
        // Both weights pass through 3w^2 - 2w^3, which starts and ends flat, so no edge shows
        // where the lift sets in: 0.25 becomes about 0.16 and 0.5 stays 0.5. The highlight term
        // then takes back part of the blend for pixels near the maximum.
        const Doubles4 blend =
            keep * (weight * weight * (3.0 - 2.0 * weight)) *
            (1.0 - StarColourLift::HighlightHold * (highlight * highlight * (3.0 - 2.0 * highlight)));
        const Doubles4 mixedR = plainR + (keptR - plainR) * blend;
        const Doubles4 mixedG = plainG + (keptG - plainG) * blend;
        const Doubles4 mixedB = plainB + (keptB - plainB) * blend;
        const Doubles4 outR = plain ? plainR : mixedR < 0.0 ? zero : 1.0 < mixedR ? one : mixedR;
        const Doubles4 outG = plain ? plainG : mixedG < 0.0 ? zero : 1.0 < mixedG ? one : mixedG;
        const Doubles4 outB = plain ? plainB : mixedB < 0.0 ? zero : 1.0 < mixedB ? one : mixedB;
        RgbLanes{.Red = outR, .Green = outG, .Blue = outB}.Store(out + i);
        // This must follow the store, since it overwrites the lanes' result for these pixels.
        // Plain pixels are left out because their stored levels are already final.
        const Longs4 alone = ~plain & rolled;
        if ((alone[0] | alone[1] | alone[2] | alone[3]) != 0) {
            for (std::size_t k = 0; k < PixelLanes; ++k) {
                if (alone[k] != 0) {
                    out[i + k] = Stretch::LevelRgb(table, r[k], g[k], b[k], keep, 0, 1, 1, 1);
                }
            }
        }
    }
    // The last count mod 4 pixels, too few to fill the lanes.
    for (; i < count; ++i) {
        out[i] = Stretch::LevelRgb(table, red[i], green[i], blue[i], keep, 0, 1, 1, 1);
    }
}

} // namespace

std::string Stretch::Curve::ToString() const {
    return fmt::format("Curve(Maximum={} Black={} Midtone={} White={} Median={} Noise={} Beta={} Toe={})", Maximum,
                       Black, Midtone, White, Median, Noise, Beta, Toe);
}

std::string Stretch::Rgb::ToString() const {
    return fmt::format("Rgb(Red={} Green={} Blue={})", Red, Green, Blue);
}

std::vector<double> Stretch::Sample(std::span<const float> values, int width, int height, int step) {
    assert(step >= 1 && values.size() >= static_cast<std::size_t>(width) * height);
    // Rounded up, since column 0 always counts: a width of 10 at step 3 reads columns 0, 3, 6 and
    // 9. The product is only an upper bound for the sample, as gaps and values of 0 or less are
    // dropped.
    const std::size_t columns = (static_cast<std::size_t>(width) + step - 1) / step;
    const std::size_t rows = (static_cast<std::size_t>(height) + step - 1) / step;
    std::vector<double> sample;
    sample.reserve(columns * rows);
    for (int y = 0; y < height; y += step) {
        const std::size_t rowStart = static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; x += step) {
            const float value = values[rowStart + x];
            if (std::isfinite(value) && value > 0) {
                sample.push_back(value);
            }
        }
    }
    return sample;
}

// The values must already be ascending; nothing here checks it.
double Stretch::Percentile(std::span<const double> sorted, double p) {
    return sorted.empty() ? 0 : sorted[PercentileRank(sorted.size(), p)];
}

double Stretch::FirstPositivePercentile(std::span<const double> sorted, double p) {
    const auto firstPositive = std::find_if(sorted.begin(), sorted.end(), [](double value) { return value > 0; });
    const auto rank = FirstPositiveRank(sorted.size(), static_cast<std::size_t>(firstPositive - sorted.begin()), p);
    return rank ? sorted[*rank] : 0;
}

double Stretch::Mtf(double m, double x) {
    if (x <= 0) {
        return 0;
    }
    if (x >= 1) {
        return 1;
    }
    // At x = m the formula below gives exactly one half. With m = 0.5 it returns x unchanged,
    // which is why that midtone stands for no midtone step.
    if (std::abs(x - m) < NegligibleDenominator) {
        return 0.5;
    }
    return (m - 1) * x / ((2 * m - 1) * x - m);
}

double Stretch::Hyperbolic(double beta, double toe, double x) {
    if (x <= 0) {
        return 0;
    }
    if (x >= 1) {
        return 1;
    }
    // A beta of 0, below 0 or NaN means no stretch, so the input comes back as it is.
    if (!(beta > 0)) {
        return x;
    }
    double y = 0;
    if (toe > NegligibleToe && toe < HyperbolicToeLimit) {
        // This foot is smaller than asinh(beta x toe), so the arcsine branch carried on down to x
        // = 0 would turn negative. The cubic takes over below the toe and runs to 0 instead.
        // Dividing by span puts x = 1 at level 1.
        const double foot = 0.88 * std::asinh(0.92 * beta * toe);
        const double span = std::asinh((1 - toe) * beta) + foot;
        if (span <= NegligibleDenominator) {
            return x;
        }
        if (x < toe) {
            // The cubic meets the arcsine branch at u = 1 with the same value.
            const double u = x / toe;
            y = (0.38 * u + 0.32 * u * u + 0.3 * u * u * u) * foot / span;
        } else {
            y = (std::asinh((x - toe) * beta) + foot) / span;
        }
    } else {
        // Without the cubic the foot is the full arcsine, which cancels the shifted one at x = 0
        // and gives 0 there. With beta 10 and toe 0, x = 0.1 gives 0.881 / 2.998, about 0.29.
        const double foot = std::asinh(beta * toe);
        const double span = std::asinh((1 - toe) * beta) + foot;
        if (span <= NegligibleDenominator) {
            return x;
        }
        y = (std::asinh((x - toe) * beta) + foot) / span;
    }
    return Clamp01(y);
}

double Stretch::SolveHyperbolicBeta(double x, double toe, double target) {
    // A sky already at or above the target needs no lifting, so the mildest curve is taken.
    if (x >= target) {
        return SmallestHyperbolicBeta;
    }
    double low = SmallestHyperbolicBeta;
    double high = LargestHyperbolicBeta;
    for (int i = 0; i < HyperbolicBisections; ++i) {
        // The range spans eight powers of ten, so it is halved by ratio and not by difference; the
        // first midpoint is sqrt(0.1 x 1e7) = 1000. A target that no beta in the range reaches
        // ends the search next to a limit, without an error.
        const double mid = std::sqrt(low * high);
        if (Hyperbolic(mid, toe, x) < target) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return std::sqrt(low * high);
}

Stretch::Curve Stretch::Build(std::span<const float> values, int width, int height, int step, double target,
                              double blackSigma, double white, bool hyperbolic, double skyFloor, double noiseFloor,
                              double noiseRatio) {
    // The sample is thinned by step, but the maximum comes from the whole picture, so a peak
    // between the sampled pixels still sets the scale.
    return Fit(Sample(values, width, height, step),
               FiniteMaximum(values.first(static_cast<std::size_t>(width) * height)), target, blackSigma, white,
               hyperbolic, skyFloor, noiseFloor, noiseRatio);
}

Stretch::Curve Stretch::Fit(std::vector<double> sample, double maximum, double target, double blackSigma, double white,
                            bool hyperbolic, double skyFloor, double noiseFloor, double noiseRatio) {
    // A maximum of 0, below 0 or NaN can't be divided by, so a curve with no black cut and a
    // neutral midtone is returned.
    if (!(maximum > 0)) {
        return Curve{.Maximum = 1, .Black = 0, .Midtone = 0.5, .White = 1};
    }
    for (double& value : sample) {
        value /= maximum;
    }

    // Only five order statistics of the sample are used; a parallel sort finds them sooner than selections would,
    // and a sample handed over in order is only checked.
    tbb::parallel_sort(sample.begin(), sample.end(), NanOrder{});
    const std::size_t n = sample.size();
    // After the sort, the count of values that are not positive, NaN included, is also the index
    // of the first positive one.
    const auto start = static_cast<std::size_t>(
        std::count_if(sample.begin(), sample.end(), [](double value) { return !(value > 0); }));
    const auto rank03 = FirstPositiveRank(n, start, 0.003);
    const auto rank5 = FirstPositiveRank(n, start, 0.05);
    const auto rank20 = FirstPositiveRank(n, start, 0.2);
    double median = n > 0 ? sample[PercentileRank(n, 0.5)] : 0;
    double noise = GaussianSigmaPerMad * MedianDeviation(sample, median);
    const double p03 = rank03 ? sample[*rank03] : 0;
    const double p5 = rank5 ? sample[*rank5] : 0;
    const double p20 = rank20 ? sample[*rank20] : 0;

    if (std::isfinite(skyFloor) && skyFloor > 0) {
        const double sky = skyFloor / maximum;
        // A given sky can only lower the median, never raise it.
        if (sky > 0 && sky < median) {
            median = sky;
        }
        if (std::isfinite(noiseFloor) && noiseFloor > 0) {
            const double given = noiseFloor / maximum;
            const double fromP5 = (p5 > 0 && median > p5) ? (median - p5) / SigmasBelowMedianAtP5 : 0;
            const double fromP20 = p20 > median ? (p20 - median) * 0.42 : 0;
            // The noise measured from the sample is replaced here, not combined. The largest
            // estimate wins: a median of 0.10 with p5 at 0.067 suggests 0.033 / 1.65 = 0.02. p20
            // helps when the given sky has pulled the median below it.
            noise = std::max({given, fromP5, fromP20});
        }
    }

    double dark = p03;
    if (noiseRatio > 1 && p03 > 0) {
        // Moves the dark level further from the median, by noiseRatio times the distance to p03
        // and at least 1.6 noise. Median 0.10, p03 0.08, noise 0.01 and ratio 1.5 give 0.10 - 0.03
        // = 0.07.
        dark = std::max(1e-9, median - std::max(noiseRatio * std::max(median - p03, 0.0), 1.6 * noise));
    }

    const double whitePoint = std::clamp(white, 0.001, 1.0);
    double blackNoise = noise;
    // Taken when a black point 2.8 noises below the median would lie above 96% of the dark level
    // and so cut into the darkest sky. With median 0.10, noise 0.01 and dark 0.07 the floor is
    // 0.0615, and blackNoise becomes 0.01375, so a blackSigma of -2.8 lands on that floor. The
    // curve still reports the unchanged noise.
    if (blackSigma < 0 && dark > 0 && median - 2.8 * noise > 0.96 * dark) {
        const double floor = std::max(0.0, std::min(dark - 0.85 * noise, median - 2.4 * noise));
        if (median > floor) {
            blackNoise = (median - floor) / 2.8;
        }
    }
    // Black stays below 99% of white, so the divisions by white minus black, here and in Level,
    // have a positive divisor.
    const double black = std::clamp(median + blackSigma * blackNoise, 0.0, 0.99 * whitePoint);
    double sky = std::clamp(median - black, MinimumNormalisedSky, MaximumNormalisedSky) / (whitePoint - black);
    // Clamped again because the division can pass 1 when the median lies above the white point. A
    // sky of exactly 0 or 1 would leave no curve to solve for.
    sky = std::clamp(sky, MinimumNormalisedSky, MaximumNormalisedSky);
    const double toe = std::clamp(ToePerSky * sky, 0.0, LargestToe);

    // Mtf gives its own inverse for the midtone: target 0.25 and sky 0.02 give about 0.058, and
    // Mtf(0.058, 0.02) is 0.25 again. Beta 0 is what makes LevelAt take the plain branch.
    if (!hyperbolic) {
        return Curve{.Maximum = maximum,
                     .Black = black,
                     .Midtone = Mtf(target, sky),
                     .White = whitePoint,
                     .Median = median,
                     .Noise = noise,
                     .Beta = 0,
                     .Toe = toe};
    }
    const double clampedTarget = std::clamp(target, 0.01, 0.9);
    return Curve{.Maximum = maximum,
                 .Black = black,
                 .Midtone = 0.5,
                 .White = whitePoint,
                 .Median = median,
                 .Noise = noise,
                 .Beta = SolveHyperbolicBeta(sky, toe, clampedTarget),
                 .Toe = toe};
}

double Stretch::Level(const Curve& curve, double value) {
    const double u = value / curve.Maximum;
    // A NaN value fails this test too and becomes black.
    if (!(u > curve.Black)) {
        return 0;
    }
    return LevelAt(curve, (u - curve.Black) / (curve.White - curve.Black));
}

double Stretch::LevelAt(const Curve& curve, double c) {
    if (c <= 0) {
        return 0;
    }
    if (c >= 1) {
        return 1;
    }
    if (curve.Beta > 0) {
        const double y = Hyperbolic(curve.Beta, curve.Toe, c);
        return curve.Midtone == 0.5 ? y : Mtf(curve.Midtone, y);
    }
    if (curve.Toe > NegligibleToe) {
        // For a fitted curve the knee is the sky's own place, up to 0.346. The cubic darkens what
        // lies below it and returns the knee itself at t = 1, as 0.42 + 0.58 = 1, so the sky still
        // meets the target and the curve has no jump.
        const double knee = std::min(PlainToeLimit, curve.Toe / ToePerSky);
        if (c < knee) {
            const double t = c / knee;
            c = knee * t * (0.42 + 0.58 * t * t);
        }
    }
    return Mtf(curve.Midtone, c);
}

std::uint8_t Stretch::Map(const Curve& curve, double value) {
    const double scaled = 255 * Level(curve, value);
    if (!(scaled > 0)) {
        return 0;
    }
    // In the default rounding mode halves go to the even number, so level 0.5 gives 127.5 and then
    // 128.
    return static_cast<std::uint8_t>(std::min(255.0, std::nearbyint(scaled)));
}

void Stretch::LevelRgbRow(const StretchTable& table, std::span<const float> red, std::span<const float> green,
                          std::span<const float> blue, double keep, std::span<Rgb> out) {
    assert(red.size() >= out.size() && green.size() >= out.size() && blue.size() >= out.size());
    // The lanes have no branch for a keep of 0 or less, so such a row goes through LevelRgb pixel
    // by pixel.
    if (keep <= 0) {
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = LevelRgb(table, red[i], green[i], blue[i], keep, 0, 1, 1, 1);
        }
        return;
    }
    LevelRgbLanes(table, red.data(), green.data(), blue.data(), out.size(), keep, out.data());
}

double Stretch::SkyOf(const Curve& curve) {
    // Back in pixel values. Black replaces a median below it, so the sky never lies under the
    // point where levels start.
    return std::max(curve.Median, curve.Black) * curve.Maximum;
}

Stretch::Rgb Stretch::LevelRgb(const Curve& curve, double red, double green, double blue, double keep, double tint,
                               double tintRed, double tintGreen, double tintBlue) {
    return LevelRgbOf(
        curve, [&curve](double value) { return Level(curve, value); }, red, green, blue, keep, tint, tintRed, tintGreen,
        tintBlue);
}

Stretch::Rgb Stretch::LevelRgb(const StretchTable& table, double red, double green, double blue, double keep,
                               double tint, double tintRed, double tintGreen, double tintBlue) {
    return LevelRgbOf(
        table.Of(), [&table](double value) { return table.Level(value); }, red, green, blue, keep, tint, tintRed,
        tintGreen, tintBlue);
}

} // namespace halvorn
