// Gaussian-weighted star shapes: ellipticity, adaptive FWHM, blend rejection and the field rotation they show.
#include "common/GaussianSigmaPerMad.h"
#include "measure/FrameAnalyzer.h"

#include "measure/Rounding.h"
#include "measure/Star.h"
#include "measure/Stats.h"
#include "pictures/FitsImage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <numeric>
#include <vector>

namespace halvorn {

namespace {

constexpr double FwhmPerSigma = 2.3548;
// Floor for the weight's sigma in pixels; it takes over for a star size below about 1.88.
constexpr double MinWeightSigma = 1.2;
constexpr double WeightSizeFactor = 1.5;
constexpr double SizeToSigma = 2.355;
// At 4 sigmas the Gaussian weight has fallen to about 0.0003, so cutting the box off there loses
// almost nothing.
constexpr double HalfBoxSigmas = 4;
constexpr int AdaptiveSteps = 6;
constexpr double AdaptiveLimit = 0.9;       // a moment this close to the weight's is no star
constexpr double AdaptiveTolerance = 0.001; // relative change of the variance that ends the iteration
constexpr double SpreadOutlier = 2;         // spreads above this many medians are not single stars
constexpr double RareBlendShare = 0.3;      // blends below this share of the stars are dropped
constexpr double BlendPeakSigmas = 5;
constexpr double BlendSecondShare = 0.25;
constexpr double BlendDipShare = 0.1;
constexpr double BlendDipSigmas = 3;
constexpr double OuterRadiusShare = 0.6;
constexpr std::size_t MinRotationStars = 20;

// One measured star, held until the frame-wide medians and counts are known. Spread is the
// weighted variance along the narrower axis, so plain elongation does not raise it but a blob that
// is wide in both directions does.
struct KeptShape {
    std::size_t Index = 0;
    double E1 = 0;
    double E2 = 0;
    double Spread = 0;
    bool Blend = false;
};

// Halves go to the even integer under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double value) {
    return static_cast<int>(std::nearbyint(value));
}

} // namespace

