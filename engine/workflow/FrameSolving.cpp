/*
 * Solves a frame against a star database and reports how it went. Solve gets up to two star lists
 * from StarLists, with their positions scaled from the measured plane up to full resolution, and
 * passes them in turn to one PlateSolver until an attempt succeeds. The outcome carries either a
 * found attempt or a reason in words, and its frame size is in the same full-resolution pixels as
 * the star positions.
 */
#include "workflow/FrameSolving.h"

#include "measure/StarDetector.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "solve/SolveOptions.h"
#include "solve/SolverExtractor.h"
#include "solve/StarDatabase.h"

#include <algorithm>
#include <cstdint>
#include <fmt/format.h>
#include <utility>
#include <vector>

namespace halvorn {

namespace {

constexpr std::size_t MinimumStars = 6;
// The solver's own extraction: at most 200 stars per ranking, 5 noise units, tiles of 64 binned pixels, and a
// shorter time budget per attempt, as the solving service uses them.
constexpr int ExtractedStarLimit = 200;
constexpr double ExtractionSigma = 5;
constexpr int ExtractionTile = 64;
constexpr double PixelTimeBudgetMs = 1500;

// A star of the measured plane at full resolution.
SolveStar FullResolution(double x, double y, double flux, int bin) {
    // Pixel centres lie on whole numbers, so the half pixel is added before scaling and taken off
    // after: with bin 2, x = 10 becomes 20.5, midway between pixels 20 and 21. With bin 1 the
    // position stays as it is.
    return {.X = (0.5 + x) * bin - 0.5, .Y = (0.5 + y) * bin - 0.5, .Flux = flux};
}

std::vector<SolveStar> ToFullResolution(const std::vector<SolveStar>& stars, int bin) {
    std::vector<SolveStar> mapped;
    mapped.reserve(stars.size());
    for (const SolveStar& star : stars) {
        mapped.push_back(FullResolution(star.X, star.Y, star.Flux, bin));
    }
    return mapped;
}

// The data plane as 16-bit samples: rounded, held to 0 ... 65535, NaN as 0.
std::vector<std::uint16_t> SixteenBit(const FitsImage& image) {
    std::vector<std::uint16_t> pixels;
    pixels.reserve(image.Data.size());
    for (const float sample : image.Data) {
        // Adding a half before the truncating cast rounds, so 99.6 gives 100. NaN fails the
        // comparison below, and the cap matters because casting a double beyond the 16-bit range
        // is undefined behaviour.
        const double value = static_cast<double>(sample) + 0.5;
        pixels.push_back(value >= 0 ? static_cast<std::uint16_t>(std::min(value, 65535.0)) : 0);
    }
    return pixels;
}

// The star lists to try in turn.
std::vector<std::vector<SolveStar>> StarLists(const FitsImage& image, FrameSolving::Source source, int bin) {
    std::vector<std::vector<SolveStar>> lists;
    if (source == FrameSolving::Source::Stars) {
        std::vector<SolveStar> stars;
        for (const Star& star : StarDetector::DetectWithDefaults(image)) {
            stars.push_back(FullResolution(star.X, star.Y, star.Flux, bin));
        }
        // This source gives exactly one list, even an empty one, whereas an extraction without a
        // result gives no list at all.
        lists.push_back(std::move(stars));
    } else if (const auto extracted = SolverExtractor::Extract(SixteenBit(image), image.Width, image.Height,
                                                               ExtractedStarLimit, ExtractionSigma, ExtractionTile)) {
        lists.push_back(ToFullResolution(extracted->ByFlux, bin));
        if (extracted->ByPeak != extracted->ByFlux) {
            lists.push_back(ToFullResolution(extracted->ByPeak, bin));
        }
    }
    return lists;
}

} // namespace

FrameSolving::Outcome FrameSolving::Solve(const FitsImage& image, std::shared_ptr<const StarDatabase> database,
                                          Source source, std::stop_token stop) {
    const int bin = FitsReader::AnalysisBin(image);
    Outcome outcome{.Width = image.Width * bin, .Height = image.Height * bin};
    const std::vector<std::vector<SolveStar>> lists = StarLists(image, source, bin);
    outcome.Stars = lists.empty() ? 0 : lists.front().size();

    SolveOptions options;
    if (source == Source::Pixels) {
        options.TimeBudgetMs = PixelTimeBudgetMs;
    }
    const PlateSolver solver(std::move(database), options);
    int patternsTried = 0;
    for (const std::vector<SolveStar>& stars : lists) {
        if (stop.stop_requested()) {
            break;
        }
        outcome.Attempt = solver.TrySolve(stars, outcome.Width, outcome.Height);
        // Each attempt overwrites the one before, so the patterns are summed aside and written
        // back after the loop.
        patternsTried += outcome.Attempt.PatternsTried;
        if (outcome.Attempt.Found) {
            break;
        }
    }
    outcome.Attempt.PatternsTried = patternsTried;
    if (outcome.Attempt.Found) {
        return outcome;
    }
    // Too few stars outranks a spent time budget as the reason.
    if (outcome.Stars < MinimumStars) {
        outcome.Reason = fmt::format("fewer than {} stars", MinimumStars);
    } else {
        outcome.Reason = outcome.Attempt.OutOfTime ? "time budget spent" : "no pattern matched";
    }
    return outcome;
}

} // namespace halvorn
