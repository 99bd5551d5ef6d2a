/*
 * Turns a frame's stars into one median picture and looks in it for a faint second image of the
 * star. Stack cuts out, scales and combines the stars; Radial then gives the round part of that
 * stack, and what a pixel holds beyond its ring's value is the leftover that the search and the
 * noise estimates work on. Measure proposes an offset from the bright stack, and Confirmed takes
 * that same stack and finding and builds a second stack from fainter stars to test them. Nothing
 * is kept between calls, so each function derives the radial profile it needs or is handed it.
 */
#include "measure/Ghost.h"

#include "common/GaussianSigmaPerMad.h"
#include "common/NanOrder.h"
#include "measure/DataPlane.h"
#include "measure/Rounding.h"
#include "measure/Stats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fmt/format.h>
#include <limits>
#include <stdexcept>
#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

namespace halvorn {

namespace {

constexpr std::size_t MinCutouts = 15;
// The ghost search starts at max(4 pixels, 2.5 FWHM), outside the star's core.
constexpr double MinGhostRadius = 4;
constexpr double GhostRadiusFwhm = 2.5;
constexpr int GhostSearchEdge = 44; // the search stays one pixel inside the stack
// Counted in the noise of 3 x 3 means, not of single pixels.
constexpr double GhostNoiseUnits = 5;
constexpr double GhostDip = 1.3; // the ghost must stand this much above the lowest value towards the star
constexpr int DipSteps = 10;     // fractions 0.35, 0.40, ... 0.80 of the way to the ghost
constexpr double DipFirst = 0.35;
constexpr double DipStep = 0.05;
constexpr int StrengthDecimals = 4;
constexpr int FaintStars = 300; // the confirming stack: the 300 stars after the 60 brightest
constexpr double ConfirmNoiseUnits = 3;
constexpr int NoiseGridStep = 2;
// The stack's noise comes from min(35 pixels, 3 FWHM) out to the edge, where little starlight is left.
constexpr double StackNoiseFrom = 35;
constexpr double StackNoiseFwhm = 3;

// One star's cut-out: its rounded centre, its sky and its peak above the sky (float, as the cut-outs are scaled).
struct Cutout {
    int Cx = 0;
    int Cy = 0;
    float Sky = 0;
    // Above 0 in every cut-out that is kept, since the stack divides by it.
    float Scale = 0;
};

void CheckValues(const StarStack& stack) {
    if (!stack.IsComplete()) {
        throw std::invalid_argument("A star stack must hold (2 x half size + 1) squared values");
    }
}

// The search radii are fixed in pixels: the 3 x 3 window around an offset of 44 reaches 45, which
// a smaller stack would not hold.
void CheckProfileStack(const StarStack& stack) {
    CheckValues(stack);
    if (stack.HalfSize != Ghost::ProfileHalfSize) {
        throw std::invalid_argument("The stacked profile measures need a stack of half size 45");
    }
}

// The conversion comes before the product, so large offsets cannot overflow an int.
double Distance(int x, int y) {
    return std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
}

// Radial and the leftovers must round alike, or a pixel would be compared with a ring it was not
// part of. Offset (1, 1) lies 1.41 out and belongs to ring 1; (2, 1) lies 2.24 out and belongs to
// ring 2.
int RoundedRadius(double distance) {
    return static_cast<int>(std::nearbyint(distance));
}

// The leftover at an offset whose unrounded distance is within the half size; 0 beyond it.
double LeftoverWithin(const StarStack& stack, std::span<const double> radial, int x, int y) {
    const double d = Distance(x, y);
    // Tested before the lookup: the corners of the square round to radii beyond the profile's last
    // entry.
    if (d > stack.HalfSize) {
        return 0;
    }
    return stack.At(x, y) - radial[static_cast<std::size_t>(RoundedRadius(d))];
}

} // namespace

std::string GhostFinding::ToString() const {
    return fmt::format("GhostFinding(Strength={} Dx={} Dy={})", Strength, Dx, Dy);
}

std::string SmearMeasure::ToString() const {
    return fmt::format("SmearMeasure(Ellip={} AngleDeg={} Noise={})", Ellip, AngleDeg, Noise);
}

std::string TailMeasure::ToString() const {
    return fmt::format("TailMeasure(Shift={} Dx={} Dy={})", Shift, Dx, Dy);
}

std::string StreakMeasure::ToString() const {
    return fmt::format("StreakMeasure(Excess={} Z={} Dx={} Dy={} Length={})", Excess, Z, Dx, Dy, Length);
}

std::string StackPoint::ToString() const {
    return fmt::format("StackPoint(X={} Y={})", X, Y);
}

std::optional<StarStack> Ghost::Stack(const FitsImage& image, std::span<const Star> stars, int halfSize, int count,
                                      int skip) {
    if (halfSize < 0 || count < 0 || skip < 0) {
        throw std::invalid_argument("A star stack needs a half size, a star count and a skip of at least 0");
    }
    const DataPlane plane = DataPlane::Of(image);
    const double n = halfSize;
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < stars.size(); ++i) {
        const Star& star = stars[i];
        // Strict limits keep the whole cut-out inside after rounding. With n = 45 and a width of
        // 100, X must lie between 45 and 54, so the rounded centre is 45 to 54 and the columns
        // read are 0 to 99. A NaN position fails the comparisons and is left out.
        if (!star.Saturated && star.X > n && star.Y > n && star.X < plane.Width - n - 1 &&
            star.Y < plane.Height - n - 1) {
            candidates.push_back(i);
        }
    }
    // Brightest first; the arguments are swapped to get the descending order. Stars of equal flux
    // stay in list order, which keeps the selection repeatable.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](std::size_t a, std::size_t b) { return NanOrder::Less(stars[b].Flux, stars[a].Flux); });
    // Both ends are clipped to the candidates: a skip of 60 and a count of 300 take positions 60
    // to 359, or 60 to 199 when there are 200.
    const std::size_t first = std::min(candidates.size(), static_cast<std::size_t>(skip));
    const std::size_t last = std::min(candidates.size(), first + static_cast<std::size_t>(count));

