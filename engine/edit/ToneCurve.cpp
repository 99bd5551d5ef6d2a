/*
 * Holds a tone curve as a sorted list of points from X = 0 to X = 1 and interpolates it with cubic
 * pieces that do not overshoot between points. Public input passes through Normalised, and the
 * rest relies on what that ensures: at least two points, rising X and Y within 0..1. The point
 * list is const and shared, so the With... methods copy it and build a new curve. Evaluate and
 * BuildLut both take their tangents from Slopes and their values from Hermite.
 */
#include "edit/ToneCurve.h"

#include "common/InvariantNumber.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <stdexcept>

namespace halvorn {

namespace {

// Input coordinates are clamped into the display range; a NaN has no position and reads as 0.
double ClampUnit(double value) {
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

int SignOf(double value) {
    return (value > 0) - (value < 0);
}

std::vector<CurvePoint> Normalised(std::span<const CurvePoint> input) {
    std::vector<CurvePoint> sorted(input.begin(), input.end());
    // Sorted on the values as given (NaN first), so equal X keep their input order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const CurvePoint& a, const CurvePoint& b) {
        // Plain a.X < b.X would not be a valid ordering with NaNs in the list, and the sort's
        // behaviour would be undefined.
        return std::isnan(b.X) ? false : (std::isnan(a.X) || a.X < b.X);
    });
    std::vector<CurvePoint> points;
    points.reserve(sorted.size() + 2);
    for (const CurvePoint& raw : sorted) {
        const CurvePoint point{ClampUnit(raw.X), ClampUnit(raw.Y)};
        // Points closer than the gap merge: the first keeps its X and the last gives its Y. This
        // also keeps the widths that Slopes divides by away from 0.
        if (!points.empty() && point.X - points.back().X < ToneCurve::MinimumGap) {
            points.back().Y = point.Y;
        } else {
            points.push_back(point);
        }
    }
    // A first point near 0 is moved onto it, otherwise (0, 0) is put before it; the right end is
    // treated alike with (1, 1). Empty input so becomes the straight line.
    if (points.empty() || points.front().X > ToneCurve::MinimumGap) {
        points.insert(points.begin(), CurvePoint{0, 0});
    } else {
        points.front().X = 0;
    }
    if (points.back().X < 1 - ToneCurve::MinimumGap) {
        points.push_back(CurvePoint{1, 1});
    } else {
        points.back().X = 1;
    }
    if (points.size() < 2) {
        points.push_back(CurvePoint{1, 1});
    }
    return points;
}

} // namespace

ToneCurve::ToneCurve() : m_points(Identity().m_points) {}

ToneCurve::ToneCurve(std::span<const CurvePoint> points)
    : m_points(std::make_shared<const std::vector<CurvePoint>>(Normalised(points))) {}

// Takes the list as it is, without normalising, so the caller must hand over points already in
// order.
ToneCurve::ToneCurve(std::shared_ptr<const std::vector<CurvePoint>> points) : m_points(std::move(points)) {}

const ToneCurve& ToneCurve::Identity() {
    // Must use the constructor from a shared list: the default constructor calls Identity itself
    // and would enter this initialisation again.
    static const ToneCurve identity(
        std::make_shared<const std::vector<CurvePoint>>(std::vector<CurvePoint>{{0, 0}, {1, 1}}));
    return identity;
}

bool ToneCurve::IsIdentity() const {
    const auto& points = *m_points;
    // X needs no test, since the ends are at 0 and 1. A straight line with a third point on it
    // does not count as the identity.
    return points.size() == 2 && points[0].Y == 0 && points[1].Y == 1;
}

ToneCurve ToneCurve::WithPoint(CurvePoint point) const {
    std::vector<CurvePoint> points = *m_points;
    // Appended last, so after the stable sort it follows a point of equal X and its Y replaces
    // that point's.
    points.push_back(point);
    return ToneCurve(points);
}

ToneCurve ToneCurve::WithMoved(std::size_t index, CurvePoint point) const {
    std::vector<CurvePoint> points = *m_points;
    if (index >= points.size()) {
        throw std::out_of_range(fmt::format("A curve of {} points has no point {} to move.", points.size(), index));
    }
    const std::size_t last = points.size() - 1;
    const double lower = index == 0 ? 0.0 : points[index - 1].X + MinimumGap;
    const double upper = index == last ? 1.0 : points[index + 1].X - MinimumGap;
    // End points move only up and down. An inner point stops one gap short of its neighbours;
    // std::max keeps the clamp's bounds in order when they lie less than two gaps apart.
    const double x =
        (index == 0 || index == last) ? points[index].X : std::clamp(ClampUnit(point.X), lower, std::max(lower, upper));
    points[index] = CurvePoint{x, ClampUnit(point.Y)};
    return ToneCurve(points);
}

ToneCurve ToneCurve::WithoutPoint(std::size_t index) const {
    // The end points cannot be removed; the curve comes back unchanged.
    if (index == 0 || index + 1 >= m_points->size()) {
        return *this;
    }
    std::vector<CurvePoint> points = *m_points;
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(index));
    return ToneCurve(points);
}

