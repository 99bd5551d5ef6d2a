/*
 * Turns a box of pixel values into a centroid and the two widths of its spread. Both public
 * overloads wrap their input in a visitor and hand it to one shared routine, which runs it twice:
 * first for the sum and centroid, then for the second moments about that centroid. The visitor
 * must therefore yield the same values on both runs.
 */
#include "measure/Moments.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fmt/format.h>
#include <stdexcept>

namespace halvorn {

namespace {

constexpr double LeastMajorSigma = 1.0;
constexpr double LeastMinorSigma = 0.1;

// Both forms of Measure share this: forEach(visit) calls visit(x, y, value) for the box's values in raster order.
template <typename ForEach> Moments::Result MeasureValues(const ForEach& forEach, int width, int height) {
    double sum = 0;
    double sumX = 0;
    double sumY = 0;
    forEach([&](int x, int y, double v) {
        sum += v;
        sumX += v * x;
        sumY += v * y;
    });
    // The negated test also catches a NaN sum, which the divisions below would spread into the
    // centroid.
    if (!(sum > 0)) {
        return {.CentroidX = width / 2.0, .CentroidY = height / 2.0, .SigmaMajor = 1, .SigmaMinor = 1};
    }
    const double cx = sumX / sum;
    const double cy = sumY / sum;
    // Second moments about the centroid, in a second pass: summing x^2 and subtracting the mean's square would
    // lose a star's small spread to cancellation.
    double mxx = 0;
    double myy = 0;
    double mxy = 0;
    forEach([&](int x, int y, double v) {
        const double dx = x - cx;
        const double dy = y - cy;
        mxx += v * dx * dx;
        myy += v * dy * dy;
        mxy += v * dx * dy;
    });
    mxx /= sum;
    myy /= sum;
    mxy /= sum;
    const double trace = mxx + myy;
    // The variances along the axes are the eigenvalues of the 2x2 covariance matrix, trace / 2
    // plus and minus root. With mxx = 4, myy = 1 and mxy = 0, root is sqrt(6.25 - 4) = 1.5, the
    // eigenvalues are 4 and 1, and the sigmas 2 and 1. The clamp at 0 keeps rounding from giving
    // sqrt a negative number.
    const double root = std::sqrt(std::max(0.0, trace * trace / 4 - (mxx * myy - mxy * mxy)));
    return {.CentroidX = cx,
            .CentroidY = cy,
            .SigmaMajor = std::max(LeastMajorSigma, std::sqrt(std::abs(trace / 2 + root))),
            .SigmaMinor = std::max(LeastMinorSigma, std::sqrt(std::abs(trace / 2 - root)))};
}

} // namespace

std::string Moments::Result::ToString() const {
    return fmt::format("Moments(CentroidX={} CentroidY={} SigmaMajor={} SigmaMinor={})", CentroidX, CentroidY,
                       SigmaMajor, SigmaMinor);
}

Moments::Result Moments::Measure(std::span<const double> values, int width, int height) {
    // A side of zero or less counts as 0, so such a box accepts only an empty span.
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    const std::size_t h = height > 0 ? static_cast<std::size_t>(height) : 0;
    if (values.size() != w * h) {
        throw std::invalid_argument("Measure: the values do not fill the box");
    }
    const auto forEach = [&](const auto& visit) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                visit(x, y, values[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)]);
            }
        }
    };
    return MeasureValues(forEach, width, height);
}

// Width and height serve only the fallback centre here; the coordinates are not checked against
// them.
Moments::Result Moments::Measure(std::span<const BoxValue> values, int width, int height) {
    const auto forEach = [&](const auto& visit) {
        for (const BoxValue& value : values) {
            visit(value.X, value.Y, value.Value);
        }
    };
    return MeasureValues(forEach, width, height);
}

} // namespace halvorn
