/*
 * Makes pairs of star lists whose relation is known: a random reference field, and a frame derived
 * from it by a transform, losses, jitter and false stars. FrameStarsOf draws from one generator
 * seeded by the settings, so adding or reordering a draw changes everything after it. The
 * surviving stars come first in the frame, in reference order, and the false ones follow.
 */
#include "support/RegistrationStars.h"

#include "support/SyntheticFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace halvorn::testing {

namespace {

constexpr double SeparationPx = 6;
constexpr double MinFlux = 500;
constexpr double MaxFlux = 200000;

} // namespace

SimilarityTransform Turn(double degrees, double scale, double br, double bi) {
    // The two parts of scale times e^(i angle): 90 degrees at scale 2 gives Ar about 0 and Ai 2.
    const double radians = degrees * std::numbers::pi / 180;
    return SimilarityTransform{.Ar = scale * std::cos(radians), .Ai = scale * std::sin(radians), .Br = br, .Bi = bi};
}

std::vector<Star> RandomReferenceStars(int count, int width, int height, std::uint64_t seed) {
    const auto field = RandomStarField({.Count = count,
                                        .Width = width,
                                        .Height = height,
                                        .MinSeparation = SeparationPx,
                                        .MinFlux = MinFlux,
                                        .MaxFlux = MaxFlux,
                                        .Seed = seed});
    std::vector<Star> stars;
    stars.reserve(field.size());
    for (const SyntheticStar& star : field) {
        stars.push_back(Star{.X = star.X, .Y = star.Y, .Flux = star.Flux});
    }
    return stars;
}

std::vector<Star> FrameStarsOf(std::span<const Star> reference, const FrameStarSettings& settings) {
    std::mt19937_64 random(settings.Seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> normal(0, 1);
    std::vector<Star> frame;
    // The box starts inverted so that the first mapped star sets all four sides. With no reference
    // stars it stays inverted, but then no false stars are drawn from it.
    double left = std::numeric_limits<double>::max(), right = -left, bottom = left, top = -left;
    for (const Star& star : reference) {
        const PixelPoint mapped = settings.ReferenceToFrame.Apply(star.X, star.Y);
        left = std::min(left, mapped.X);
        right = std::max(right, mapped.X);
        bottom = std::min(bottom, mapped.Y);
        top = std::max(top, mapped.Y);
        // The box has already grown by this star, so lost stars still widen the area for false
        // ones. The draw lies in [0, 1): a share of 0 loses none.
        if (unit(random) < settings.LostShare) {
            continue;
        }
        Star seen = star;
        seen.X = mapped.X + settings.PositionJitter * normal(random);
        seen.Y = mapped.Y + settings.PositionJitter * normal(random);
        // The lower bound keeps the flux positive: a jitter of 0.5 with a draw of -2.5 gives
        // -0.25, raised to 0.1.
        seen.Flux = star.Flux * settings.FluxScale * std::max(0.1, 1 + settings.FluxJitter * normal(random));
        frame.push_back(seen);
    }
    // A share of the whole reference, not of the survivors, with halves rounded up: 0.25 of 10
    // stars gives 3.
    const auto falseCount = static_cast<int>(std::lround(settings.FalseShare * static_cast<double>(reference.size())));
    std::uniform_real_distribution<double> logFlux(std::log(MinFlux), std::log(MaxFlux));
    for (int i = 0; i < falseCount; ++i) {
        frame.push_back(Star{.X = left + (right - left) * unit(random),
                             .Y = bottom + (top - bottom) * unit(random),
                             .Flux = std::exp(logFlux(random)) * settings.FluxScale});
    }
    return frame;
}

} // namespace halvorn::testing