// Tangent at an end from the two nearest segments, h0 and delta0 being the width and slope of the
// outer one. A result against the outer slope's sign becomes 0. Where the curve turns, it is held
// to three times the outer slope: equal widths with slopes 0.1 and -1 give 0.65, cut to 0.3.
double ToneCurve::EndSlope(double h0, double h1, double delta0, double delta1) {
    const double t = ((2 * h0 + h1) * delta0 - h0 * delta1) / (h0 + h1);
    if (SignOf(t) != SignOf(delta0)) {
        return 0;
    }
    if (SignOf(delta0) != SignOf(delta1) && std::abs(t) > 3 * std::abs(delta0)) {
        return 3 * delta0;
    }
    return t;
}

std::vector<double> ToneCurve::Slopes() const {
    const auto& p = *m_points;
    const std::size_t n = p.size();
    std::vector<double> h(n - 1);
    std::vector<double> delta(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        h[k] = p[k + 1].X - p[k].X;
        delta[k] = (p[k + 1].Y - p[k].Y) / h[k];
    }
    std::vector<double> slopes(n);
    if (n == 2) {
        slopes[0] = slopes[1] = delta[0];
        return slopes;
    }
    for (std::size_t k = 1; k + 1 < n; ++k) {
        // A peak, a dip or a flat neighbour gets a level tangent, which prevents overshoot and
        // keeps zero slopes out of the divisions below.
        if (delta[k - 1] * delta[k] <= 0) {
            slopes[k] = 0;
        } else {
            const double w1 = 2 * h[k] + h[k - 1];
            const double w2 = h[k] + 2 * h[k - 1];
            // A weighted harmonic mean, which leans to the flatter side. For (0, 0), (0.5, 0.25),
            // (1, 1) the segment slopes are 0.5 and 1.5 and the middle tangent is 3 / (3 + 1) =
            // 0.75; the ends get 0 and 2.
            slopes[k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k]);
        }
    }
    slopes[0] = EndSlope(h[0], h[1], delta[0], delta[1]);
    // The same rule seen from the right, so the last segment comes first. Index n - 3 is valid
    // because two points returned earlier.
    slopes[n - 1] = EndSlope(h[n - 2], h[n - 3], delta[n - 2], delta[n - 3]);
    return slopes;
}

double ToneCurve::Hermite(std::span<const CurvePoint> points, std::span<const double> slopes, std::size_t i, double x) {
    const double h = points[i + 1].X - points[i].X;
    // t runs from 0 to 1 across the segment, so the tangents are multiplied by h. In the curve (0,
    // 0), (0.5, 0.25), (1, 1), x = 0.25 gives 0.125 - 0.125 * 0.5 * 0.75 = 0.078125.
    const double t = (x - points[i].X) / h;
    const double t2 = t * t;
    const double t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * points[i].Y + (t3 - 2 * t2 + t) * h * slopes[i] +
           (-2 * t3 + 3 * t2) * points[i + 1].Y + (t3 - t2) * h * slopes[i + 1];
}

double ToneCurve::Evaluate(double x) const {
    const auto& p = *m_points;
    if (x <= p.front().X) {
        return p.front().Y;
    }
    if (x >= p.back().X) {
        return p.back().Y;
    }
    // Computed anew on each call; BuildLut does it once for a whole table. A NaN x passes both
    // tests above and comes out as NaN.
    const std::vector<double> slopes = Slopes();
    std::size_t i = 0;
    // Stops at the last segment, so that i + 1 stays a valid point.
    while (i < p.size() - 2 && x > p[i + 1].X) {
        ++i;
    }
    return Hermite(p, slopes, i, x);
}

std::vector<float> ToneCurve::BuildLut(int steps) const {
    if (steps < 1) {
        throw std::invalid_argument("A curve's table needs at least one step.");
    }
    // Both ends are included: 4 steps give 5 entries, at 0, 0.25, 0.5, 0.75 and 1.
    std::vector<float> lut(static_cast<std::size_t>(steps) + 1);
    if (IsIdentity()) {
        for (int j = 0; j <= steps; ++j) {
            lut[j] = static_cast<float>(j) / static_cast<float>(steps);
        }
        return lut;
    }
    const auto& p = *m_points;
    const std::vector<double> slopes = Slopes();
    std::size_t i = 0;
    for (int j = 0; j <= steps; ++j) {
        const double a = static_cast<double>(j) / steps;
        // The inputs rise with j, so i only moves forward and the points are walked once for the
        // whole table.
        while (i < p.size() - 2 && a > p[i + 1].X) {
            ++i;
        }
        double value;
        if (p.front().X >= a) {
            value = p.front().Y;
        } else if (p.back().X <= a) {
            value = p.back().Y;
        } else {
            value = Hermite(p, slopes, i, a);
        }
        // Keeps rounding in the cubic from leaving 0..1.
        lut[j] = static_cast<float>(std::clamp(value, 0.0, 1.0));
    }
    return lut;
}

bool ToneCurve::operator==(const ToneCurve& other) const {
    // Curves that share one list are equal without comparing points.
    return m_points == other.m_points || *m_points == *other.m_points;
}

std::size_t ToneCurve::Hash() const {
    std::size_t hash = m_points->size();
    for (const CurvePoint& point : *m_points) {
        hash = hash * 1000003 + point.Hash();
    }
    return hash;
}

std::string ToneCurve::ToString() const {
    std::string points;
    for (const CurvePoint& point : *m_points) {
        points +=
            fmt::format("{}({}, {})", points.empty() ? "" : ", ", FormatRoundTrip(point.X), FormatRoundTrip(point.Y));
    }
    return fmt::format("ToneCurve {{ Points = [{}] }}", points);
}

} // namespace halvorn
