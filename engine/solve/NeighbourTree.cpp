/*
 * Answers nearest-neighbour queries with a k-d tree that has no node objects: the tree is the
 * arrangement of point indices in m_order. Build puts the median of a range at its middle, with
 * lower points before it and higher ones after. Search walks the tree by the same arithmetic, so
 * both must agree on LeafSize and on how a range is split. Nearest turns the angle into a squared
 * chord, has Search fill a bounded heap, then sorts that heap into the answer.
 */
#include "solve/NeighbourTree.h"

#include <tbb/parallel_invoke.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace halvorn {

namespace {

constexpr std::int64_t LeafSize = 8;
constexpr std::int64_t ParallelBuildSize = 16384; // halves of larger ranges are built at once

double Coordinate(const V3& v, int axis) {
    return axis == 0 ? v.X : (axis == 1 ? v.Y : v.Z);
}

double Distance2(const V3& a, const V3& b) {
    const double dx = a.X - b.X;
    const double dy = a.Y - b.Y;
    const double dz = a.Z - b.Z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

struct NeighbourTree::Found {
    double Distance2 = 0;
    std::uint32_t Index = 0;

    // Nearer first; equally near points by index, so that answers never depend on the tree's shape.
    bool operator<(const Found& other) const {
        return Distance2 < other.Distance2 || (Distance2 == other.Distance2 && Index < other.Index);
    }
};

NeighbourTree::NeighbourTree(std::span<const V3> points)
    : m_points(points.begin(), points.end()), m_order(points.size()), m_axis(points.size()) {
    std::iota(m_order.begin(), m_order.end(), 0u);
    Build(0, static_cast<std::int64_t>(m_order.size()));
}

void NeighbourTree::Build(std::int64_t from, std::int64_t to) {
    // This also stops an empty range before m_order[from] is read. Leaves get no split, so their
    // m_axis entries stay unused.
    if (to - from <= LeafSize) {
        return;
    }
    // Split on the axis along which the points spread most.
    V3 low = m_points[m_order[from]];
    V3 high = low;
    for (std::int64_t i = from; i < to; ++i) {
        const V3& p = m_points[m_order[i]];
        low = {std::min(low.X, p.X), std::min(low.Y, p.Y), std::min(low.Z, p.Z)};
        high = {std::max(high.X, p.X), std::max(high.Y, p.Y), std::max(high.Z, p.Z)};
    }
    const std::array<double, 3> spread = {high.X - low.X, high.Y - low.Y, high.Z - low.Z};
    const int axis = static_cast<int>(std::max_element(spread.begin(), spread.end()) - spread.begin());
    const std::int64_t middle = from + (to - from) / 2;
    std::nth_element(m_order.begin() + from, m_order.begin() + middle, m_order.begin() + to,
                     [&](std::uint32_t a, std::uint32_t b) {
                         const double ca = Coordinate(m_points[a], axis);
                         const double cb = Coordinate(m_points[b], axis);
                         // The index breaks ties, so points that share the pivot's coordinate may
                         // lie on either side of it.
                         return ca < cb || (ca == cb && a < b);
                     });
    m_axis[middle] = static_cast<std::uint8_t>(axis);
    // The halves leave out the middle and touch separate parts of m_order and m_axis, so they can
    // be built at once without locks.
    if (to - from >= ParallelBuildSize) {
        tbb::parallel_invoke([&] { Build(from, middle); }, [&] { Build(middle + 1, to); });
    } else {
        Build(from, middle);
        Build(middle + 1, to);
    }
}

void NeighbourTree::Nearest(const V3& query, int count, double maxAngle, std::uint32_t skip,
                            std::vector<std::uint32_t>& nearest) const {
    nearest.clear();
    // Written as a negation so that a NaN angle also gives an empty answer.
    if (count <= 0 || m_points.empty() || !(maxAngle >= 0)) {
        return;
    }
    // The chord of the largest angle, capped at the sphere's diameter.
    const double chord = 2 * std::sin(std::min(maxAngle, std::acos(-1.0)) / 2);
    // The search starts with the angle limit as its worst squared distance. For 60 degrees the
    // chord is 2 * sin(30°) = 1. Without the cap at pi the sine would fall again, and a wider
    // limit would find fewer points.
    double worst = chord * chord;
    std::vector<Found> found;
    found.reserve(static_cast<size_t>(count) + 1);
    Search(0, static_cast<std::int64_t>(m_order.size()), query, skip, count, found, worst);
    std::sort(found.begin(), found.end());
    for (const Found& f : found) {
        nearest.push_back(f.Index);
    }
}

void NeighbourTree::Search(std::int64_t from, std::int64_t to, const V3& query, std::uint32_t skip, int count,
                           std::vector<Found>& found, double& worst) const {
    const auto consider = [&](std::uint32_t index) {
        // A skip value that is no point's index leaves nothing out.
        if (index == skip) {
            return;
        }
        const Found candidate{Distance2(m_points[index], query), index};
        if (candidate.Distance2 > worst) {
            return;
        }
        // found is a max-heap on (distance, index): the worst kept point sits at its front.
        if (static_cast<int>(found.size()) < count) {
            found.push_back(candidate);
            std::push_heap(found.begin(), found.end());
        } else if (candidate < found.front()) {
            std::pop_heap(found.begin(), found.end());
            found.back() = candidate;
            std::push_heap(found.begin(), found.end());
        } else {
            return;
        }
        // Until count points are kept, worst stays the angle limit; from then on it can only
        // shrink, which prunes more of the tree.
        if (static_cast<int>(found.size()) == count) {
            worst = std::min(worst, found.front().Distance2);
        }
    };

    if (to - from <= LeafSize) {
        for (std::int64_t i = from; i < to; ++i) {
            consider(m_order[i]);
        }
        return;
    }
    const std::int64_t middle = from + (to - from) / 2;
    const std::uint32_t pivot = m_order[middle];
    const int axis = m_axis[middle];
    // The square of this offset is the least squared distance to anything across the splitting
    // plane. With an offset of 0.3 and a worst of 0.04, 0.09 is too far and the far side is
    // skipped.
    const double offset = Coordinate(query, axis) - Coordinate(m_points[pivot], axis);
    consider(pivot);
    const bool lowFirst = offset < 0;
    // The query's own side goes first, so that worst has shrunk before the far side is tested.
    Search(lowFirst ? from : middle + 1, lowFirst ? middle : to, query, skip, count, found, worst);
    // The far side can hold a point no farther than the worst kept one (ties included, for the index order).
    if (offset * offset <= worst) {
        Search(lowFirst ? middle + 1 : from, lowFirst ? to : middle, query, skip, count, found, worst);
    }
}

} // namespace halvorn
