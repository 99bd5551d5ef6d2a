// The shape measures of a stacked profile: smear, tail, wing share and the angular signature, around its peak.
#include "measure/Ghost.h"

#include "common/NanOrder.h"
#include "measure/Rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <stdexcept>

namespace halvorn {

namespace {

// Reduces a stacked star profile and its FWHM to rounded shape numbers: how elongated the light
// is, how far its centroid lies from its peak, how much sits in the wings, and the angular
// harmonics of two rings. Each public measure throws on a stack of the wrong size; those taking a
// FWHM give none when it is too small or the light they divide by is not positive. Elongation and
// wing share are taken about the stack's centre, centroid shift and harmonics about the sub-pixel
// peak. No state is kept between calls.
constexpr double MinFwhm = 2.5;         // below this the stack's core is too small to show a shape
constexpr double ShapeRadiusFwhm = 2.5; // smear and tail use the light within 2.5 FWHM
constexpr double MaxTailRadius = 41;    // the peak may sit up to 3.5 pixels off the centre
constexpr int PeakReach = 3;
constexpr int EllipDecimals = 3;
constexpr int AngleDecimals = 1;
constexpr int NoiseDecimals = 4;
constexpr int ShiftDecimals = 3;
constexpr int ShareDecimals = 4;
constexpr int SignatureDecimals = 4;

constexpr int WingSkyFrom = 40; // the stack's sky: radii 40 ... 45
constexpr int WingLast = 39;    // and its light up to 6 FWHM, at most radius 39
constexpr double WingLastFwhm = 6;
constexpr double CoreFwhm = 2;

constexpr std::array<double, 3> RingEdges{1.0, 1.75, 3.0}; // signature rings in FWHM: [1, 1.75) and [1.75, 3)
constexpr std::size_t Rings = RingEdges.size() - 1;
constexpr int Harmonics = 3;
constexpr double SignatureReach = 43;  // 3 FWHM must stay inside the stack
// The mean of cos² or sin² over a full circle is 1/2, so a moment over N pixels of equal noise has
// the variance of N/2 pixels.
constexpr double HalfPixelShare = 0.5; // of a ring's pixels, the independent share of a moment's noise

// The wing radii and the caps 41 and 43 are fixed for half size 45, so any other size is refused,
// not scaled.
void CheckProfileStack(const StarStack& stack) {
    if (!stack.IsComplete()) {
        throw std::invalid_argument("A star stack must hold (2 x half size + 1) squared values");
    }
    if (stack.HalfSize != Ghost::ProfileHalfSize) {
        throw std::invalid_argument("The stacked profile measures need a stack of half size 45");
    }
}

// The vertex of the parabola through three equally spaced values, as an offset from the middle one; 0 when the
// values do not bend downwards.
double Vertex(double a, double b, double c) {
    // s is the curvature. For 6, 10, 8 it is -6 and the offset is (6 - 8) x 0.5 / -6 = 0.17,
    // towards the larger neighbour. A NaN fails s < 0 and gives 0.
    const double s = a - 2 * b + c;
    return s < 0 ? (a - c) * 0.5 / s : 0.0;
}

// Light and moments of one signature ring.
struct RingSums {
    double Flux = 0;
    int Pixels = 0;
    // Harmonic k is stored at index k - 1, here and in Sin.
    std::array<double, Harmonics> Cos{};
    std::array<double, Harmonics> Sin{};
};

// The ring of a radius in FWHM, or none below the first edge and from the last one on.
std::optional<std::size_t> RingOf(double radiusFwhm) {
    // The negated test also turns a NaN radius away.
    if (!(radiusFwhm >= RingEdges.front()) || radiusFwhm >= RingEdges.back()) {
        return std::nullopt;
    }
    std::size_t ring = 0;
    // An inner edge belongs to the ring outside it: 1.74 stays in ring 0, 1.75 moves to ring 1.
    while (ring + 1 < Rings && radiusFwhm >= RingEdges[ring + 1]) {
        ++ring;
    }
    return ring;
}

// The two signature rings around the peak; none when the FWHM does not allow a signature.
std::optional<std::array<RingSums, Rings>> SignatureRings(const StarStack& stack, double fwhm) {
    // Passes a FWHM from 2.5 to 43 / 3, about 14.3 pixels; written so that NaN fails too.
    if (!(fwhm >= MinFwhm) || RingEdges.back() * fwhm > SignatureReach) {
        return std::nullopt;
    }
    const StackPoint peak = Ghost::Peak(stack);
    const int n = stack.HalfSize;
    std::array<RingSums, Rings> rings{};
    for (int y = -n; y <= n; ++y) {
        for (int x = -n; x <= n; ++x) {
            const double dx = x - peak.X;
            const double dy = y - peak.Y;
            const auto ring = RingOf(std::sqrt(dx * dx + dy * dy) / fwhm);
            if (!ring) {
                continue;
            }
            const double v = stack.At(x, y);
            const double theta = std::atan2(dy, dx);
            RingSums& sums = rings[*ring];
            sums.Flux += v;
            ++sums.Pixels;
            for (int k = 1; k <= Harmonics; ++k) {
                // Weighting by light makes these the Fourier sums of the ring: even light cancels
                // out, light on one side shows in k = 1, light on two opposite sides in k = 2.
                sums.Cos[static_cast<std::size_t>(k - 1)] += std::cos(k * theta) * v;
                sums.Sin[static_cast<std::size_t>(k - 1)] += std::sin(k * theta) * v;
            }
        }
    }
    // Callers divide by each ring's Flux, so one ring without positive light voids both.
    if (std::any_of(rings.begin(), rings.end(), [](const RingSums& sums) { return !(sums.Flux > 0); })) {
        return std::nullopt;
    }
    return rings;
}

} // namespace

// Finds the brightest pixel within 3 pixels of the centre on each axis, then refines each axis on
// its own with a parabola through that pixel and its two neighbours. The neighbours reach 4 pixels
// out at most, well inside the stack.
StackPoint Ghost::Peak(const StarStack& stack) {
    CheckProfileStack(stack);
    int bestX = -PeakReach;
    int bestY = -PeakReach;
    for (int y = -PeakReach; y <= PeakReach; ++y) {
        for (int x = -PeakReach; x <= PeakReach; ++x) {
            // The comparison is strict, so among equal pixels the first in row order stays.
            if (NanOrder::Less(stack.At(bestX, bestY), stack.At(x, y))) {
                bestX = x;
                bestY = y;
            }
        }
    }
    const auto at = [&](int x, int y) { return static_cast<double>(stack.At(x, y)); };
    const double offsetX = Vertex(at(bestX - 1, bestY), at(bestX, bestY), at(bestX + 1, bestY));
    const double offsetY = Vertex(at(bestX, bestY - 1), at(bestX, bestY), at(bestX, bestY + 1));
    return {.X = bestX + offsetX, .Y = bestY + offsetY};
}

// Takes second moments about the stack's centre, not the peak, and turns them into an elongation
// from e1 (along x against y) and e2 (along the diagonals), with its direction and noise.
std::optional<SmearMeasure> Ghost::Smear(const StarStack& stack, double fwhm) {
    CheckProfileStack(stack);
    if (!(fwhm >= MinFwhm)) {
        return std::nullopt;
    }
    const int n = stack.HalfSize;
    // From FWHM 18 on the circle is held at the stack's edge, radius 45.
    const double radius = std::min(static_cast<double>(n), ShapeRadiusFwhm * fwhm);
    double sxx = 0;
    double syy = 0;
    double sxy = 0;
    double q = 0;
    for (int y = -n; y <= n; ++y) {
        for (int x = -n; x <= n; ++x) {
            const double x2 = static_cast<double>(x) * x;
            const double y2 = static_cast<double>(y) * y;
            if (x2 + y2 > radius * radius) {
                continue;
            }
            const double v = stack.At(x, y);
            sxx += x2 * v;
            syy += y2 * v;
            sxy += static_cast<double>(x) * y * v;
            // Sums the squared weights with which the pixels enter sxx - syy; equal independent
            // pixel noise sigma therefore gives that difference a noise of sigma x sqrt(q).
            q += (x2 - y2) * (x2 - y2);
        }
    }
    const double b = sxx + syy;
    if (!(b > 0)) {
        return std::nullopt;
    }
    const double e1 = (sxx - syy) / b;
    const double e2 = 2 * sxy / b;
    // The moments repeat after half a turn, hence the factor 0.5 and a range of 180 degrees. Light
    // along x = -y has e2 < 0 and e1 = 0: atan2 gives -90, halved -45, and the next step makes it
    // 135.
    double angle = std::fmod(0.5 * std::atan2(e2, e1) * 180 / std::numbers::pi, 180.0);
    if (angle < 0) {
        angle += 180;
    }
    // Rounding may carry 179.96 up to 180, which is the direction 0.
    angle = RoundDecimals(angle, AngleDecimals);
    if (angle >= 180) {
        angle -= 180;
    }
    return SmearMeasure{.Ellip = RoundDecimals(std::sqrt(e1 * e1 + e2 * e2), EllipDecimals),
                        .AngleDeg = angle,
                        .Noise = RoundDecimals(StackNoise(stack, fwhm) * std::sqrt(q) / b, NoiseDecimals)};
}

// Measures how far the centroid of the light around the peak is pulled away from the peak. Shift
// is in FWHM and rounded, Dx and Dy are in pixels and unrounded: a pull of (0.3, 0.4) at FWHM 5
// gives Shift 0.1.
std::optional<TailMeasure> Ghost::Tail(const StarStack& stack, double fwhm) {
    CheckProfileStack(stack);
    if (!(fwhm >= MinFwhm)) {
        return std::nullopt;
    }
    const StackPoint peak = Peak(stack);
    // The cap takes over from FWHM 16.4 on.
    const double radius = std::min(MaxTailRadius, ShapeRadiusFwhm * fwhm);
    const int n = stack.HalfSize;
    double s = 0;
    double sx = 0;
    double sy = 0;
    for (int y = -n; y <= n; ++y) {
        for (int x = -n; x <= n; ++x) {
            const double dx = x - peak.X;
            const double dy = y - peak.Y;
            if (dx * dx + dy * dy > radius * radius) {
                continue;
            }
            const double v = stack.At(x, y);
            s += v;
            sx += dx * v;
            sy += dy * v;
        }
    }
    if (!(s > 0)) {
        return std::nullopt;
    }
    const double dx = sx / s;
    const double dy = sy / s;
    return TailMeasure{.Shift = RoundDecimals(std::sqrt(dx * dx + dy * dy) / fwhm, ShiftDecimals), .Dx = dx, .Dy = dy};
}

// Sums the light by whole-pixel radius, takes the sky per pixel from the outermost rings, and
// returns the part of the remaining light that lies beyond 2 FWHM.
std::optional<double> Ghost::WingShare(const StarStack& stack, double fwhm) {
    CheckProfileStack(stack);
    if (!(fwhm >= MinFwhm)) {
        return std::nullopt;
    }
    const int n = stack.HalfSize;
    std::vector<double> sums(static_cast<std::size_t>(n) + 1, 0.0);
    std::vector<int> counts(static_cast<std::size_t>(n) + 1, 0);
    for (int y = -n; y <= n; ++y) {
        for (int x = -n; x <= n; ++x) {
            const auto r = static_cast<int>(std::nearbyint(std::sqrt(static_cast<double>(x) * x + y * y)));
            // Pixels in the corners round to radii above 45 and are left out; they have no slot in
            // the sums.
            if (r <= n) {
                sums[static_cast<std::size_t>(r)] += stack.At(x, y);
                ++counts[static_cast<std::size_t>(r)];
            }
        }
    }
    double skySum = 0;
    int skyCount = 0;
    for (int r = WingSkyFrom; r <= n; ++r) {
        skySum += sums[static_cast<std::size_t>(r)];
        skyCount += counts[static_cast<std::size_t>(r)];
    }
    const double sky = skySum / skyCount;
    const double last = std::min(static_cast<double>(WingLast), WingLastFwhm * fwhm);
    double core = 0;
    double wings = 0;
    // At FWHM 2.5 the core is radii 0 to 5 and the wings 6 to 15; from 6.5 on the wings end at 39.
    for (int r = 0; r <= last; ++r) {
        // The sky is a value per pixel, so it is scaled by the ring's pixel count.
        const double excess = sums[static_cast<std::size_t>(r)] - sky * counts[static_cast<std::size_t>(r)];
        if (r <= CoreFwhm * fwhm) {
            core += excess;
        } else {
            wings += excess;
        }
    }
    if (!(core + wings > 0)) {
        return std::nullopt;
    }
    // Wings below the sky count as 0, so the share does not turn negative. Core 900 and wings 100
    // give 0.1.
    return RoundDecimals(std::max(0.0, wings) / (core + wings), ShareDecimals);
}

// Returns 12 values in a fixed order: inner ring, then outer, each with cosine and sine of k = 1,
// 2, 3. Dividing by the ring's light removes the star's brightness.
std::optional<std::vector<double>> Ghost::Signature(const StarStack& stack, double fwhm) {
    CheckProfileStack(stack);
    const auto rings = SignatureRings(stack, fwhm);
    if (!rings) {
        return std::nullopt;
    }
    std::vector<double> signature;
    for (const RingSums& ring : *rings) {
        for (std::size_t k = 0; k < Harmonics; ++k) {
            signature.push_back(RoundDecimals(ring.Cos[k] / ring.Flux, SignatureDecimals));
            signature.push_back(RoundDecimals(ring.Sin[k] / ring.Flux, SignatureDecimals));
        }
    }
    return signature;
}

std::optional<double> Ghost::SignatureNoise(const StarStack& stack, double fwhm) {
    CheckProfileStack(stack);
    const auto rings = SignatureRings(stack, fwhm);
    if (!rings) {
        return std::nullopt;
    }
    const double sigma = StackNoise(stack, fwhm);
    double sum = 0;
    for (const RingSums& ring : *rings) {
        // The noise of one normalised moment: 200 pixels, sigma 0.01 and light 20 give sqrt(100) x
        // 0.01 / 20 = 0.005.
        const double d = std::sqrt(ring.Pixels * HalfPixelShare) * sigma / ring.Flux;
        sum += 4 * d * d;
    }
    return RoundDecimals(std::sqrt(sum), NoiseDecimals);
}

} // namespace halvorn