// Works in two passes. The first measures each candidate alone in a square box and sets its WFwhm;
// the second rejects outliers against the whole set and fills WEllip and WAngle of the survivors.
// The returned pairs run from the brightest star down.
std::vector<EllipticityPair> FrameAnalyzer::MeasureWeightedShapes(const FitsImage& image, std::span<Star> stars,
                                                                  double size, int maximum) {
    const int width = image.Width;
    const int height = image.Height;
    // The row pointers below assume width x height values in row order, so a shorter buffer is
    // turned away here.
    if (image.Data.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return {};
    }
    // For a size of 4 pixels the sigma is 1.5 * 4 / 2.355 = 2.55, the half box e = ceil(10.19) =
    // 11 and the box is n = 23 pixels wide.
    const double sw = std::max(MinWeightSigma, WeightSizeFactor * size / SizeToSigma);
    const int e = static_cast<int>(std::ceil(HalfBoxSigmas * sw));
    const int n = 2 * e + 1;

    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < stars.size(); ++i) {
        if (!stars[i].Saturated) {
            candidates.push_back(i);
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&stars](std::size_t a, std::size_t b) { return stars[a].Flux > stars[b].Flux; });
    // The cut comes before the border test, so bright stars too near the edge use up places that
    // fainter ones do not refill. A negative maximum counts as 0.
    if (candidates.size() > static_cast<std::size_t>(std::max(0, maximum))) {
        candidates.resize(static_cast<std::size_t>(std::max(0, maximum)));
    }

    std::vector<double> box(static_cast<std::size_t>(n) * n);
    std::vector<double> ring;
    std::vector<double> ringSorted;
    std::vector<KeptShape> kept;
    for (const std::size_t index : candidates) {
        Star& star = stars[index];
        const int cx = RoundHalfEven(star.X);
        const int cy = RoundHalfEven(star.Y);
        // The whole box must lie inside the image, as the copy below does no clipping.
        if (!std::isfinite(star.X) || !std::isfinite(star.Y) || cx - e < 0 || cy - e < 0 || cx + e >= width ||
            cy + e >= height) {
            continue;
        }
        for (int i = 0; i < n; ++i) {
            const float* row = image.Data.data() + static_cast<std::size_t>(cy - e + i) * width + (cx - e);
            std::copy(row, row + n, box.begin() + static_cast<std::ptrdiff_t>(i) * n);
        }
        ring.clear();
        for (int j = 0; j < n; ++j) {
            ring.push_back(box[static_cast<std::size_t>(j)]);
        }
        for (int j = 0; j < n; ++j) {
            ring.push_back(box[static_cast<std::size_t>(n - 1) * n + j]);
        }
        // The first and last rows already hold the corners, so the sides skip them and each border
        // pixel counts once: 88 values for n = 23.
        for (int i = 1; i < n - 1; ++i) {
            ring.push_back(box[static_cast<std::size_t>(i) * n]);
            ring.push_back(box[static_cast<std::size_t>(i) * n + n - 1]);
        }
        // The median gets a writable span, so it works on a copy; ring itself goes on to IsBlend.
        // The result b is the local background.
        ringSorted = ring;
        const double b = Stats::Median(std::span<double>(ringSorted));

        // Offset of the star's true centre from the box's middle pixel, at most half a pixel: X =
        // 10.3 gives cx = 10 and dx0 = 0.3. Without it the moments would be taken around the wrong
        // point.
        const double dx0 = star.X - cx;
        const double dy0 = star.Y - cy;
        double s = 0;
        double sxx = 0;
        double syy = 0;
        double sxy = 0;
        for (int i = 0; i < n; ++i) {
            const double dy = i - e - dy0;
            for (int j = 0; j < n; ++j) {
                const double dx = j - e - dx0;
                const double a =
                    std::exp(-(dx * dx + dy * dy) / (2 * sw * sw)) * (box[static_cast<std::size_t>(i) * n + j] - b);
                s += a;
                sxx += a * dx * dx;
                syy += a * dy * dy;
                sxy += a * dx * dy;
            }
        }
        // Written as a negation so that a NaN sum is rejected along with zero and negative ones.
        if (!(s > 0)) {
            continue;
        }
        // The trace of the moment matrix; half of it is the mean variance per axis, the starting
        // value for AdaptiveFwhm.
        const double t = sxx / s + syy / s;
        if (!(t > 0)) {
            continue;
        }
        star.WFwhm = AdaptiveFwhm(box, n, e, dx0, dy0, b, t / 2, sw);
        // With variances 5 and 3 and no cross term, t = 8, e1 = 0.25, e2 = 0 and the length is
        // 0.25. The spread is then 0.75 * 8 / 2 = 3, the smaller variance.
        const double e1 = (sxx / s - syy / s) / t;
        const double e2 = 2 * (sxy / s) / t;
        const double length = std::sqrt(e1 * e1 + e2 * e2);
        kept.push_back({index, e1, e2, (1 - length) * t / 2, IsBlend(box, n, b, ring)});
    }
    if (kept.empty()) {
        return {};
    }

    std::vector<double> spreads(kept.size());
    std::transform(kept.begin(), kept.end(), spreads.begin(), [](const KeptShape& k) { return k.Spread; });
    // The median may reorder spreads, which is harmless because the loop below reads Spread from
    // kept.
    const double medianSpread = Stats::Median(std::span<double>(spreads));
    const auto blends =
        static_cast<double>(std::count_if(kept.begin(), kept.end(), [](const KeptShape& k) { return k.Blend; }));
    const double keptCount = static_cast<double>(kept.size());

    std::vector<EllipticityPair> pairs;
    for (const KeptShape& shape : kept) {
        Star& star = stars[shape.Index];
        // A rejected star keeps the WFwhm from the first pass but gets no ellipticity and adds no
        // pair.
        if (medianSpread > 0 && shape.Spread > SpreadOutlier * medianSpread) {
            continue;
        }
        // With 100 kept stars, 29 blends are dropped but 31 stay: doubling that frequent may
        // belong to the frame rather than to chance neighbours.
        if (shape.Blend && RareBlendShare * keptCount > blends) {
            star.WFwhm = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        star.WEllip = std::sqrt(shape.E1 * shape.E1 + shape.E2 * shape.E2);
        star.WAngle = AngleOf(shape.E1, shape.E2);
        pairs.push_back({shape.E1, shape.E2});
    }
    return pairs;
}

