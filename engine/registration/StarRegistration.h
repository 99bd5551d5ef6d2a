#pragma once

#include "measure/Star.h"
#include "registration/RegistrationResult.h"
#include "registration/SimilarityTransform.h"
#include "sky/PixelPoint.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace halvorn {

// Lays a frame's stars onto a reference frame's stars with no prior knowledge of shift, rotation or (within limits)
// scale. Groups of four bright neighbouring stars (quads) are keyed by the plate solver's shape pattern; the
// reference's quads are indexed once, each frame's quads are looked up in that index, every hit proposes a
// similarity transform scored by the frame stars it lays on reference stars, and the best proposal is refined on
// nearest-neighbour matches with shrinking tolerances and a robust affine fit.
//
// Made once per reference; any number of frames may then be registered. The indexes of the brightest 150 and 300
// reference stars are built the first time a registration needs them, so one instance must not be used by two
// threads at once. Bad input never raises an error: saturated stars and stars with a non-finite position or flux
// are left out, and whatever cannot be registered gives none.
class StarRegistration {
public:
    // Scores many proposed transforms at once (the GPU library counts them on the device): for each, how many of the
    // frame points it lays within the tolerance of some reference point.
    class BatchScorer {
    public:
        virtual ~BatchScorer() = default;
        virtual std::vector<int> Score(std::span<const SimilarityTransform> proposals,
                                       std::span<const PixelPoint> framePoints, double tolerancePx) = 0;
    };
    // With a batch scorer, only the first proposals are counted on the host (one that lays enough stars is taken at
    // once); up to BatchedProposals are scored together and the best, the first of the highest count, must reach
    // min(minMatches, BatchPoints) on the first BatchPoints frame and reference stars.
    static constexpr int HostCountedProposals = 64;
    static constexpr int BatchedProposals = 4096;
    static constexpr int BatchPoints = 256;

    // What the stacker and picture alignment build on: quads from the brightest 60 stars, at most 1000 stars kept.
    static constexpr int StandardQuadStars = 60;
    static constexpr int StandardMaxStars = 1000;
    // The frame stacker's first matching tolerance, pixels.
    static constexpr double StackerTolerancePx = 3;

    // The reference stars are reduced to at most `maxStars` unsaturated stars, brightest first; quads of the index
    // built here are made from the brightest `quadStars` of them. The stacker passes 60 and 1000.
    StarRegistration(std::span<const Star> reference, int quadStars, int maxStars);

    // The number of reference stars kept.
    int ReferenceStars() const { return static_cast<int>(m_points.size()); }
    // The reference stars kept, brightest first.
    std::span<const PixelPoint> ReferencePoints() const { return m_points; }

    // The transform from the frame's pixels onto the reference's, searched among quad hits whose scale lies in
    // [minScale, maxScale] and refined starting at `firstTolerancePx`; none when fewer than `minMatches` stars end
    // up matched or nothing fits.
    std::optional<RegistrationResult> Register(std::span<const Star> frame, double minScale, double maxScale,
                                               int minMatches, double firstTolerancePx, BatchScorer* scorer = nullptr);

    // The refinement alone, from a frame-to-reference transform found another way (through another frame).
    std::optional<RegistrationResult> RegisterFrom(std::span<const Star> frame, const SimilarityTransform& start,
                                                   int minMatches, double firstTolerancePx) const;

private:
    using Quad = std::array<int, 4>; // star indices, nearest to the quad's centroid first
    using QuadIndex = std::unordered_map<std::uint64_t, std::vector<Quad>>;

    // A quad as Quads produces it, with its pattern's key and edge ratios.
    struct KeyedQuad {
        Quad Stars{};
        std::uint64_t Key = 0;
        std::array<double, 5> Ratios{};
    };

    // A frame's usable stars, brightest first, and their positions.
    struct FrameStars {
        std::vector<PixelPoint> Points;
        std::vector<double> Fluxes;
    };

    static FrameStars Usable(std::span<const Star> stars, int maxStars);

    // The quads of the first `count` points among each point's `neighbours` nearest, each quad once, handed to
    // `visit` one by one until it answers false.
    static void Quads(std::span<const PixelPoint> points, int count, int neighbours,
                      const std::function<bool(const KeyedQuad&)>& visit);

    // The quad index of the brightest `starCount` reference stars, built on first need.
    const QuadIndex& IndexOf(int starCount);

    std::optional<SimilarityTransform> Search(std::span<const PixelPoint> points, int scoringStars, int starCount,
                                              const QuadIndex& index, double minScale, double maxScale,
                                              double tolerancePx, int minMatches) const;
    std::optional<SimilarityTransform> SearchBatched(std::span<const PixelPoint> points, int scoringStars,
                                                     int starCount, const QuadIndex& index, double minScale,
                                                     double maxScale, double tolerancePx, int minMatches,
                                                     BatchScorer& scorer) const;
    // Every quad hit of the frame's quads in the index whose scale lies in [minScale, maxScale], in search order,
    // handed to `visit` until it answers false.
    void Proposals(std::span<const PixelPoint> points, int starCount, const QuadIndex& index, double minScale,
                   double maxScale, const std::function<bool(const SimilarityTransform&)>& visit) const;
    std::optional<RegistrationResult> Refine(SimilarityTransform transform, const FrameStars& frame, int minMatches,
                                             double firstTolerancePx) const;
    // The first `count` points whose image lies within the tolerance of some reference star.
    int CountInliers(const SimilarityTransform& transform, std::span<const PixelPoint> points, int count,
                     double tolerancePx) const;
    // Greedy pairs (frame index, reference index), brightest frame star first, each reference star used once.
    std::vector<std::pair<int, int>> Match(const SimilarityTransform& transform, std::span<const PixelPoint> points,
                                           double tolerancePx) const;
    // The reference star nearest to (x, y) within the radius and not marked in `excluded` (may be empty); -1 for
    // none. Of equally near stars the last one in grid order wins.
    int Nearest(double x, double y, double radiusPx, const std::vector<char>& excluded) const;

    std::vector<PixelPoint> m_points; // reference stars, brightest first
    std::vector<double> m_fluxes;
    int m_maxStars = 0;
    int m_quadStars = 0; // the quad star count of the first attempt: at most the reference star count
    // Reference star indices by 8-pixel cell, ascending within a cell; the occupied cells also in scan order
    // (row, then column) for radii that would cover more cells than are occupied.
    std::unordered_map<std::int64_t, std::vector<int>> m_grid;
    std::vector<std::pair<std::int64_t, std::int64_t>> m_occupiedCells;
    std::map<int, QuadIndex> m_indexes; // by reference star count
};

} // namespace halvorn
