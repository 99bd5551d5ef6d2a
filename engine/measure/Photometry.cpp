/*
 * Measures star brightness by summing the pixels in a circle and subtracting a sky level taken
 * from a surrounding ring. Measure derives one set of radii from the frame's FWHM and applies it
 * to the stars in parallel, while ApertureFlux does the work for a single position under whatever
 * options it is given. NaN stands for no usable flux throughout.
 */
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

// The fixed pixel sizes take over for small stars. An FWHM of 1 gives radius 3, ring 5 to 8; an
// FWHM of 4 gives radius 10, ring 16 to 24.
constexpr double SmallestAperture = 3; // pixels
constexpr double AperturePerFwhm = 2.5;
constexpr double RingGap = 2; // pixels between the aperture and the ring, at least
constexpr double RingInnerPerFwhm = 4;
constexpr double SmallestRingWidth = 3; // pixels
constexpr double RingOuterPerFwhm = 6;
constexpr std::size_t FewestRingPixels = 20;
constexpr std::size_t StarsPerRange = 256;

} // namespace

// The caller owns the ring buffer, which is cleared on entry, so one vector can serve many stars
// but not two threads at once.
double Photometry::ApertureFlux(const DataPlane& plane, double x, double y, const Ring& options,
                                std::vector<double>& ring) {
    constexpr double NoFlux = std::numeric_limits<double>::quiet_NaN();
    // Nearest integer with halves to even: the default rounding mode, which the program never changes.
    const double cx = std::nearbyint(x);
    const double cy = std::nearbyint(y);
    const double half = std::ceil(options.BoxReach);
    // Written so that a NaN position or reach fails too; inside the plane the half size is a safe int.
    if (!(half >= 0 && cx - half >= 0 && cy - half >= 0 && cx + half < plane.Width && cy + half < plane.Height)) {
        return NoFlux;
    }
    const int column = static_cast<int>(cx);
    const int row = static_cast<int>(cy);
    const int halfSize = static_cast<int>(half);
    const double radius2 = options.Radius * options.Radius;
    const double inner2 = options.RingInner * options.RingInner;
    const double outer2 = options.RingOuter * options.RingOuter;
    double sum = 0;
    int count = 0;
    ring.clear();
    for (int py = row - halfSize; py <= row + halfSize; ++py) {
        // Distances run from the star's fractional position; only the pixel box is centred on the
        // rounded one.
        const double dy = py - y;
        int first = column - halfSize;
        int last = column + halfSize;
        if (!options.WholeSquareSound) {
            // Only the columns within the ring's outer radius can count: the square's corners are passed over.
            const double reach2 = outer2 - dy * dy;
            // The row lies wholly outside the ring, and sqrt must not see a negative number.
            if (reach2 < 0) {
                continue;
            }
            const double reach = std::sqrt(reach2);
            // Rounding outward keeps border columns for the exact distance test below: x = 100.4
            // with reach 5 scans 95 to 106. As the scan is cut to the ring's outer radius, an
            // aperture wider than that would lose pixels.
            first = std::max(first, static_cast<int>(std::floor(x - reach)));
            last = std::min(last, static_cast<int>(std::ceil(x + reach)));
        }
        for (int px = first; px <= last; ++px) {
            const float value = plane.At(px, py);
            // In this mode one bad pixel rejects the star even in a corner that neither the
            // aperture nor the ring uses. Zeros are tested only in this mode.
            if (options.WholeSquareSound && (std::isnan(value) || (options.ZeroIsNoData && value == 0))) {
                return NoFlux;
            }
            const double dx = px - x;
            const double distance2 = dx * dx + dy * dy;
            // A pixel counts whole or not at all, by its centre. Those between the aperture and
            // the ring join neither, which keeps the star's wings out of the sky level.
            if (distance2 <= radius2) {
                sum += value;
                ++count;
            } else if (distance2 >= inner2 && distance2 <= outer2) {
                ring.push_back(value);
            }
        }
    }
    if (ring.size() < options.FewestRingPixels || count == 0) {
        return NoFlux;
    }
    const std::span<double> sky(ring);
    double level = 0;
    switch (options.Sky) {
    case SkyLevel::Median:
        level = Stats::Median(sky);
        break;
    case SkyLevel::UpperMedian:
        level = Stats::UpperMedian(sky);
        break;
    case SkyLevel::LowerQuartile:
        level = Stats::Select(sky, sky.size() / 4);
        break;
    }
    if (options.SkyShareInFloat) {
        // The product is rounded to float before the subtraction, so the low digits can differ
        // from the double path below.
        return sum - static_cast<double>(static_cast<float>(count) * static_cast<float>(level));
    }
    return sum - level * count;
}

void Photometry::Measure(const FitsImage& image, std::span<Star> stars, double fwhm) {
    // A zero, negative or NaN FWHM leaves existing ApFlux values untouched, unlike the case below,
    // which overwrites them.
    if (!(fwhm > 0)) {
        return;
    }
    const DataPlane plane = DataPlane::Of(image);
    const double radius = std::max(SmallestAperture, AperturePerFwhm * fwhm);
    const double ringInner = std::max(radius + RingGap, RingInnerPerFwhm * fwhm);
    const double ringOuter = std::max(ringInner + SmallestRingWidth, RingOuterPerFwhm * fwhm);
    const double halfSize = std::ceil(ringOuter);
    // A square spans 2 * halfSize + 1 pixels, so a half size of 8 needs sides of at least 17.
    if (!(2 * halfSize < std::min(plane.Width, plane.Height))) {
        // No star's square fits inside the picture.
        for (Star& star : stars) {
            star.ApFlux = std::numeric_limits<double>::quiet_NaN();
        }
        return;
    }
    const Ring options{.Radius = radius,
                       .RingInner = ringInner,
                       .RingOuter = ringOuter,
                       .BoxReach = ringOuter,
                       .FewestRingPixels = FewestRingPixels,
                       .Sky = SkyLevel::Median};
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, stars.size(), StarsPerRange),
        [&](const tbb::blocked_range<std::size_t>& range) {
            // Each range has its own buffer and writes only its own stars, so no locking is
            // needed.
            std::vector<double> ring;
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                Star& star = stars[i];
                // The 0 for a saturated star becomes NaN on the next line, as do zero and negative
                // fluxes.
                const double flux = star.Saturated ? 0 : ApertureFlux(plane, star.X, star.Y, options, ring);
                star.ApFlux = flux > 0 ? flux : std::numeric_limits<double>::quiet_NaN();
            }
        },
        tbb::simple_partitioner{});
}

} // namespace halvorn
