#pragma once

#include "sky/PixelPoint.h"
#include "sky/SkyPoint.h"
#include "solve/Pattern.h"
#include "solve/PlateSolver.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace halvorn {

class StarDatabase;

// The working state of one solve: the chosen stars, the star area, the reference pixel of every fit, and the
// lists each step fills. A step clears what it fills; the lists are made once per solve and reused.
class PlateSolver::Context {
public:
    Context(const StarDatabase& database, const SolveOptions& options, std::vector<SolveStar> stars, int width,
            int height);

    // How many of the brightest stars take part in verification; set before each pattern.
    void SetFieldCount(int count) { m_fieldCount = count; }

    // The first database candidate of the pattern of four picture stars that passes verification.
    std::optional<Accepted> TryPattern(const std::array<int, 4>& indices);

    // The refined projection of an accepted candidate (its rms NaN when no refit succeeded) and its pair count.
    struct Refined {
        halvorn::Wcs Wcs{{}, 0, 0, 0, 0};
        double Rms = 0;
        int Matched = 0;
    };
    // Refines about the picture centre and, when the stars fill only part of the picture, about that part's
    // centre too, keeping whichever matched more stars.
    Refined RefineAndCentre(const Accepted& accepted);

private:
    struct Projected {
        std::int16_t Mag = 0;
        std::uint32_t Star = 0;
        double X = 0;
        double Y = 0;
        SkyPoint Sky;
    };
    struct Verdict {
        bool Accepted = false;
        halvorn::Wcs Wcs{{}, 0, 0, 0, 0};
        double LogP = 0;
    };

    std::optional<Accepted> TryCandidate(const Pattern::Invariant& invariant, const std::array<int, 4>& indices,
                                         std::uint32_t patternNumber);
    void ProjectField(const Wcs& wcs, int band, std::span<const std::uint32_t> excluded, int limit);
    int MatchField(std::span<const int> excluded, int n);
    int MatchSorted(std::span<const int> sortedIndices);
    std::size_t LowerBound(std::span<const int> sortedIndices, double x) const;
    // Pairs the picture star with the projected one and marks it used; 1 when there is one (best >= 0), else 0.
    int TakeMatch(int best, const Projected& projected);
    Verdict Verify(const Wcs& wcs, int band, const std::array<int, 4>& pictureStars,
                   const std::array<std::uint32_t, 4>& catalogueStars);
    Refined Refine(const Accepted& accepted);
    std::optional<Refined> RefineDense(const Wcs& wcs);

    bool InArea(const PixelPoint& point) const;
    PixelPoint Centre() const { return {m_centreX, m_centreY}; }
    std::optional<Wcs::FitResult> FitPairs(const SkyPoint& tangent) const;

    const StarDatabase& m_database;
    SolveOptions m_options;
    std::vector<SolveStar> m_stars;
    double m_width;
    double m_height;
    double m_diagonal;
    Area m_area;
    double m_areaDiagonal;
    double m_centreX;
    double m_centreY;
    int m_fieldCount;

    std::vector<std::uint32_t> m_candidates;
    std::vector<std::uint32_t> m_cone;
    std::vector<Projected> m_projected;
    std::vector<PixelPoint> m_pixels;
    std::vector<SkyPoint> m_sky;
    std::vector<char> m_used;
    // The dense refinement's catalogue stars and their sky positions, computed once each.
    std::vector<std::optional<SkyPoint>> m_coneSky;
    std::vector<int> m_sortedByX;
};

} // namespace halvorn