    std::vector<Cutout> cutouts;
    for (std::size_t k = first; k < last; ++k) {
        const Star& star = stars[candidates[k]];
        const int cx = static_cast<int>(std::nearbyint(star.X));
        const int cy = static_cast<int>(std::nearbyint(star.Y));
        const float sky = static_cast<float>(star.Background);
        const float scale = plane.At(cx, cy) - sky;
        // A dropped star is not replaced by the next one in order, so the stack may hold fewer
        // than count stars. A NaN peak or sky fails this test too.
        if (scale > 0) {
            cutouts.push_back({.Cx = cx, .Cy = cy, .Sky = sky, .Scale = scale});
        }
    }
    if (cutouts.size() < MinCutouts) {
        return std::nullopt;
    }

    StarStack stack{.Values = {}, .HalfSize = halfSize};
    const int side = stack.Side();
    const auto sideSize = static_cast<std::size_t>(side);
    stack.Values.resize(sideSize * sideSize);
    const std::size_t layers = cutouts.size();
    // Per stack row, the cut-outs' rows are copied side by side (one column of layers per element), so each
    // element's median works on contiguous values; every element is one worker's, whatever the threads.
    tbb::enumerable_thread_specific<std::vector<float>> scratch([&] { return std::vector<float>(sideSize * layers); });
    tbb::parallel_for(tbb::blocked_range<int>(-halfSize, halfSize + 1), [&](const tbb::blocked_range<int>& rows) {
        std::vector<float>& buffer = scratch.local();
        for (int y = rows.begin(); y != rows.end(); ++y) {
            for (std::size_t k = 0; k < layers; ++k) {
                const Cutout& cut = cutouts[k];
                for (int x = -halfSize; x <= halfSize; ++x) {
                    // The values for column x fill one run of layers elements, the run that the
                    // median below partially sorts.
                    buffer[static_cast<std::size_t>(x + halfSize) * layers + k] =
                        (plane.At(cut.Cx + x, cut.Cy + y) - cut.Sky) / cut.Scale;
                }
            }
            for (std::size_t e = 0; e < sideSize; ++e) {
                const auto begin = buffer.begin() + static_cast<std::ptrdiff_t>(e * layers);
                // The upper median: of 16 layers it takes index 8, the ninth smallest.
                const auto middle = begin + static_cast<std::ptrdiff_t>(layers / 2);
                std::nth_element(begin, middle, begin + static_cast<std::ptrdiff_t>(layers), NanOrder{});
                stack.Values[static_cast<std::size_t>(y + halfSize) * sideSize + e] = *middle;
            }
        }
    });
    return stack;
}

