/*
 * Solves a picture from its raw pixels, first at full size and then on up to two successively
 * halved copies. Each pass extracts stars and tries their two rankings through Both; the first
 * solution ends the search. One solver, with a shortened time budget, serves all passes and is
 * always given the full width and height, so positions found on a binned copy must go through Back
 * before they reach it.
 */
#include "workflow/PixelSolving.h"

#include "pictures/FitsImage.h"
#include "solve/PlateSolver.h"
#include "solve/SolveOptions.h"
#include "solve/SolverExtractor.h"
#include "solve/StarDatabase.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace halvorn {

namespace {

// The extraction: 5 noise units, tiles of 64 binned pixels, and for a solve at most 200 stars per ranking.
constexpr int ExtractedStarLimit = 200;
constexpr double ExtractionSigma = 5;
constexpr int ExtractionTile = 64;
// Extracted stars solve quickly or not at all, so each attempt gives up sooner than a measured star list's.
constexpr double PixelTimeBudgetMs = 1500;
constexpr int MostBinnedPasses = 2;
constexpr int SmallestBinnedSide = 400;

// The flux ranking first; the peak ranking only when it differs, as the same list would fail the same way.
std::optional<Solution> Both(const PlateSolver& solver, const std::vector<SolveStar>& byFlux,
                             const std::vector<SolveStar>& byPeak, int width, int height) {
    if (auto solution = solver.Solve(byFlux, width, height)) {
        return solution;
    }
    if (byPeak != byFlux) {
        return solver.Solve(byPeak, width, height);
    }
    return std::nullopt;
}

} // namespace

std::optional<ExtractedStars> PixelSolving::Extract(std::span<const std::uint16_t> pixels, int width, int height,
                                                    int maxStars) {
    return SolverExtractor::Extract(pixels, width, height, maxStars, ExtractionSigma, ExtractionTile);
}

std::optional<Solution> PixelSolving::SolveFromPixels(std::shared_ptr<const StarDatabase> database,
                                                      const FitsImage& image) {
    std::vector<std::uint16_t> pixels;
    pixels.reserve(image.Data.size());
    for (const float sample : image.Data) {
        // The half added here makes the truncating cast round, and the cap sends anything brighter
        // than the 16-bit range to 65535.
        const double value = static_cast<double>(sample) + 0.5;
        pixels.push_back(value >= 0 ? static_cast<std::uint16_t>(std::min(value, 65535.0)) : 0); // NaN fails >= 0
    }
    return SolveFromPixels(std::move(database), pixels, image.Width, image.Height);
}

std::optional<Solution> PixelSolving::SolveFromPixels(std::shared_ptr<const StarDatabase> database,
                                                      std::span<const std::uint16_t> pixels, int width, int height) {
    SolveOptions options;
    options.TimeBudgetMs = PixelTimeBudgetMs;
    const PlateSolver solver(std::move(database), options);
    const std::optional<ExtractedStars> extracted = Extract(pixels, width, height, ExtractedStarLimit);
    if (!extracted) {
        return std::nullopt;
    }
    if (auto solution = Both(solver, extracted->ByFlux, extracted->ByPeak, width, height)) {
        return solution;
    }
    Pixels binned{.Samples = {}, .Width = width, .Height = height};
    std::span<const std::uint16_t> current = pixels;
    int factor = 1;
    const std::size_t passes = BinnedSizes(width, height).size();
    for (std::size_t pass = 0; pass < passes; ++pass) {
        // Bin2 reads through current before the assignment replaces the buffer it may point into,
        // so current has to be pointed at the new samples straight after.
        binned = Bin2(current, binned.Width, binned.Height);
        current = binned.Samples;
        factor *= 2;
        const std::optional<ExtractedStars> found = Extract(current, binned.Width, binned.Height, ExtractedStarLimit);
        // No extraction at this size ends the search, without trying a smaller one.
        if (!found) {
            return std::nullopt;
        }
        if (auto solution = Both(solver, Back(found->ByFlux, factor), Back(found->ByPeak, factor), width, height)) {
            return solution;
        }
    }
    return std::nullopt;
}

std::vector<std::pair<int, int>> PixelSolving::BinnedSizes(int width, int height) {
    std::vector<std::pair<int, int>> sizes;
    // The shorter side must still be at least 400 after halving: 1200 x 900 gives only 600 x 450,
    // as 225 is too small, while 6000 x 4000 stops after 1500 x 1000 at the limit of two.
    while (static_cast<int>(sizes.size()) < MostBinnedPasses && std::min(width, height) / 2 >= SmallestBinnedSide) {
        width /= 2;
        height /= 2;
        sizes.emplace_back(width, height);
    }
    return sizes;
}

PixelSolving::Pixels PixelSolving::Bin2(std::span<const std::uint16_t> pixels, int width, int height) {
    assert(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) == pixels.size());
    // An odd last row or column is dropped: 801 becomes 400.
    Pixels binned{.Samples = {}, .Width = width / 2, .Height = height / 2};
    binned.Samples.resize(static_cast<std::size_t>(binned.Width) * static_cast<std::size_t>(binned.Height));
    for (int j = 0; j < binned.Height; ++j) {
        const std::uint16_t* low = pixels.data() + static_cast<std::size_t>(2 * j) * width;
        const std::uint16_t* high = low + width;
        std::uint16_t* out = binned.Samples.data() + static_cast<std::size_t>(j) * binned.Width;
        for (int i = 0; i < binned.Width; ++i) {
            // The 2 added before the shift rounds the mean of four: 10, 11, 11 and 11 sum to 45
            // with it and give 11. Four samples of 65535 give 262142, which shifts back to 65535,
            // so the cast loses nothing.
            const unsigned sum = 2u + low[2 * i] + low[2 * i + 1] + high[2 * i] + high[2 * i + 1];
            out[i] = static_cast<std::uint16_t>(sum >> 2);
        }
    }
    return binned;
}

std::vector<SolveStar> PixelSolving::Back(const std::vector<SolveStar>& stars, int factor) {
    // A binned pixel's centre is the centre of the block it covers: with factor 4 the shift is
    // 1.5, so 10 becomes 41.5, the middle of pixels 40 to 43.
    const double shift = (factor - 1) / 2.0;
    std::vector<SolveStar> mapped;
    mapped.reserve(stars.size());
    for (const SolveStar& star : stars) {
        mapped.push_back({.X = factor * star.X + shift, .Y = factor * star.Y + shift, .Flux = star.Flux});
    }
    return mapped;
}

} // namespace halvorn
