/*
 * Builds a colour mosaic with stars and isolated hot pixels at known places. The star frame is
 * rendered first; hot positions are then drawn at random, kept only when clear of stars and of
 * each other, and brightened once all are placed. Frame and hot pixels have separate seeds, so
 * either can vary while the other settings stay fixed.
 */
#include "support/HotPixelMosaic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

namespace halvorn::testing {

namespace {

constexpr int StarMargin = 12;
constexpr int StarSeparation = 16;
constexpr int HotMargin = 3;
constexpr double HotFromStar = 8;
constexpr int HotFromHot = 5;
constexpr float LeastHotExcess = 2000;
constexpr unsigned HotExcessSpread = 20000;

} // namespace

std::size_t HotPixelMosaic::Core(const SyntheticStar& star) const {
    return Index(static_cast<int>(std::lround(star.X)), static_cast<int>(std::lround(star.Y)));
}

HotPixelMosaic MakeHotPixelMosaic(const HotPixelMosaicSettings& settings) {
    const int side = settings.Side;
    HotPixelMosaic made;
    // Set before the hot pixels are placed, because Index multiplies by it.
    made.Side = side;
    made.Stars = RandomStarField(StarFieldSettings{.Count = settings.Stars,
                                                   .Width = side,
                                                   .Height = side,
                                                   .Margin = StarMargin,
                                                   .MinSeparation = StarSeparation,
                                                   .MinFlux = 5000,
                                                   .MaxFlux = 100000,
                                                   .Fwhm = 1.6,
                                                   .Seed = settings.Seed});
    SyntheticFrame frame = MakeSyntheticFrame(
        {.Width = side,
         .Height = side,
         .Seed = settings.Seed,
         .SkyLevel = 1000,
         .ReadNoise = 8,
         .Stars = made.Stars,
         .Bayer = SyntheticBayer{.Pattern = "RGGB", .GainRed = 0.7, .GainGreen = 1, .GainBlue = 1.4}});
    made.Mosaic.assign(frame.Image.Raw.begin(), frame.Image.Raw.end());
    std::mt19937 random(settings.HotSeed);
    // Rejected positions are simply drawn again, so the loop ends only when the full number is
    // placed: the mosaic must have room for that many at these distances.
    while (static_cast<int>(made.Hot.size()) < settings.HotPixels) {
        // For a side of 800 this gives 3 to 796, three pixels clear of both edges. The side must
        // exceed twice the margin, or the remainder has no valid range.
        const int x = HotMargin + static_cast<int>(random() % static_cast<unsigned>(side - 2 * HotMargin));
        const int y = HotMargin + static_cast<int>(random() % static_cast<unsigned>(side - 2 * HotMargin));
        const bool nearStar = std::ranges::any_of(
            made.Stars, [&](const SyntheticStar& s) { return std::hypot(s.X - x, s.Y - y) < HotFromStar; });
        // Tests a square, not a circle: a hot pixel at (100, 100) rules out (104, 104) but allows
        // (105, 100).
        const bool nearHot = std::ranges::any_of(made.Hot, [&](std::size_t i) {
            return std::abs(static_cast<int>(i % side) - x) < HotFromHot &&
                   std::abs(static_cast<int>(i / side) - y) < HotFromHot;
        });
        if (!nearStar && !nearHot) {
            made.Hot.push_back(made.Index(x, y));
        }
    }
    for (const std::size_t i : made.Hot) {
        // Added to what the pixel already holds, so sky and noise stay underneath; the excess is
        // 2,000 to 21,999 counts.
        made.Mosaic[i] += LeastHotExcess + static_cast<float>(random() % HotExcessSpread);
    }
    return made;
}

} // namespace halvorn::testing
