/*
 * Matches the stars of two pictures and redraws the first one's planes on the second's grid unless
 * they already coincide. Align registers the stars, turns the found transform into a source map
 * and passes each plane to Drawn, which measures that plane's own sky and noise to choose the fill
 * and the ringing limit. Unmatched and in-place results return early with no planes.
 */
#include "process/PictureAlignment.h"

#include "common/GaussianSigmaPerMad.h"
#include "common/NanOrder.h"
#include "common/NumberCulture.h"
#include "stacking/Resampler.h"
#include "stacking/StackAlign.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

namespace halvorn::PictureAlign {

namespace {

constexpr int FewestMatches = 12;
constexpr std::size_t SkySamples = 200'000;
constexpr std::size_t FewestSkySamples = 16;
constexpr int BlockRows = 32;
constexpr double SkyFreeNoiseUnits = 1.5;
constexpr double RingingNoiseUnits = 3.0;
constexpr double UnturnedDeg = 0.005;

std::vector<float> Drawn(std::span<const float> plane, int width, int height, const SimilarityTransform& map) {
    const SkyLevel level = SkyAndNoise(plane);
    // A sky of 0.004 with noise 0.003 counts as subtracted, since 1.5 x 0.003 = 0.0045; a sky of
    // 0.005 does not. A plane with too few samples gives 0 for both, which also passes, so its
    // fill is 0.
    const bool skyFree = level.Sky <= SkyFreeNoiseUnits * level.Noise;
    const float fill = skyFree ? 0.0f : static_cast<float>(level.Sky);
    const Resampler::Source source{
        .Samples = plane,
        .Width = width,
        .Height = height,
        .Map = map,
        .Undershoot = level.Noise > 0 ? static_cast<float>(RingingNoiseUnits * level.Noise)
                                      : Resampler::NoUndershootGuard,
    };
    std::vector<float> drawn(plane.size());
    // Rounds up so the last rows get a block: 100 rows make (100 + 31) / 32 = 4 blocks, the last
    // holding rows 96 to 99. Each block fills its own rows of drawn, so the loop needs no lock.
    const int blocks = (height + BlockRows - 1) / BlockRows;
    tbb::parallel_for(tbb::blocked_range<int>(0, blocks), [&](const tbb::blocked_range<int>& range) {
        for (int block = range.begin(); block != range.end(); ++block) {
            const int endRow = std::min(height, (block + 1) * BlockRows);
            for (int y = block * BlockRows; y < endRow; ++y) {
                const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
                Resampler::Row(source, y, 0, width, drawn, start);
                for (std::size_t i = start; i < start + static_cast<std::size_t>(width); ++i) {
                    float& value = drawn[i];
                    if (std::isnan(value)) {
                        value = fill;
                    } else if (skyFree && value < 0) {
                        value = 0;
                    }
                }
            }
        }
    });
    return drawn;
}

} // namespace

SkyLevel SkyAndNoise(std::span<const float> plane) {
    // 24,000,000 pixels give a step of 120 and 200,000 looks; the division rounds down, so 399,999
    // pixels keep step 1 and all are looked at.
    const std::size_t step = std::max<std::size_t>(1, plane.size() / SkySamples);
    std::vector<float> samples;
    samples.reserve(plane.size() / step + 1);
    for (std::size_t i = 0; i < plane.size(); i += step) {
        if (std::isfinite(plane[i]) && plane[i] != 0) {
            samples.push_back(plane[i]);
        }
    }
    if (samples.size() < FewestSkySamples) {
        return {};
    }
    const double sky = NanOrder::UpperMedian(std::span<float>(samples));
    // The samples are overwritten by their distances from the sky, so the sky must be taken first;
    // the second median is then the median absolute deviation, scaled to a Gaussian sigma.
    for (float& value : samples) {
        value = static_cast<float>(std::abs(value - sky));
    }
    return {sky, GaussianSigmaPerMad * NanOrder::UpperMedian(std::span<float>(samples))};
}

Alignment Align(std::span<const std::vector<float>> planes, std::span<const Star> planeStars,
                std::span<const Star> referenceStars, int width, int height, const NumberCulture& culture) {
    Alignment alignment;
    const std::optional<RegistrationResult> registered =
        StackAlign::Register(referenceStars, planeStars, FewestMatches);
    if (!registered) {
        alignment.Message = "Too few stars match to line the pictures up.";
        return alignment;
    }
    // Set before the identity test, so an in-place answer carries them too.
    alignment.Inliers = registered->Inliers;
    alignment.Transform = registered->Transform;
    if (StackAlign::IsIdentity(registered->Transform)) {
        alignment.Result = Alignment::Outcome::InPlace;
        alignment.Message = "The pictures are on the same pixels.";
        return alignment;
    }
    const SimilarityTransform map = Resampler::SourceOf(registered->Transform, 0, 0);
    alignment.Planes.reserve(planes.size());
    for (const std::vector<float>& plane : planes) {
        alignment.Planes.push_back(Drawn(plane, width, height, map));
    }
    alignment.Result = Alignment::Outcome::Moved;
    const double shiftPx = std::hypot(registered->Transform.Br, registered->Transform.Bi);
    double turnedDeg = registered->Transform.RotationDegrees();
    // A turn such as -0.004 rounds to 0 at two decimals; making it plain 0 keeps a minus sign out
    // of the message.
    if (std::abs(turnedDeg) < UnturnedDeg) {
        turnedDeg = 0;
    }
    alignment.Message = fmt::format("Lined up on {} stars (moved {} px, turned {}°).", registered->Inliers,
                                    culture.Format(shiftPx, "0.#"), culture.Format(turnedDeg, "0.##"));
    return alignment;
}

} // namespace halvorn::PictureAlign