// Looks for the Gaussian weight whose variance equals the star's own. A star of variance v seen
// through a weight of variance w shows m = v * w / (v + w), so each step solves for v, makes it
// the new weight and measures m again. A star that cannot be fitted gives NaN.
double FrameAnalyzer::AdaptiveFwhm(std::span<const double> box, int n, int e, double dx0, double dy0, double b,
                                   double m, double sw) {
    double w = sw * sw;
    for (int step = 0; step < AdaptiveSteps; ++step) {
        // At m = 0.9 w the star's variance would be 9 w, and at m = w the division below would be
        // by zero.
        if (!(m > 0) || m >= AdaptiveLimit * w) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        const double v = m * w / (w - m);
        // A matched weight shows half its variance: w = 4 and m = 2 give v = 4, so the result is
        // 2.3548 * 2 = 4.71 pixels.
        if (std::abs(v - w) < AdaptiveTolerance * w) {
            return FwhmPerSigma * std::sqrt(v);
        }
        w = v;
        double s = 0;
        double sr = 0;
        for (int i = 0; i < n; ++i) {
            const double dy = i - e - dy0;
            for (int j = 0; j < n; ++j) {
                const double dx = j - e - dx0;
                const double r2 = dx * dx + dy * dy;
                const double a = std::exp(-r2 / (2 * w)) * (box[static_cast<std::size_t>(i) * n + j] - b);
                s += a;
                sr += a * r2;
            }
        }
        if (!(s > 0)) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        // sr sums the squared distance over both axes, hence the half to get a variance per axis.
        m = 0.5 * sr / s;
    }
    // Steps ran out before the tolerance was met; the last moment still gives one more estimate if
    // it passes the same limits.
    if (m > 0 && AdaptiveLimit * w > m) {
        return FwhmPerSigma * std::sqrt(m * w / (w - m));
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// Tells whether the box holds a second bright peak that is separated from the highest one by a
// real dip. It works on a 3x3 mean with the background removed, so single noisy pixels rarely form
// peaks.
bool FrameAnalyzer::IsBlend(std::span<const double> box, int n, double b, std::span<const double> ring) {
    const auto at = [n](int row, int column) { return static_cast<std::size_t>(row) * n + column; };
    std::vector<double> smooth(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 1; i < n - 1; ++i) {
        for (int j = 1; j < n - 1; ++j) {
            double sum = 0;
            for (int di = -1; di <= 1; ++di) {
                for (int dj = -1; dj <= 1; ++dj) {
                    sum += box[at(i + di, j + dj)];
                }
            }
            smooth[at(i, j)] = sum / 9 - b;
        }
    }
    std::vector<double> deviations(ring.size());
    std::transform(ring.begin(), ring.end(), deviations.begin(), [b](double value) { return std::abs(value - b); });
    // The mean of 9 independent pixels has a third of their noise, hence the division by 3.
    const double noise = GaussianSigmaPerMad * Stats::Median(std::span<double>(deviations)) / 3;

    struct Peak {
        int Row = 0;
        int Column = 0;
        double Value = 0;
    };
    std::vector<Peak> peaks;
    // Starting two pixels in keeps each neighbour inside the smoothed area; the outermost pixels
    // of smooth stay 0 and would look like dips.
    for (int i = 2; i < n - 2; ++i) {
        for (int j = 2; j < n - 2; ++j) {
            const double value = smooth[at(i, j)];
            if (!(value > BlendPeakSigmas * noise)) {
                continue;
            }
            bool highest = true;
            for (int di = -1; di <= 1 && highest; ++di) {
                for (int dj = -1; dj <= 1; ++dj) {
                    // The peak must be strictly above all eight neighbours, so a plateau of equal
                    // values gives no peak.
                    if ((di != 0 || dj != 0) && !(value > smooth[at(i + di, j + dj)])) {
                        highest = false;
                        break;
                    }
                }
            }
            if (highest) {
                peaks.push_back({i, j, value});
            }
        }
    }
    if (peaks.size() < 2) {
        return false;
    }
    std::size_t main = 0;
    for (std::size_t k = 1; k < peaks.size(); ++k) {
        if (peaks[k].Value > peaks[main].Value) {
            main = k;
        }
    }
    const Peak& top = peaks[main];
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        const Peak& other = peaks[k];
        if (k == main || !(other.Value >= BlendSecondShare * top.Value)) {
            continue;
        }
        double lowest = std::numeric_limits<double>::infinity();
        // Samples nine points at tenths of the line between the peaks, ends left out. Each rounded
        // point stays within the rectangle the two peaks span, so the index is in range.
        for (int step = 1; step <= 9; ++step) {
            const double f = step / 10.0;
            const int row = RoundHalfEven(top.Row + f * (other.Row - top.Row));
            const int column = RoundHalfEven(top.Column + f * (other.Column - top.Column));
            lowest = std::min(lowest, smooth[at(row, column)]);
        }
        // The dip must beat both limits: for a second peak of 100 and a noise of 2 the larger
        // limit is 10, so the lowest point has to be below 90.
        if (std::max(BlendDipShare * other.Value, BlendDipSigmas * noise) < other.Value - lowest) {
            return true;
        }
    }
    return false;
}

// Averages how far outer stars are stretched across the radius, after taking off the mean
// ellipticity (e1m, e2m). Positive means tangential, negative radial.
std::optional<double> FrameAnalyzer::FieldRotation(std::span<const Star> stars, int width, int height, double e1m,
                                                   double e2m) {
    const double cx = (width - 1) / 2.0;
    const double cy = (height - 1) / 2.0;
    // For 4001 x 3001 pixels the half diagonal is 2500, so stars at least 1500 from the centre
    // count.
    const double outer = OuterRadiusShare * std::sqrt(cx * cx + cy * cy);
    double sum = 0;
    std::size_t count = 0;
    for (const Star& star : stars) {
        // Skips stars without a measured ellipticity; the negated comparison also drops NaN
        // positions.
        if (std::isnan(star.WEllip) || !(std::hypot(star.X - cx, star.Y - cy) >= outer)) {
            continue;
        }
        const double phi = std::atan2(star.Y - cy, star.X - cx);
        // An ellipse looks the same after half a turn, so angles are doubled. A star right of the
        // centre (phi = 0) with WEllip 0.2 at 90 degrees and a zero mean adds +0.2.
        const double theta = 2 * star.WAngle * std::numbers::pi / 180;
        sum += -((star.WEllip * std::cos(theta) - e1m) * std::cos(2 * phi) +
                 (star.WEllip * std::sin(theta) - e2m) * std::sin(2 * phi));
        ++count;
    }
    if (count < MinRotationStars) {
        return std::nullopt;
    }
    return RoundDecimals(sum / static_cast<double>(count), 3);
}

} // namespace halvorn
