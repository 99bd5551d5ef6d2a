#pragma once

#include "measure/Star.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

class FrameResult;

// The translation between two frames' star lists: the mean row and column difference of matched stars, first list
// minus second, pixels.
struct StarOffset {
    double Dy = 0; // rows
    double Dx = 0; // columns

    bool operator==(const StarOffset&) const = default;
    std::string ToString() const;
};

// Compares the frames of one session: the cloud glow of each frame (brightening of its sky background that the
// session's typical background pattern does not explain) and the translation between two frames' stars. The only
// state is one thread's scratch for counting votes, emptied after every use.
struct Glow {
    // The translation of A against B by voting: every pair of the two lists' brightest stars votes for its
    // difference in 4-pixel bins; the winning bin needs at least 10 votes and 3 times the votes of any bin more than
    // one bin away from it, and its pairs within 4 pixels give the mean. None with fewer than 10 bright stars in
    // either list or without a clear winner. Pairs whose difference is not a finite number of bins do not vote.
    static std::optional<StarOffset> Offset(std::span<const Star> a, std::span<const Star> b);

    // The 300 unsaturated stars of highest Flux, brightest first (equal fluxes keep their order, NaN counts lowest).
    static std::vector<Star> Brightest(std::span<const Star> stars);

    // Sets CloudGlow of each frame that has a BackgroundMap, in noise units: the 95th percentile of its residuals
    // against the per-cell median of all the maps (GridOps::FitResidual), at least 0, over its BackgroundNoise (or
    // the frames' median BackgroundNoise when its own is not above 0); cleared when that cannot be made. Returns
    // false, changing nothing, when no frame has a map or the maps differ in size. The pointers must not be null.
    static bool Compute(std::span<FrameResult* const> frames);
};

} // namespace halvorn
