/*
 * Turns four points into five edge ratios and a hash key. FromPoints and FromVectors measure six
 * edges and four distances from the centre, in pixels or radians, and hand them to Build, which
 * rejects degenerate shapes and forms the sorted ratios. BinsOf quantises the ratios and HashBins
 * makes one key of the bins, while ProbeBins lists further bin sets to look up when a measured
 * ratio lies near a bin edge. The bin width, the ratio order and the hash steps all decide the
 * key, so changing one makes stored keys unreachable.
 */
#include "solve/Pattern.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace halvorn {

namespace {

constexpr double BinWidth = 0.01;
constexpr double SmallestRatio = 0.05;     // below it two stars nearly coincide
constexpr double SmallestAreaShare = 0.02; // below it (of the longest edge squared) the stars nearly make a line
constexpr double SmallestCentreNorm2 = 1e-24;

// The edges of the six point pairs, in the fixed edge order, and the four triangles as triples of edge indices.
constexpr std::array<std::array<int, 2>, Pattern::EdgeCount> EdgePoints = {
    {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}};
// Triangle i is the one without point i: edges 3, 4 and 5 join points 1, 2 and 3. The indices
// depend on the order of EdgePoints.
constexpr std::array<std::array<int, 3>, 4> Triangles = {{{3, 4, 5}, {1, 2, 5}, {0, 2, 4}, {0, 1, 3}}};

double Angle(const V3& a, const V3& b) {
    const V3 cross = V3::Cross(a, b);
    // Unlike an arccosine of the dot product, this keeps its precision for very small angles, and
    // the vectors need not have unit length.
    return std::atan2(std::sqrt(V3::Dot(cross, cross)), V3::Dot(a, b));
}

// Heron's formula in the form that stays accurate for needle-thin triangles.
double TriangleArea(double a, double b, double c) {
    std::array<double, 3> sides = {a, b, c};
    std::sort(sides.begin(), sides.end(), [](double x, double y) { return x > y; });
    const auto [p, q, r] = sides;
    // The brackets matter and need p >= q >= r. Sides 5, 4, 3 give 6 * 4 * 2 * 12 = 576, so the
    // area is 0.25 * 24 = 6.
    const double product = (p + (q - r)) * ((p - q) + r) * (r - (p - q)) * (q + r + p);
    // Rounding can push the product of a flat triangle below zero, where the root would be NaN.
    return product > 0 ? 0.25 * std::sqrt(product) : 0.0;
}

template <class T> void RequireFour(std::span<const T> items) {
    if (items.size() < static_cast<size_t>(Pattern::PointCount)) {
        throw std::out_of_range(fmt::format("A star pattern needs four points, not {}", items.size()));
    }
}

} // namespace

std::string Pattern::Invariant::ToString() const {
    return fmt::format("Invariant {{ Valid = {}, Ratios = [{}], Order = [{}], Scale = {} }}", Valid,
                       fmt::join(Ratios, ", "), fmt::join(Order, ", "), Scale);
}

Pattern::Invariant Pattern::FromPoints(std::span<const PixelPoint> points) {
    RequireFour(points);
    std::array<double, EdgeCount> edges{};
    for (int e = 0; e < EdgeCount; ++e) {
        const PixelPoint& a = points[EdgePoints[e][0]];
        const PixelPoint& b = points[EdgePoints[e][1]];
        edges[e] = std::hypot(a.X - b.X, a.Y - b.Y);
    }
    const double centreX = (points[0].X + points[1].X + points[2].X + points[3].X) / 4;
    const double centreY = (points[0].Y + points[1].Y + points[2].Y + points[3].Y) / 4;
    std::array<double, PointCount> radial{};
    for (int i = 0; i < PointCount; ++i) {
        radial[i] = std::hypot(points[i].X - centreX, points[i].Y - centreY);
    }
    return Build(edges, radial);
}

Pattern::Invariant Pattern::FromVectors(std::span<const V3> vectors) {
    RequireFour(vectors);
    std::array<double, EdgeCount> edges{};
    for (int e = 0; e < EdgeCount; ++e) {
        edges[e] = Angle(vectors[EdgePoints[e][0]], vectors[EdgePoints[e][1]]);
    }
    V3 centre = vectors[0] + vectors[1] + vectors[2] + vectors[3];
    const double norm2 = V3::Dot(centre, centre);
    // Directions that cancel out have no mean direction to normalise, so they make an invalid
    // pattern.
    if (!std::isfinite(norm2) || norm2 < SmallestCentreNorm2) {
        return {};
    }
    centre = centre.Normalized();
    std::array<double, PointCount> radial{};
    for (int i = 0; i < PointCount; ++i) {
        radial[i] = Angle(vectors[i], centre);
    }
    return Build(edges, radial);
}

