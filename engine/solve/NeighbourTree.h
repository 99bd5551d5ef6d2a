#pragma once

#include "sky/V3.h"

#include <cstdint>
#include <span>
#include <vector>

namespace halvorn {

// Finds the nearest neighbours among a fixed set of sky directions: a k-d tree over the unit vectors, where the
// straight-line (chord) distance orders points exactly as the angle between them does. Built once; any number of
// threads may query it at once.
class NeighbourTree {
public:
    // Keeps a copy of the points; point i keeps its index i in every answer.
    explicit NeighbourTree(std::span<const V3> points);

    // Replaces `nearest` with the indices of up to `count` points within `maxAngle` radians of `query`, leaving out
    // the point `skip`, nearest first and equally near points by index.
    void Nearest(const V3& query, int count, double maxAngle, std::uint32_t skip,
                 std::vector<std::uint32_t>& nearest) const;

private:
    struct Found;

    void Build(std::int64_t from, std::int64_t to);
    void Search(std::int64_t from, std::int64_t to, const V3& query, std::uint32_t skip, int count,
                std::vector<Found>& found, double& worst) const;

    std::vector<V3> m_points;
    std::vector<std::uint32_t> m_order; // point indices arranged as the tree: each range split at its middle
    std::vector<std::uint8_t> m_axis;   // the axis a range splits on, stored at its middle position
};

} // namespace halvorn
