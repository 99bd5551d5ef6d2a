/*
 * Derives red and blue gains from measured star colours in two independent ways. The catalogue fit
 * projects catalogue stars into the picture, pairs them with measured ones and averages expected
 * over measured ratios; the locus fit needs no catalogue and shifts the typical star in log colour
 * space. Both take their expected colours from ExpectedRatios and clamp their gains to 0.25 to 4.
 * With too few stars the catalogue fit returns Ok false, while the locus fit returns neutral
 * gains.
 */
#include "process/SpccGainFits.h"

#include "common/GaussianSigmaPerMad.h"
#include "common/NanOrder.h"
#include "common/NumberCulture.h"
#include "process/SpccColourModel.h"
#include "sky/PlateSolution.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace halvorn {

namespace {

constexpr std::size_t FewestFitted = 8;
constexpr std::size_t FewestOnLocus = 6;
constexpr double EdgeMarginPx = 10;
constexpr double SmallestGain = 0.25;
constexpr double LargestGain = 4.0;
constexpr int BiweightRounds = 6;
constexpr double Radians = std::numbers::pi / 180.0;

struct ProjectedStar {
    double X = 0;
    double Y = 0;
    double BpRp = 0;
};

// Takes a copy, because UpperMedian is handed a writable span and the callers' values must stay
// paired with their weights.
double UpperMedianOf(std::vector<double> values) {
    return NanOrder::UpperMedian(std::span<double>(values));
}

bool IsUsable(double value) {
    return value > 0 && std::isfinite(value);
}

std::vector<ProjectedStar> Project(const PlateSolution& plate, std::span<const GaiaCatalogStar> catalogue, int width,
                                   int height) {
    const Wcs wcs = plate.ToWcs();
    // The plate solution may have been made at another size than this picture. With a plate 6000
    // wide and a picture 3000 wide, sx is 2 and plate column 1000 lands on picture column 500.
    const double sx = plate.SensorWidth / static_cast<double>(std::max(1, width));
    const double sy = plate.SensorHeight / static_cast<double>(std::max(1, height));
    std::vector<ProjectedStar> projected;
    projected.reserve(catalogue.size());
    for (const GaiaCatalogStar& star : catalogue) {
        const std::optional<PixelPoint> pixel = wcs.SkyToPixel(star.RaDeg * Radians, star.DecDeg * Radians);
        if (!pixel) {
            continue;
        }
        const double x = pixel->X / sx;
        const double y = pixel->Y / sy;
        // Stars within 10 pixels of the border are dropped, as are those for which SkyToPixel
        // gives no position.
        if (x >= EdgeMarginPx && x < width - EdgeMarginPx && y >= EdgeMarginPx && y < height - EdgeMarginPx) {
            projected.push_back({x, y, star.BpRp});
        }
    }
    return projected;
}

} // namespace

std::string SpccStarMatch::ToString(const NumberCulture& culture) const {
    return fmt::format("SpccStarMatch {{ X = {}, Y = {}, BpRp = {}, MeasuredRg = {}, ExpectedRg = {}, MeasuredBg = {}, "
                       "ExpectedBg = {} }}",
                       culture.RoundTrip(X), culture.RoundTrip(Y), culture.RoundTrip(BpRp),
                       culture.RoundTrip(MeasuredRg), culture.RoundTrip(ExpectedRg), culture.RoundTrip(MeasuredBg),
                       culture.RoundTrip(ExpectedBg));
}

