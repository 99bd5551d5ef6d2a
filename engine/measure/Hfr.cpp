#include "measure/Hfr.h"

#include "common/GaussianSigmaPerMad.h"
#include "measure/DataPlane.h"
#include "measure/Stats.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <vector>

namespace halvorn {

namespace {

constexpr double DefaultStarSize = 3; // pixels, for a star without a region size
constexpr double RadiusPerSize = 3;   // the histogram reaches three star sizes out
constexpr int MinRadius = 4;
constexpr int MaxRadius = 40;
constexpr int BinsPerPixel = 2; // half-pixel rings
constexpr int MaxBins = BinsPerPixel * MaxRadius + 1;
constexpr double SmallestSizeShare = 0.5; // of the reference size
constexpr double LargestSizeShare = 2;

// A centre coordinate truncated toward zero. Far-off values are first held where the conversion to int is defined;
// a star that far outside the picture has no pixel within its radius either way.
int TruncatedCentre(double coordinate, int extent) {
    return static_cast<int>(std::clamp(coordinate, -2.0 * MaxRadius, static_cast<double>(extent) + 2.0 * MaxRadius));
}

} // namespace

std::string HfrSummary::ToString() const {
    return fmt::format("HfrSummary(Median={} Spread={} Count={})", Median, Spread, Count);
}

double Hfr::MeasureStar(const FitsImage& image, const Star& star, double fallbackSky) {
    const DataPlane plane = DataPlane::Of(image);
    if (!std::isfinite(star.X) || !std::isfinite(star.Y)) {
        return 0;
    }
    const double sky = star.Background > 0 ? star.Background : fallbackSky;
    const double size = star.Fwhm > 0 ? star.Fwhm : DefaultStarSize;
    const int radius =
        static_cast<int>(std::clamp(std::ceil(RadiusPerSize * size), double{MinRadius}, double{MaxRadius}));
    const int binCount = BinsPerPixel * radius + 1;

    std::array<double, MaxBins> bins{};
    double total = 0;
    const int cx = TruncatedCentre(star.X, plane.Width);
    const int cy = TruncatedCentre(star.Y, plane.Height);
    const int lastRow = std::min(cy + radius, plane.Height - 1);
    const int lastColumn = std::min(cx + radius, plane.Width - 1);
    for (int y = std::max(0, cy - radius); y <= lastRow; ++y) {
        const double dy = y - star.Y;
        for (int x = std::max(0, cx - radius); x <= lastColumn; ++x) {
            const double dx = x - star.X;
            const double distance = std::sqrt(dx * dx + dy * dy);
            const double signal = plane.At(x, y) - sky;
            if (distance > radius || !(signal > 0)) {
                continue;
            }
            const int bin = static_cast<int>(std::floor(BinsPerPixel * distance));
            if (bin < binCount) {
                bins[static_cast<std::size_t>(bin)] += signal;
                total += signal;
            }
        }
    }
    if (!(total > 0)) {
        return 0;
    }

    // The radius is interpolated inside the half-pixel ring where the running sum passes half the total.
    const double half = total / 2;
    double before = 0;
    for (int bin = 0; bin < binCount; ++bin) {
        const double content = bins[static_cast<std::size_t>(bin)];
        if (before + content >= half || bin == binCount - 1) {
            const double share = content > 0 ? (half - before) / content : 0;
            return (bin + share) / BinsPerPixel;
        }
        before += content;
    }
    return 0; // not reached: the last ring always returns
}

HfrSummary Hfr::Measure(const FitsImage& image, std::span<const Star> stars, double fallbackSky, double referenceSize) {
    DataPlane::Of(image); // a malformed picture fails here, before any work is spread over threads
    std::vector<double> radii(stars.size(), 0.0);
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, stars.size()), [&](const tbb::blocked_range<std::size_t>& range) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                const Star& star = stars[i];
                if (star.Saturated) {
                    continue;
                }
                if (referenceSize > 0 &&
                    (star.Fwhm < SmallestSizeShare * referenceSize || star.Fwhm > LargestSizeShare * referenceSize)) {
                    continue;
                }
                radii[i] = MeasureStar(image, star, fallbackSky);
            }
        });

    std::vector<double> kept;
    kept.reserve(radii.size());
    std::copy_if(radii.begin(), radii.end(), std::back_inserter(kept), [](double radius) { return radius > 0; });
    if (kept.empty()) {
        return {};
    }
    const double median = Stats::Median(kept);
    for (double& radius : kept) {
        radius = std::abs(radius - median);
    }
    return HfrSummary{.Median = median,
                      .Spread = GaussianSigmaPerMad * Stats::Median(std::span<double>(kept)),
                      .Count = static_cast<int>(kept.size())};
}

} // namespace halvorn
