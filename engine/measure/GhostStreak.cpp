// The streak measure of a wide stacked profile: light along one direction far out from the star.
#include "measure/Ghost.h"

#include "common/GaussianSigmaPerMad.h"
#include "common/NanOrder.h"
#include "measure/Rounding.h"
#include "measure/Stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <stdexcept>

namespace halvorn {

namespace {

// The rays start at max(4 pixels, 3 FWHM), outside the star's core.
constexpr double MinInner = 4;
constexpr double InnerFwhm = 3;
// Bilinear also reads the next pixel out. With half size 45 the rays end at 43.5, which needs
// pixels 43 and 44.
constexpr double OuterInset = 1.5; // the rays stop this far inside the stack's edge
constexpr double MinRayLength = 20;
// Covers the full circle, so the two opposite sides of a line through the star are measured
// separately.
constexpr int Directions = 180; // every 2 degrees
constexpr double DirectionStepDeg = 2;
// Keeps Z finite when the directions hardly differ and their MAD is 0.
constexpr double SmallestSpread = 1e-6;
constexpr int NoiseGridStep = 3;
constexpr int Window = 5; // the length is found with 5-pixel windows standing 3 sigma / sqrt(5) out
constexpr double WindowNoiseUnits = 3;
constexpr int ExcessDecimals = 5;
constexpr int ZDecimals = 1;
constexpr int DirectionDecimals = 2;

// Light along the rays: the stack interpolated between pixels, less the radial profile.
class Rays {
public:
    // The stack is held by reference and must outlive this object; the profile is owned.
    Rays(const StarStack& stack, std::vector<double> radial) : m_stack(stack), m_radial(std::move(radial)) {}

    // Rounds down with floor, not a cast, so negative coordinates work: x = -2.25 gives x0 = -3
    // and tx = 0.75, weighing pixel -3 by 0.25 and pixel -2 by 0.75. It checks no bounds; the
    // callers keep to the outer radius.
    double Bilinear(double x, double y) const {
        const double fx = std::floor(x);
        const double fy = std::floor(y);
        const int x0 = static_cast<int>(fx);
        const int y0 = static_cast<int>(fy);
        const double tx = x - fx;
        const double ty = y - fy;
        return (1 - tx) * (1 - ty) * At(x0, y0) + tx * (1 - ty) * At(x0 + 1, y0) + (1 - tx) * ty * At(x0, y0 + 1) +
               tx * ty * At(x0 + 1, y0 + 1);
    }

    // r must be the distance of (x, y) from the centre; the profile is read at the nearest whole
    // radius.
    double Left(double x, double y, double r) const {
        return Bilinear(x, y) - m_radial[static_cast<std::size_t>(std::nearbyint(r))];
    }

    double Along(double cosine, double sine, double d) const { return Left(d * cosine, d * sine, d); }

    double Radial(int r) const { return m_radial[static_cast<std::size_t>(r)]; }

private:
    double At(int x, int y) const { return m_stack.At(x, y); }

    const StarStack& m_stack;
    std::vector<double> m_radial;
};

} // namespace

// Averages the light left over along each ray, takes the brightest direction, and rates it against
// the median and spread of all directions. It then follows that one ray to find how far out the
// light still stands above the pixel noise.
std::optional<StreakMeasure> Ghost::Streak(const StarStack& stack, double fwhm) {
    if (!stack.IsComplete()) {
        throw std::invalid_argument("A star stack must hold (2 x half size + 1) squared values");
    }
    const int n = stack.HalfSize;
    const double inner = std::max(MinInner, InnerFwhm * fwhm);
    const double outer = n - OuterInset;
    // With half size 45 this allows a FWHM up to 7.8: 43.5 - 3 x 7.8 = 20.1.
    if (!(outer - inner >= MinRayLength)) {
        return std::nullopt;
    }
    const Rays rays(stack, Radial(stack));

    std::array<double, Directions> cosines{};
    std::array<double, Directions> sines{};
    std::vector<double> means(Directions);
    for (std::size_t k = 0; k < Directions; ++k) {
        const double theta = static_cast<double>(k) * DirectionStepDeg * std::numbers::pi / 180;
        cosines[k] = std::cos(theta);
        sines[k] = std::sin(theta);
        double sum = 0;
        int samples = 0;
        // Steps of one pixel; the length check above ensures at least 21 samples, so the mean
        // never divides by 0.
        for (int i = 0; inner + i <= outer; ++i) {
            sum += rays.Along(cosines[k], sines[k], inner + i);
            ++samples;
        }
        means[k] = sum / samples;
    }
    const double median = Stats::Median(means);
    std::vector<double> deviations(Directions);
    std::transform(means.begin(), means.end(), deviations.begin(),
                   [&](double mean) { return std::abs(mean - median); });
    const double mad = Stats::Median(std::span<double>(deviations));
    // The position in means is the direction's index, so means must still be in direction order
    // here. The first of equal maxima wins.
    const auto bestIt = std::max_element(means.begin(), means.end(), NanOrder{});
    const auto best = static_cast<std::size_t>(bestIt - means.begin());
    const double excess = *bestIt - median;
    const double z = excess / std::max(SmallestSpread, GaussianSigmaPerMad * mad);

    std::vector<double> leftovers;
    for (int y = -n; y <= n; y += NoiseGridStep) {
        for (int x = -n; x <= n; x += NoiseGridStep) {
            const double d = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
            if (d >= inner && d <= outer) {
                // What a pixel differs from the profile at its radius is taken as noise; the
                // median below keeps a narrow streak from raising it much.
                leftovers.push_back(std::abs(stack.At(x, y) - rays.Radial(static_cast<int>(std::nearbyint(d)))));
            }
        }
    }
    const double sigma = GaussianSigmaPerMad * Stats::UpperMedian(leftovers);

    int length = 0;
    // A mean of 5 values with independent noise has sigma / sqrt(5): sigma 0.01 sets the floor at
    // 0.0134.
    const double windowFloor = WindowNoiseUnits * sigma / std::sqrt(static_cast<double>(Window));
    for (int step = 0; inner + step + Window <= outer; ++step) {
        const double b = inner + step;
        double sum = 0;
        for (int i = 0; i < Window; ++i) {
            sum += rays.Along(cosines[best], sines[best], b + i);
        }
        if (sum / Window >= windowFloor) {
            // The last window that passes wins, even after a gap. The length counts from the
            // star's centre to the window's end: b = 20 averages distances 20 to 24 and gives 25.
            // It stays 0 when no window passes.
            length = static_cast<int>(std::nearbyint(b + Window));
        }
    }
    return StreakMeasure{.Excess = RoundDecimals(excess, ExcessDecimals),
                         .Z = RoundDecimals(z, ZDecimals),
                         .Dx = RoundDecimals(cosines[best], DirectionDecimals),
                         .Dy = RoundDecimals(sines[best], DirectionDecimals),
                         .Length = length};
}

} // namespace halvorn