namespace SpccCalibration {

double TrimmedMean(std::span<const double> sorted, double fraction) {
    const std::size_t n = sorted.size();
    if (n == 0) {
        return 0;
    }
    const auto k = static_cast<std::size_t>(std::max(0.0, std::floor(static_cast<double>(n) * fraction)));
    // Covers lists too short to trim and also keeps n - 2 * k from wrapping below zero. Ten values
    // at fraction 0.2 give k = 2 and a mean of the middle six.
    if (n < 2 * k + 3) {
        return sorted[n / 2];
    }
    double sum = 0;
    for (std::size_t i = k; i < n - k; ++i) {
        sum += sorted[i];
    }
    return sum / static_cast<double>(n - 2 * k);
}

double RobustWeightedRatio(std::span<const double> values, std::span<const double> weights, double& scatter) {
    const double median = UpperMedianOf({values.begin(), values.end()});
    std::vector<double> deviations;
    deviations.reserve(values.size());
    for (const double value : values) {
        deviations.push_back(std::abs(value - median));
    }
    scatter = GaussianSigmaPerMad * UpperMedianOf(std::move(deviations));
    // The 2 percent floor keeps the scale above zero when the values agree exactly. If median and
    // scatter are both 0, no value passes the test below and the median is returned.
    const double scale = std::max(0.02 * std::abs(median), 2.5 * scatter);
    double estimate = median;
    for (int round = 0; round < BiweightRounds; ++round) {
        double weighted = 0;
        double total = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The scale stays fixed while the centre moves. With estimate 1.0 and scale 0.1, a
            // value of 1.05 has u = 0.5 and keeps 0.75 * 0.75 = 0.5625 of its weight, while 1.2 is
            // left out of this round but may return in a later one.
            const double u = (values[i] - estimate) / scale;
            if (std::abs(u) < 1) {
                const double w = weights[i] * (1 - u * u) * (1 - u * u);
                weighted += w * values[i];
                total += w;
            }
        }
        if (total > 0) {
            estimate = weighted / total;
        }
    }
    return estimate;
}

CatalogGainFit FitCatalogGains(std::span<const StarColorSample> samples, const PlateSolution& plate,
                               std::span<const GaiaCatalogStar> catalogue, int width, int height,
                               const SpccOptions& options) {
    if (samples.size() < FewestFitted || catalogue.size() < FewestFitted || !plate.HasWcs()) {
        return {};
    }
    const std::vector<ProjectedStar> projected = Project(plate, catalogue, width, height);
    if (projected.size() < FewestFitted) {
        return {};
    }
    const double scaleArcsec = plate.SensorWidth / static_cast<double>(std::max(1, width)) * plate.PixelScaleArcsec;
    // The match radius is 3.8 arcseconds in picture pixels, held to 2.5 to 6: 3.8 pixels at 1
    // arcsecond per pixel, 6 at 0.5. Without a usable scale it is 4.5.
    const double radius = std::min(scaleArcsec > 0 ? std::max(2.5, 3.8 / scaleArcsec) : 4.5, 6.0);
    // A squared distance, like those compared below: the second nearest star must be at least
    // three radii and never less than 9 pixels away, or the measured light could be a blend.
    const double alone = std::max(81.0, 9 * radius * radius);

    auto matches = std::make_shared<std::vector<SpccStarMatch>>();
    std::vector<double> weights;
    for (const StarColorSample& sample : samples) {
        double nearest = std::numeric_limits<double>::infinity();
        double second = std::numeric_limits<double>::infinity();
        const ProjectedStar* match = nullptr;
        for (const ProjectedStar& star : projected) {
            const double d = (star.X - sample.X) * (star.X - sample.X) + (star.Y - sample.Y) * (star.Y - sample.Y);
            if (d < nearest) {
                second = nearest;
                nearest = d;
                match = &star;
            } else if (d < second) {
                second = d;
            }
        }
        if (match == nullptr || nearest > radius * radius || second < alone || match->BpRp < -0.35 ||
            match->BpRp > 2.35) {
            continue;
        }
        const ColourRatios expected = ExpectedRatios(match->BpRp, options);
        // The negated comparisons also reject NaN ratios; a zero measured ratio would divide by
        // zero in the gains.
        if (!(expected.Rg > 0) || !(expected.Bg > 0) || !(sample.Rg > 0) || !(sample.Bg > 0)) {
            continue;
        }
        matches->push_back({sample.X, sample.Y, match->BpRp, sample.Rg, expected.Rg, sample.Bg, expected.Bg});
        // Runs parallel to matches, so both are appended together. A green flux of 10000 weighs
        // 100; at BP-RP 2.05 that is divided by 1.75, leaving about 57.
        double weight = std::sqrt(std::max(1.0, sample.GreenFlux));
        if (match->BpRp > 1.55) {
            weight /= 1 + 1.5 * (match->BpRp - 1.55); // red giants' colours fit the model least
        }
        weights.push_back(weight);
    }
    if (matches->size() < FewestFitted) {
        return {};
    }
    std::vector<double> redGains;
    std::vector<double> blueGains;
    for (const SpccStarMatch& m : *matches) {
        redGains.push_back(m.ExpectedRg / m.MeasuredRg);
        blueGains.push_back(m.ExpectedBg / m.MeasuredBg);
    }
    double redScatter = 0;
    double blueScatter = 0;
    const double red = RobustWeightedRatio(redGains, weights, redScatter);
    const double blue = RobustWeightedRatio(blueGains, weights, blueScatter);
    // The scatter is the mean of both channels' relative scatters, taken before the gains are
    // clamped: 2 percent in red and 4 in blue give 50 * (0.02 + 0.04) = 3.
    return {.Ok = true,
            .Matches = std::move(matches),
            .RedGain = std::clamp(red, SmallestGain, LargestGain),
            .BlueGain = std::clamp(blue, SmallestGain, LargestGain),
            .ScatterPercent = 50 * (redScatter / std::max(1e-6, red) + blueScatter / std::max(1e-6, blue))};
}

