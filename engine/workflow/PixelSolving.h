#pragma once

#include "solve/ExtractedStars.h"
#include "solve/Solution.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace halvorn {

class FitsImage;
class StarDatabase;

// A picture solved blindly from the stars the solver's own extractor finds in its pixels: first the stars ranked by
// flux, then those ranked by peak, and when neither solves, the same on the picture binned 2x2 once and twice, the
// stars mapped back to full size. Each attempt has a time budget of its own, shorter than a star-list solve's.
struct PixelSolving {
    // A 16-bit picture, row-major.
    struct Pixels {
        std::vector<std::uint16_t> Samples;
        int Width = 0;
        int Height = 0;
    };

    // The data plane of a picture as 16-bit samples (rounded, held to 0 ... 65535, NaN as 0), then solved at the
    // picture's size.
    static std::optional<Solution> SolveFromPixels(std::shared_ptr<const StarDatabase> database,
                                                   const FitsImage& image);
    static std::optional<Solution> SolveFromPixels(std::shared_ptr<const StarDatabase> database,
                                                   std::span<const std::uint16_t> pixels, int width, int height);

    // The extractor as the solving uses it: at most maxStars per ranking, 5 noise units above the sky, tiles of
    // 64 binned pixels. None for a picture too small or an array that is not width x height.
    static std::optional<ExtractedStars> Extract(std::span<const std::uint16_t> pixels, int width, int height,
                                                 int maxStars);

    // The sizes of the binned retries of a width x height picture: at most two, each half the one before, and only
    // while the shorter side of the binned picture keeps at least 400 pixels.
    static std::vector<std::pair<int, int>> BinnedSizes(int width, int height);

    // The picture binned 2x2, each pixel the rounded mean of its block; an odd last column or row is dropped.
    static Pixels Bin2(std::span<const std::uint16_t> pixels, int width, int height);

    // Stars found on a picture binned by `factor`, at the positions of the full-size picture.
    static std::vector<SolveStar> Back(const std::vector<SolveStar>& stars, int factor);
};

} // namespace halvorn
