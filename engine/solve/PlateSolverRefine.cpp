/*
 * Sharpens an accepted projection by alternating between matching stars and refitting.
 * RefineAndCentre runs Refine once, and a second time about the star area's centre when that area
 * is not the whole picture; Refine first works in the accepting band, then hands its result to
 * RefineDense. It must follow the accepting TryPattern directly, because the first fit uses the
 * pairs left in m_pixels and m_sky. The centre members set the reference pixel of every fit, so
 * moving them changes what all later fits mean.
 */
#include "solve/PlateSolverContext.h"

#include "solve/StarDatabase.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace halvorn {

namespace {

constexpr int DenseBand = 0;             // the densest star list, whatever band accepted the pattern
constexpr double DenseConeMargin = 1.02; // the dense cone reaches 2% past the picture corners
constexpr int DensePasses = 5;
// A linear map of the plane with a shift has six unknowns and each pair gives two equations, so
// fewer than three pairs cannot fix it.
constexpr int MinimumPairs = 3;

} // namespace

// Starts from the pairs already in the lists: those of Verify on the first call, those of the
// latest matching on a second. If the first fit fails, the given projection stays with a NaN rms,
// and the dense step still runs from it.
PlateSolver::Context::Refined PlateSolver::Context::Refine(const Accepted& accepted) {
    Refined result{.Wcs = accepted.Wcs,
                   .Rms = std::numeric_limits<double>::quiet_NaN(),
                   .Matched = static_cast<int>(m_pixels.size())};
    if (const auto fit = FitPairs({accepted.Wcs.RefRa(), accepted.Wcs.RefDec()})) {
        result.Wcs = fit->Solution;
        result.Rms = fit->RmsPixels;
        // Nothing is excluded here, so the pattern stars are matched like the others and the count
        // compares fairly with one that included them.
        ProjectField(result.Wcs, accepted.Band, {}, 2 * m_fieldCount);
        m_pixels.clear();
        m_sky.clear();
        const int matched = MatchField({}, m_fieldCount);
        // A rematch that loses pairs is discarded and the earlier fit stays.
        if (matched >= result.Matched) {
            if (const auto refit = FitPairs({result.Wcs.RefRa(), result.Wcs.RefDec()})) {
                result = {.Wcs = refit->Solution, .Rms = refit->RmsPixels, .Matched = matched};
            }
        }
    }
    // On equal counts the dense result wins.
    if (const auto dense = RefineDense(result.Wcs); dense && dense->Matched >= result.Matched) {
        result = *dense;
    }
    return result;
}

std::optional<PlateSolver::Context::Refined> PlateSolver::Context::RefineDense(const Wcs& start) {
    const std::size_t starCount = m_stars.size();
    const double radius = std::sqrt(std::abs(start.Det())) * m_diagonal * 0.5 * DenseConeMargin;
    if (!std::isfinite(radius)) {
        return std::nullopt;
    }
    m_cone.clear();
    m_database.StarsInCone(DenseBand, V3::FromRaDec(start.RefRa(), start.RefDec()), radius, m_cone);
    // Brightest first, with ties broken by star number, so the projection loop can stop early and
    // its choice is repeatable.
    std::stable_sort(m_cone.begin(), m_cone.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::int16_t magA = m_database.Star(a).Mag;
        const std::int16_t magB = m_database.Star(b).Mag;
        return magA != magB ? magA < magB : a < b;
    });
    // Each slot is filled when its star is first projected, and later passes reuse it.
    m_coneSky.assign(m_cone.size(), std::nullopt);

    // MatchSorted needs this order for its binary search and its early exit.
    m_sortedByX.resize(starCount);
    std::iota(m_sortedByX.begin(), m_sortedByX.end(), 0);
    std::stable_sort(m_sortedByX.begin(), m_sortedByX.end(), [&](int a, int b) { return m_stars[a].X < m_stars[b].X; });

    std::optional<Refined> result;
    Wcs wcs = start;
    for (int pass = 0; pass < DensePasses; ++pass) {
        // Project the brightest catalogue stars until twice as many as picture stars lie in the star area.
        m_projected.clear();
        // With 200 picture stars the loop ends once 400 catalogue stars lie in the area, or the
        // cone is used up.
        for (std::size_t i = 0; i < m_cone.size() && m_projected.size() < 2 * starCount; ++i) {
            if (!m_coneSky[i]) {
                m_coneSky[i] = m_database.StarVector(m_cone[i]).ToRaDec();
            }
            const SkyPoint sky = *m_coneSky[i];
            const auto pixel = wcs.SkyToPixel(sky.Ra, sky.Dec);
            if (pixel && InArea(*pixel)) {
                m_projected.push_back({.Mag = m_database.Star(m_cone[i]).Mag,
                                       .Star = m_cone[i],
                                       .X = pixel->X,
                                       .Y = pixel->Y,
                                       .Sky = sky});
            }
        }
        m_pixels.clear();
        m_sky.clear();
        const int matched = MatchSorted(m_sortedByX);
        // Only a pass that matches more stars than the last replaces the result, so a break leaves
        // the best fit so far, or none after a failed first pass.
        if (matched < MinimumPairs || (result && matched <= result->Matched)) {
            break;
        }
        const auto fit = FitPairs({wcs.RefRa(), wcs.RefDec()});
        if (!fit) {
            break;
        }
        wcs = fit->Solution;
        result = Refined{.Wcs = wcs, .Rms = fit->RmsPixels, .Matched = matched};
    }
    return result;
}