ColourGains FitStellarLocusGains(std::span<const StarColorSample> samples, const SpccOptions& options) {
    const auto usableRed = std::count_if(samples.begin(), samples.end(), [](const auto& s) { return IsUsable(s.Rg); });
    const auto usableBlue = std::count_if(samples.begin(), samples.end(), [](const auto& s) { return IsUsable(s.Bg); });
    if (usableRed < static_cast<std::ptrdiff_t>(FewestOnLocus) || usableBlue < static_cast<std::ptrdiff_t>(FewestOnLocus)) {
        return {};
    }
    // Two model colours, one bluer and one redder, give the direction of the locus in the plane of
    // log(Rg) and log(Bg). The white reference sits at the origin there, since its ratios are (1,
    // 1).
    const ColourRatios blueish = ExpectedRatios(0.45, options);
    const ColourRatios reddish = ExpectedRatios(1.15, options);
    double a = std::log(reddish.Rg) - std::log(blueish.Rg);
    double b = std::log(reddish.Bg) - std::log(blueish.Bg);
    const double length = std::hypot(a, b);
    // Two nearly equal points have no direction, so a fixed one is used, towards more red and less
    // blue.
    if (length <= 1e-6) {
        a = 0.62;
        b = -0.78;
    } else {
        a /= length;
        b /= length;
    }
    std::vector<double> along;
    std::vector<double> across;
    for (const StarColorSample& sample : samples) {
        if (IsUsable(sample.Rg) && IsUsable(sample.Bg)) {
            const double x = std::log(sample.Rg);
            const double y = std::log(sample.Bg);
            // Rotates the star's colour into a position along the locus, growing towards red, and
            // an offset across it.
            along.push_back(a * x + b * y);
            across.push_back(-b * x + a * y);
        }
    }
    // The counts above look at each ratio separately, so they can pass although no star has both
    // usable.
    if (along.empty()) {
        return {};
    }
    // Each axis is sorted alone, so an index no longer means the same star in both lists.
    std::sort(along.begin(), along.end(), NanOrder{});
    std::sort(across.begin(), across.end(), NanOrder{});
    const double across0 = TrimmedMean(across, 0.2);
    const std::size_t n = along.size();
    // With q2 - q1 = 0.08 and q3 - q2 = 0.15 the red side exceeds 1.25 * 0.08 = 0.1, so a point
    // just below the median is taken, index 16 of 40. The 0.02 keeps a very tight blue side from
    // triggering this.
    const double q1 = along[n / 4];
    const double q2 = along[n / 2];
    const double q3 = along[3 * n / 4];
    // A long tail towards red (giants, reddened stars) would pull a mean off the typical star.
    const double along0 = q3 - q2 > 1.25 * std::max(0.02, q2 - q1)
                              ? along[static_cast<std::size_t>(std::floor(0.42 * static_cast<double>(n)))]
                              : TrimmedMean(along, 0.2);
    // Rotates the typical point back to log ratios and inverts it: a typical star at (1.25, 0.8)
    // gives gains of 0.8 and 1.25.
    return {std::clamp(std::exp(-(a * along0 - b * across0)), SmallestGain, LargestGain),
            std::clamp(std::exp(-(b * along0 + a * across0)), SmallestGain, LargestGain)};
}

} // namespace SpccCalibration
} // namespace halvorn
