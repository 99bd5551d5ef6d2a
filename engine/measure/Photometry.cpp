#include "measure/Photometry.h"

#include "measure/DataPlane.h"
#include "measure/Stats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <vector>

namespace halvorn {

namespace {

constexpr double SmallestAperture = 3; // pixels
constexpr double AperturePerFwhm = 2.5;
constexpr double RingGap = 2; // pixels between the aperture and the ring, at least
constexpr double RingInnerPerFwhm = 4;
constexpr double SmallestRingWidth = 3; // pixels
constexpr double RingOuterPerFwhm = 6;
constexpr std::size_t FewestRingPixels = 20;
constexpr std::size_t StarsPerRange = 256;

struct Apertures {
    double Radius2 = 0;    // aperture radius squared
    double RingInner2 = 0; // inner ring radius squared
    double RingOuter2 = 0; // outer ring radius squared
    int HalfSize = 0;      // half side of the square that holds the ring
};

double ApertureFlux(const DataPlane& plane, const Star& star, const Apertures& apertures, std::vector<double>& ring) {
    constexpr double NoFlux = std::numeric_limits<double>::quiet_NaN();
    // Nearest integer with halves to even: the default rounding mode, which the program never changes.
    const double cx = std::nearbyint(star.X);
    const double cy = std::nearbyint(star.Y);
    const int half = apertures.HalfSize;
    // Written so that a NaN centre fails too.
    if (!(cx - half >= 0 && cy - half >= 0 && cx + half < plane.Width && cy + half < plane.Height)) {
        return NoFlux;
    }
    const int column = static_cast<int>(cx);
    const int row = static_cast<int>(cy);
    double sum = 0;
    int count = 0;
    ring.clear();
    for (int y = row - half; y <= row + half; ++y) {
        const double dy = y - star.Y;
        const double reach2 = apertures.RingOuter2 - dy * dy;
        if (reach2 < 0) {
            continue;
        }
        // Only the columns within the ring's outer radius can count: the square's corners are passed over.
        const double reach = std::sqrt(reach2);
        const int first = std::max(column - half, static_cast<int>(std::floor(star.X - reach)));
        const int last = std::min(column + half, static_cast<int>(std::ceil(star.X + reach)));
        for (int x = first; x <= last; ++x) {
            const double dx = x - star.X;
            const double distance2 = dx * dx + dy * dy;
            const double value = plane.At(x, y);
            if (distance2 <= apertures.Radius2) {
                sum += value;
                ++count;
            } else if (distance2 >= apertures.RingInner2 && distance2 <= apertures.RingOuter2) {
                ring.push_back(value);
            }
        }
    }
    if (ring.size() < FewestRingPixels) {
        return NoFlux;
    }
    const double flux = sum - Stats::Median(std::span<double>(ring)) * count;
    return flux > 0 ? flux : NoFlux;
}

} // namespace

void Photometry::Measure(const FitsImage& image, std::span<Star> stars, double fwhm) {
    if (!(fwhm > 0)) {
        return;
    }
    const DataPlane plane = DataPlane::Of(image);
    const double radius = std::max(SmallestAperture, AperturePerFwhm * fwhm);
    const double ringInner = std::max(radius + RingGap, RingInnerPerFwhm * fwhm);
    const double ringOuter = std::max(ringInner + SmallestRingWidth, RingOuterPerFwhm * fwhm);
    const double halfSize = std::ceil(ringOuter);
    if (!(2 * halfSize < std::min(plane.Width, plane.Height))) {
        // No star's square fits inside the picture (also keeps the half size a safe int below).
        for (Star& star : stars) {
            star.ApFlux = std::numeric_limits<double>::quiet_NaN();
        }
        return;
    }
    const Apertures apertures{.Radius2 = radius * radius,
                              .RingInner2 = ringInner * ringInner,
                              .RingOuter2 = ringOuter * ringOuter,
                              .HalfSize = static_cast<int>(halfSize)};
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, stars.size(), StarsPerRange),
        [&](const tbb::blocked_range<std::size_t>& range) {
            std::vector<double> ring;
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                Star& star = stars[i];
                star.ApFlux = star.Saturated ? std::numeric_limits<double>::quiet_NaN()
                                             : ApertureFlux(plane, star, apertures, ring);
            }
        },
        tbb::simple_partitioner{});
}

} // namespace halvorn