PlateSolver::Context::Refined PlateSolver::Context::RefineAndCentre(const Accepted& accepted) {
    const Refined first = Refine(accepted);
    const Area whole{.XMin = 0, .YMin = 0, .XMax = m_width, .YMax = m_height};
    if (m_area == whole) {
        return first;
    }
    // Stars crowded into part of the picture (a vignetted or partly clouded frame) fit best about their own
    // centre; keep that solution only when it matches more stars.
    const double savedX = m_centreX;
    const double savedY = m_centreY;
    // Set before Refine runs, since FitPairs reads the centre for its reference pixel.
    m_centreX = (m_area.XMin + m_area.XMax) / 2;
    m_centreY = (m_area.YMin + m_area.YMax) / 2;
    const SkyPoint tangent = first.Wcs.PixelToSky(m_centreX, m_centreY);
    // Keeps scale and rotation and moves only the reference, to the sky point that the first
    // solution puts under the new centre. That is close enough to start matching from.
    const Wcs recentred(first.Wcs.Cd(), tangent.Ra, tangent.Dec, m_centreX, m_centreY);
    const Refined second = Refine({.Wcs = recentred, .Band = accepted.Band, .LogP = accepted.LogP});
    if (second.Matched > first.Matched) {
        return second;
    }
    // The moved centre stays only when the second solution is kept.
    m_centreX = savedX;
    m_centreY = savedY;
    return first;
}

// Does the work of MatchField over all stars, but looks only at a strip around each projected
// star. With a radius of 4 and a projected X of 100 it starts at the first star with X of at least
// 96 and stops beyond 104.
int PlateSolver::Context::MatchSorted(std::span<const int> sortedIndices) {
    m_used.assign(m_stars.size(), 0);
    const double radius = m_options.MatchRadiusPx;
    int added = 0;
    for (const Projected& projected : m_projected) {
        int best = -1;
        double bestDistance = radius * radius;
        for (std::size_t i = LowerBound(sortedIndices, projected.X - radius); i < sortedIndices.size(); ++i) {
            const int star = sortedIndices[i];
            const double dx = m_stars[star].X - projected.X;
            if (dx > radius) {
                break;
            }
            if (m_used[star]) {
                continue;
            }
            const double dy = m_stars[star].Y - projected.Y;
            const double distance = dx * dx + dy * dy;
            if (distance <= bestDistance) {
                best = star;
                bestDistance = distance;
            }
        }
        added += TakeMatch(best, projected);
    }
    return added;
}

int PlateSolver::Context::TakeMatch(int best, const Projected& projected) {
    if (best < 0) {
        return 0;
    }
    // Marking the star used keeps it from pairing twice, and the two pushes keep the lists in
    // step.
    m_used[best] = 1;
    m_pixels.push_back({m_stars[best].X, m_stars[best].Y});
    m_sky.push_back(projected.Sky);
    return 1;
}

// Binary search for the first position whose star has X of at least x, or the size when there is
// none. For X values 10, 20, 20, 30 and x = 20 it returns 1.
std::size_t PlateSolver::Context::LowerBound(std::span<const int> sortedIndices, double x) const {
    std::size_t low = 0;
    std::size_t high = sortedIndices.size();
    while (low < high) {
        const std::size_t probe = low + (high - low) / 2;
        if (m_stars[sortedIndices[probe]].X < x) {
            low = probe + 1;
        } else {
            high = probe;
        }
    }
    return low;
}

} // namespace halvorn