Pattern::Invariant Pattern::Build(const std::array<double, EdgeCount>& edges,
                                  const std::array<double, PointCount>& radial) {
    const auto finite = [](double v) { return std::isfinite(v); };
    // A NaN would slip through the comparisons below and break the ordering that the sort relies
    // on.
    if (!std::all_of(edges.begin(), edges.end(), finite) || !std::all_of(radial.begin(), radial.end(), finite)) {
        return {};
    }
    // The first of equally long edges counts as the longest; a tie then gives a ratio of 1.
    int longest = 0;
    double longestEdge = 0;
    for (int e = 0; e < EdgeCount; ++e) {
        if (edges[e] > longestEdge) {
            longestEdge = edges[e];
            longest = e;
        }
    }
    // Four coinciding points have no longest edge to divide by. The square must be finite too,
    // because the area test uses it.
    if (!(longestEdge > 0) || !std::isfinite(longestEdge * longestEdge)) {
        return {};
    }

    Invariant result;
    int next = 0;
    for (int e = 0; e < EdgeCount; ++e) {
        // Skipped by index, not by length, so an equally long edge stays and there are exactly
        // five ratios.
        if (e != longest) {
            result.Ratios[next++] = edges[e] / longestEdge;
        }
    }
    std::sort(result.Ratios.begin(), result.Ratios.end());
    // After the sort the first ratio is the smallest: with a longest edge of 100 pixels, an edge
    // under 5 pixels rejects the pattern.
    if (result.Ratios[0] < SmallestRatio) {
        return {};
    }

    double largestArea = 0;
    for (const auto& triangle : Triangles) {
        largestArea = std::max(largestArea, TriangleArea(edges[triangle[0]], edges[triangle[1]], edges[triangle[2]]));
    }
    // With a longest edge of 100, the largest triangle must cover at least 0.02 * 100 * 100 = 200.
    if (largestArea < SmallestAreaShare * longestEdge * longestEdge) {
        return {};
    }

    // A stable insertion sort, so that points equally far from the centre keep their input order.
    result.Order = {0, 1, 2, 3};
    for (int i = 1; i < PointCount; ++i) {
        const std::uint32_t point = result.Order[i];
        int j = i;
        // The strict comparison is what leaves ties in place.
        while (j > 0 && radial[result.Order[j - 1]] > radial[point]) {
            result.Order[j] = result.Order[j - 1];
            --j;
        }
        result.Order[j] = point;
    }
    result.Valid = true;
    result.Scale = longestEdge;
    return result;
}

std::uint8_t Pattern::BinOf(double ratio) {
    // A division, not a multiplication by 100: the nearest double to 0.47 must fall in bin 46 as stored keys expect.
    const double bin = std::floor(ratio / BinWidth);
    // NaN and negative values must be caught before the cast, which is undefined for values that
    // the integer type cannot hold.
    if (std::isnan(bin) || bin < 0) {
        return 0;
    }
    // A ratio of 1 gives 100 and is clamped to 99, so it shares that bin with 0.995.
    return static_cast<std::uint8_t>(std::min(bin, static_cast<double>(BinCount - 1)));
}

Pattern::Bins Pattern::BinsOf(const std::array<double, RatioCount>& ratios) {
    Bins bins{};
    for (int i = 0; i < RatioCount; ++i) {
        bins[i] = BinOf(ratios[i]);
    }
    return bins;
}

std::uint64_t Pattern::HashBins(std::span<const std::uint8_t> bins) {
    std::uint64_t key = 0;
    for (const std::uint8_t bin : bins) {
        // Bins up to 99 fit in 7 bits, so five of them fill 35 bits without overlap; bins 1 and 2
        // alone would pack to 1 * 128 + 2 = 130. The mixing steps below are each reversible, so
        // different sets of five bins never share a key.
        key = (key << 7) | (bin & 0x7Fu);
    }
    key ^= key >> 30;
    key *= 0xBF58476D1CE4E5B9ull;
    key ^= key >> 27;
    key *= 0x94D049BB133111EBull;
    key ^= key >> 31;
    return key;
}

std::vector<Pattern::Bins> Pattern::ProbeBins(const std::array<double, RatioCount>& ratios, double tolerance) {
    const Bins exact = BinsOf(ratios);
    std::array<int, RatioCount> uncertain{};      // the ratios that have a neighbouring bin to try, in index order
    std::array<std::uint8_t, RatioCount> other{}; // that neighbouring bin
    int uncertainCount = 0;
    for (int i = 0; i < RatioCount; ++i) {
        const int bin = exact[i];
        const double ratio = ratios[i];
        // With a tolerance of 0.005, a ratio of 0.432 lies 0.002 above the lower edge of bin 43
        // and also tries bin 42, while 0.438 tries bin 44. The lower edge is tested first and a
        // ratio gets at most one neighbour, which keeps the total to 2^5 = 32 sets. Bins 0 and 99
        // have no neighbour on their outer side.
        if (bin > 0 && tolerance > ratio - bin * BinWidth) {
            other[uncertainCount] = static_cast<std::uint8_t>(bin - 1);
        } else if (bin < BinCount - 1 && tolerance > (bin + 1) * BinWidth - ratio) {
            other[uncertainCount] = static_cast<std::uint8_t>(bin + 1);
        } else {
            continue;
        }
        uncertain[uncertainCount++] = i;
    }

    std::vector<Bins> sets;
    sets.reserve(size_t{1} << uncertainCount);
    // Bit j of the mask switches the j-th uncertain ratio to its neighbour. Mask 0 switches none,
    // which puts the exact bins first; two uncertain ratios give four sets.
    for (unsigned mask = 0; mask < (1u << uncertainCount); ++mask) {
        Bins bins = exact;
        for (int j = 0; j < uncertainCount; ++j) {
            if ((mask >> j) & 1u) {
                bins[uncertain[j]] = other[j];
            }
        }
        sets.push_back(bins);
    }
    return sets;
}

} // namespace halvorn
