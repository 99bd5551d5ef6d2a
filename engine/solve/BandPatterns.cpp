/*
 * Builds the four-star patterns of one band around a set of anchor stars, each with its quantised
 * shape and a hash. For an anchor with enough list stars around it, Make combines the anchor with
 * three of its near neighbours among the anchors, and MakeEntry measures each four and accepts or
 * refuses it. Anchors are handled in parallel, each filling its own slot; the slots are then
 * joined in anchor order and repeated fours removed, so the order of the result does not depend on
 * thread timing.
 */
#include "solve/BandPatterns.h"

#include "solve/NeighbourTree.h"
#include "solve/Pattern.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>

namespace halvorn {

namespace {

constexpr double FineSteps = 255;
constexpr double EdgeSteps = 65535;
constexpr std::uint32_t NoStar = std::numeric_limits<std::uint32_t>::max();

std::unique_ptr<NeighbourTree> TreeOf(std::span<const std::uint32_t> stars, std::span<const V3> vectors) {
    // Points keep the order of stars, so a position in the tree is a position in that list and not
    // a star number.
    std::vector<V3> points;
    points.reserve(stars.size());
    for (const std::uint32_t star : stars) {
        points.push_back(vectors[star]);
    }
    return std::make_unique<NeighbourTree>(points);
}

// Fills the entry of four stars (in increasing number); false when they make no usable pattern of the band.
bool MakeEntry(const std::array<std::uint32_t, 4>& stars, std::span<const V3> vectors,
               const BandPatterns::Settings& settings, BandPatterns::Entry& entry) {
    const std::array<V3, 4> points = {vectors[stars[0]], vectors[stars[1]], vectors[stars[2]], vectors[stars[3]]};
    const Pattern::Invariant invariant = Pattern::FromVectors(points);
    // Refused before entry is touched; the limit also keeps the edge fraction below at 1 or less.
    if (!invariant.Valid || invariant.Scale > settings.MaxEdgeRad) {
        return false;
    }
    entry.Record.Stars = stars;
    for (int r = 0; r < Pattern::RatioCount; ++r) {
        // A ratio from 0 to 1 fills the byte: 0.5 gives 127.5, which rounds to 128.
        entry.Record.FineBytes[r] = static_cast<std::uint8_t>(std::lround(invariant.Ratios[r] * FineSteps));
    }
    entry.Record.BandIndex = static_cast<std::uint8_t>(settings.BandIndex);
    // Stored as a fraction of MaxEdgeRad, so reading it back takes the same limit: half of it
    // gives 32768.
    entry.Record.LongestEdge = static_cast<std::uint16_t>(
        std::min(std::lround(invariant.Scale / settings.MaxEdgeRad * EdgeSteps), static_cast<long>(EdgeSteps)));
    // The hash comes from the full ratios, not from the rounded bytes.
    entry.Hash = Pattern::HashBins(Pattern::BinsOf(invariant.Ratios));
    return true;
}

} // namespace

std::vector<BandPatterns::Entry> BandPatterns::Make(std::span<const std::uint32_t> anchors,
                                                    std::span<const std::uint32_t> list, std::span<const V3> vectors,
                                                    const Settings& settings) {
    std::unique_ptr<NeighbourTree> tree;
    std::unique_ptr<NeighbourTree> listTree;
    tbb::parallel_invoke([&] { tree = TreeOf(anchors, vectors); }, [&] { listTree = TreeOf(list, vectors); });

    std::vector<std::vector<Entry>> perAnchor(anchors.size());
    tbb::parallel_for(tbb::blocked_range<size_t>(0, anchors.size()), [&](const tbb::blocked_range<size_t>& range) {
        // One buffer per range serves both searches and saves allocations. After the second search
        // it holds positions in anchors, which the loops turn into star numbers.
        std::vector<std::uint32_t> nearest;
        for (size_t a = range.begin(); a != range.end(); ++a) {
            const V3& anchor = vectors[anchors[a]];
            listTree->Nearest(anchor, settings.MinVerifyStars, settings.FieldRadiusRad, NoStar, nearest);
            if (nearest.size() < static_cast<size_t>(settings.MinVerifyStars)) {
                continue;
            }
            // This tree holds the anchors themselves, so the anchor's own position is passed to
            // keep it out of its neighbours.
            tree->Nearest(anchor, settings.Neighbours, settings.MaxEdgeRad, static_cast<std::uint32_t>(a), nearest);
            const size_t n = nearest.size();
            // n is unsigned, so the bounds add instead of subtracting: n - 2 would wrap for n
            // below 2. Five neighbours give 10 fours, fewer than three give none.
            for (size_t i = 0; i + 2 < n; ++i) {
                for (size_t j = i + 1; j + 1 < n; ++j) {
                    for (size_t k = j + 1; k < n; ++k) {
                        std::array<std::uint32_t, 4> stars = {anchors[a], anchors[nearest[i]], anchors[nearest[j]],
                                                              anchors[nearest[k]]};
                        // The same four can be found from several of its stars; one fixed order
                        // makes those copies compare equal below.
                        std::sort(stars.begin(), stars.end());
                        Entry entry;
                        if (MakeEntry(stars, vectors, settings, entry)) {
                            perAnchor[a].push_back(entry);
                        }
                    }
                }
            }
        }
    });

    std::vector<Entry> all;
    for (const auto& entries : perAnchor) {
        all.insert(all.end(), entries.begin(), entries.end());
    }
    // Keep the first of each set of four stars: order the positions by (stars, position) and mark each group's first.
    std::vector<std::uint32_t> positions(all.size());
    std::iota(positions.begin(), positions.end(), 0u);
    const auto starsOf = [&](std::uint32_t position) -> const auto& {
        return all[position].Record.Stars;
    };
    // parallel_sort is not stable, so the position has to break ties.
    tbb::parallel_sort(positions.begin(), positions.end(), [&](std::uint32_t a, std::uint32_t b) {
        return starsOf(a) < starsOf(b) || (starsOf(a) == starsOf(b) && a < b);
    });
    // With std::vector<bool>, neighbouring flags would share storage and the parallel writes below
    // would race; each char is its own memory location.
    std::vector<char> keep(all.size(), 0);
    tbb::parallel_for(size_t{0}, positions.size(), [&](size_t i) {
        keep[positions[i]] = i == 0 || starsOf(positions[i]) != starsOf(positions[i - 1]);
    });
    std::vector<Entry> unique;
    // Walking the original positions restores anchor order after the sort by stars.
    for (size_t i = 0; i < all.size(); ++i) {
        if (keep[i]) {
            unique.push_back(all[i]);
        }
    }
    return unique;
}

} // namespace halvorn
