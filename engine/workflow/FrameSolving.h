#pragma once

#include "solve/PlateSolver.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace halvorn {

class FitsImage;
class StarDatabase;

// A frame solved blindly against a star database, the stars taken either from the frame's own measurement or
// from the solver's extraction of its pixels, which ranks them by flux and, when that finds nothing, by peak.
// Positions are given to the solver at full resolution: a Bayer frame is measured on its 2x2-binned plane.
struct FrameSolving {
    enum class Source {
        Stars,  // the stars the frame analysis finds
        Pixels, // the solver's own extraction, with a shorter time budget per attempt
    };

    struct Outcome {
        int Width = 0; // full-resolution pixels
        int Height = 0;
        std::size_t Stars = 0;               // stars of the first list tried
        PlateSolver::Attempt Attempt{};      // the last attempt; PatternsTried counts every attempt's patterns
        std::optional<std::string> Reason{}; // why nothing was found: "fewer than 6 stars", "time budget spent" ...
    };

    // Tries the star lists in turn until one solves; a stop request skips the lists not yet tried.
    static Outcome Solve(const FitsImage& image, std::shared_ptr<const StarDatabase> database, Source source,
                         std::stop_token stop);
};

} // namespace halvorn