std::vector<double> Ghost::Radial(const StarStack& stack) {
    CheckValues(stack);
    const int n = stack.HalfSize;
    // Ring 0 is the centre pixel alone, so the leftover there is 0 for a finite value.
    std::vector<std::vector<double>> rings(static_cast<std::size_t>(n) + 1);
    for (int y = -n; y <= n; ++y) {
        for (int x = -n; x <= n; ++x) {
            const int r = RoundedRadius(Distance(x, y));
            // Ring n also takes pixels up to half a pixel beyond the half size, such as (45, 5) at
            // 45.28 in a stack of half size 45.
            if (r <= n) {
                rings[static_cast<std::size_t>(r)].push_back(stack.At(x, y));
            }
        }
    }
    std::vector<double> profile(rings.size());
    for (std::size_t r = 0; r < rings.size(); ++r) {
        profile[r] = Stats::UpperMedian(rings[r]);
    }
    return profile;
}

double Ghost::LeftoverAt(const StarStack& stack, int x, int y, std::span<const double> radial) {
    CheckValues(stack);
    const int n = stack.HalfSize;
    // A longer profile is accepted; only a missing radius would be read out of range.
    if (radial.size() < static_cast<std::size_t>(n) + 1) {
        throw std::invalid_argument("A radial profile must hold one value per radius of the stack");
    }
    // Widened before abs, because the lowest int has no positive counterpart; returning here also
    // keeps x - 1 and y + 1 below from overflowing.
    if (std::abs(static_cast<long long>(x)) > n + 1LL || std::abs(static_cast<long long>(y)) > n + 1LL) {
        return 0; // no offset around the point lies on the stack
    }
    double sum = 0;
    int counted = 0;
    for (int v = y - 1; v <= y + 1; ++v) {
        for (int u = x - 1; u <= x + 1; ++u) {
            if (std::abs(u) > n || std::abs(v) > n) {
                continue;
            }
            const int r = RoundedRadius(Distance(u, v));
            if (r > n) {
                continue;
            }
            sum += stack.At(u, v) - radial[static_cast<std::size_t>(r)];
            ++counted;
        }
    }
    // Divides by the offsets that counted, so the mean is not pulled towards 0 at the rim, unlike
    // the fixed division by 9 in Measure.
    return counted == 0 ? 0.0 : sum / counted;
}

std::optional<GhostFinding> Ghost::Measure(const StarStack& stack, double fwhm) {
    CheckProfileStack(stack);
    const int n = stack.HalfSize;
    const std::vector<double> radial = Radial(stack);
    const auto side = static_cast<std::size_t>(stack.Side());
    // Computed once for the whole stack, since the search reads most pixels nine times.
    std::vector<double> leftover(side * side);
    for (int y = -n; y <= n; ++y) {
        for (int x = -n; x <= n; ++x) {
            leftover[static_cast<std::size_t>(y + n) * side + static_cast<std::size_t>(x + n)] =
                LeftoverWithin(stack, radial, x, y);
        }
    }
    const auto left = [&](int x, int y) {
        return leftover[static_cast<std::size_t>(y + n) * side + static_cast<std::size_t>(x + n)];
    };

    // A fwhm of 3 starts the search at 7.5 pixels and one of 1.2 at 4. Above 17.6 the start passes
    // 44, no offset qualifies and the result is none.
    const double innerRadius = std::max(MinGhostRadius, GhostRadiusFwhm * fwhm);
    std::vector<double> means;
    double best = 0;
    int bestX = 0;
    int bestY = 0;
    for (int y = -GhostSearchEdge; y <= GhostSearchEdge; ++y) {
        for (int x = -GhostSearchEdge; x <= GhostSearchEdge; ++x) {
            const double d = Distance(x, y);
            if (d < innerRadius || d > GhostSearchEdge) {
                continue;
            }
            double sum = 0;
            for (int v = y - 1; v <= y + 1; ++v) {
                for (int u = x - 1; u <= x + 1; ++u) {
                    sum += left(u, v);
                }
            }
            const double mean = sum / 9;
            // The first offset is taken whatever its value, so best is a real mean even when all
            // are negative.
            if (means.empty() || NanOrder::Less(best, mean)) {
                best = mean;
                bestX = x;
                bestY = y;
            }
            // Sizes without sign, so their median measures the spread around 0; a ghost covers few
            // offsets and hardly moves it.
            means.push_back(std::abs(mean));
        }
    }
    if (means.empty()) {
        return std::nullopt;
    }
    const double noise = GaussianSigmaPerMad * Stats::UpperMedian(means);
    // With a noise of 0.002 the best mean must reach 0.01. The separate test against 0 matters
    // when the noise is 0, and the negated form also turns NaN away.
    if (!(best > 0) || !(best >= GhostNoiseUnits * noise)) {
        return std::nullopt;
    }

    // The smoothed maximum only locates the ghost; its strength and final offset come from the
    // strongest single pixel of that 3 x 3 window, up to one pixel away on each axis.
    double strength = 0;
    int u = 0;
    int v = 0;
    for (int y = bestY - 1; y <= bestY + 1; ++y) {
        for (int x = bestX - 1; x <= bestX + 1; ++x) {
            if (left(x, y) > strength) {
                strength = left(x, y);
                u = x;
                v = y;
            }
        }
    }
    if (!(strength > 0)) {
        return std::nullopt;
    }

    // Looks for a valley between star and ghost, so that a mere bulge of the star's own wing is
    // refused. For a ghost at (20, 0) the samples run from x = 7 to x = 16.
    double lowest = std::numeric_limits<double>::infinity();
    for (int i = 0; i < DipSteps; ++i) {
        const double f = DipFirst + DipStep * i;
        const int x = static_cast<int>(std::nearbyint(f * u));
        const int y = static_cast<int>(std::nearbyint(f * v));
        lowest = std::min(lowest, static_cast<double>(stack.At(x, y)));
    }
    // Compares stack values, not leftovers: with a lowest sample of 0.05 the ghost's pixel must
    // exceed 0.065.
    if (!(stack.At(u, v) > GhostDip * lowest)) {
        return std::nullopt;
    }
    return GhostFinding{.Strength = RoundDecimals(strength, StrengthDecimals), .Dx = u, .Dy = v};
}

