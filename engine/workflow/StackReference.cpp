/*
 * Ranks the lights by star size and roundness to pick the frame the others are registered to, and
 * judges from a finished stack whether another pick is worth trying. Choose keeps no state between
 * calls: the indices already used come in through `tried`, so repeated calls walk down the ranking
 * until none is left. Unaligned and TooManyUnaligned read only the stack's frame records.
 */
#include "workflow/StackReference.h"

#include <algorithm>
#include <limits>

namespace halvorn {

namespace {

// A reference needs nearly the usual number of stars, and a strongly elongated frame counts no sharper than this.
constexpr double ReferenceStarShare = 0.7;
constexpr double MostReferenceEllipticity = 0.9;
// Where the night's star counts are too sparse for the floor, the reference comes from its upper tenth: one frame
// with stray detections does not decide it alone.
constexpr double UpperStarShare = 0.9;
constexpr int FewUnaligned = 2;
constexpr int UnalignedShareDivisor = 20;

// A zero FWHM would give the best possible score in Choose, so such a light counts as unmeasured.
bool IsMeasured(const FrameResult& light) {
    return light.Measured && light.StarFwhm() > 0;
}

} // namespace

bool StackReference::AnyMeasured(std::span<const FrameResult> lights) {
    return std::ranges::any_of(lights, IsMeasured);
}

std::optional<int> StackReference::Choose(std::span<const FrameResult> lights, int minMatches,
                                          std::span<const int> tried) {
    if (!AnyMeasured(lights)) {
        // With nothing to rank by, the first light is offered once; after any try there is no
        // second guess.
        return lights.empty() || !tried.empty() ? std::nullopt : std::optional(0);
    }
    std::vector<int> stars;
    std::vector<int> measuredStars;
    stars.reserve(lights.size());
    for (const FrameResult& light : lights) {
        stars.push_back(light.NStars);
        if (IsMeasured(light)) {
            measuredStars.push_back(light.NStars);
        }
    }
    std::ranges::sort(stars);
    std::ranges::sort(measuredStars);
    // Unmeasured lights count in this median too; for an even number of lights it is the upper of
    // the two middle values.
    const double median = stars[stars.size() / 2];
    // AnyMeasured has passed, so the list is not empty and the subtraction cannot wrap. Ten
    // measured lights give 0.9 x 9 = 8.1, index 8, the second highest count.
    const auto upper = static_cast<std::size_t>(UpperStarShare * static_cast<double>(measuredStars.size() - 1));
    const int floor = std::min(StarsPerMatch * minMatches, measuredStars[upper]);
    std::optional<int> best;
    double bestScore = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const FrameResult& light = lights[i];
        if (light.NStars < ReferenceStarShare * median || light.NStars < floor || !IsMeasured(light) ||
            std::ranges::find(tried, static_cast<int>(i)) != tried.end()) {
            continue;
        }
        const double ellipticity = std::clamp(light.CoherentEllip, 0.0, MostReferenceEllipticity);
        // The clamp keeps the divisor within 0.55 to 1. A FWHM of 3.0 with ellipticity 0.4 scores
        // 3.0 / 0.8 = 3.75 and loses to a round frame of 3.5.
        const double score = light.StarFwhm() / (1 - 0.5 * ellipticity);
        if (score < bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

int StackReference::Unaligned(const StackResult& result) {
    return static_cast<int>(std::ranges::count_if(result.Frames, [](const StackFrameInfo& frame) {
        return !frame.Used && frame.NotAligned;
    }));
}

bool StackReference::TooManyUnaligned(const StackResult& result) {
    const int unaligned = Unaligned(result);
    // Both limits are strict: of 100 frames, 5 unaligned give 100 > 100, which is false, and 6
    // pass. Below 60 frames, 3 are enough.
    return unaligned > FewUnaligned && unaligned * UnalignedShareDivisor > static_cast<int>(result.Frames.size());
}

} // namespace halvorn