bool Ghost::Confirmed(const FitsImage& image, std::span<const Star> stars, const StarStack& stack,
                      const GhostFinding& ghost) {
    CheckProfileStack(stack);
    // The 3 x 3 mean is measured anew instead of using ghost.Strength, a single pixel's value, so
    // that both stacks are compared on the same footing.
    const double bright = LeftoverAt(stack, ghost.Dx, ghost.Dy, Radial(stack));
    if (!(bright > 0)) {
        return false;
    }
    const auto faint = Stack(image, stars, ProfileHalfSize, FaintStars, ProfileStars);
    // Too few faint stars is no evidence against the ghost, so it stands.
    if (!faint) {
        return true;
    }
    const double seen = LeftoverAt(*faint, ghost.Dx, ghost.Dy, Radial(*faint));
    // For a bright leftover of 0.02 the faint stack must show 0.01. If it shows 0.004, a noise of
    // 0.002 rejects the ghost (3 x 0.002 is below 0.01), while a noise of 0.004 lets it stand.
    return seen >= bright / 2 || bright / 2 < ConfirmNoiseUnits * SmoothedNoise(*faint);
}

double Ghost::SmoothedNoise(const StarStack& stack) {
    CheckProfileStack(stack);
    const std::vector<double> radial = Radial(stack);
    std::vector<double> values;
    for (int y = -GhostSearchEdge; y <= GhostSearchEdge; y += NoiseGridStep) {
        // Adjacent grid points share only one column or row of their windows, and a quarter of the
        // offsets need computing.
        for (int x = -GhostSearchEdge; x <= GhostSearchEdge; x += NoiseGridStep) {
            const double d = Distance(x, y);
            if (d >= MinGhostRadius && d <= GhostSearchEdge) {
                values.push_back(std::abs(LeftoverAt(stack, x, y, radial)));
            }
        }
    }
    return GaussianSigmaPerMad * Stats::UpperMedian(values);
}

double Ghost::StackNoise(const StarStack& stack, double fwhm) {
    CheckProfileStack(stack);
    const int n = stack.HalfSize;
    const std::vector<double> radial = Radial(stack);
    // A fwhm of 4 starts at 12 pixels; from about 11.7 upwards the start stays at 35, which leaves
    // a band of rings to measure.
    const double from = std::min(StackNoiseFrom, StackNoiseFwhm * fwhm);
    std::vector<double> values;
    for (int y = -n; y <= n; ++y) {
        for (int x = -n; x <= n; ++x) {
            const double d = Distance(x, y);
            if (d >= from && d <= n) {
                // Single pixels without smoothing, so this figure is not interchangeable with
                // SmoothedNoise. The limit d <= n keeps the rounded radius within the profile.
                values.push_back(std::abs(stack.At(x, y) - radial[static_cast<std::size_t>(RoundedRadius(d))]));
            }
        }
    }
    return GaussianSigmaPerMad * Stats::UpperMedian(values);
}

} // namespace halvorn
