#pragma once

#include "measure/Star.h"
#include "measure/StarStack.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

class FitsImage;

// A faint copy of every star at a fixed offset ("double stars": the mount jumped during the exposure).
struct GhostFinding {
    double Strength = 0; // the copy's brightness above the stacked profile, fraction of the star's peak (0.0001)
    int Dx = 0;          // the copy's offset from the star, pixels along a row
    int Dy = 0;          // pixels along the rows

    bool operator==(const GhostFinding&) const = default;
    std::string ToString() const;
};

// The elongation of the stars' light out to 2.5 FWHM ("smeared stars").
struct SmearMeasure {
    double Ellip = 0;    // sqrt(e1^2 + e2^2) of the second moments (0.001)
    double AngleDeg = 0; // direction of the long axis in [0, 180), 0 along a row, 90 along the rows (0.1)
    double Noise = 0;    // noise of Ellip from the stack's noise (0.0001)

    bool operator==(const SmearMeasure&) const = default;
    std::string ToString() const;
};

// The light's lean to one side of the peak ("tailed stars").
struct TailMeasure {
    double Shift = 0; // distance of the light's centre from the peak, in FWHM (0.001)
    double Dx = 0;    // that offset, pixels along a row
    double Dy = 0;    // pixels along the rows

    bool operator==(const TailMeasure&) const = default;
    std::string ToString() const;
};

// Excess light along one direction far out from the star ("streaks").
struct StreakMeasure {
    double Excess = 0; // the best direction's mean light above the median direction, fraction of the peak (0.00001)
    double Z = 0;      // that excess in robust spreads of the 180 directions (0.1)
    double Dx = 0;     // cosine of the direction (0.01)
    double Dy = 0;     // sine of the direction (0.01)
    int Length = 0;    // outer end of the last 5-pixel stretch that stands out, pixels from the centre; 0 for none

    bool operator==(const StreakMeasure&) const = default;
    std::string ToString() const;
};

// A sub-pixel position on a stack, as offsets from its centre.
struct StackPoint {
    double X = 0;
    double Y = 0;

    bool operator==(const StackPoint&) const = default;
    std::string ToString() const;
};

// The shape of a frame's typical bright star, read from a stacked profile of its brightest unsaturated stars:
// faint features that one star hides in its noise show in the stack. The leftover of a stack is its value minus
// the radial profile (the upper median of each rounded radius), which leaves what is not round. All results are
// rounded half to even as their records say. Stateless; every function is pure.
//
// The measures other than Streak work on stacks of half size 45 and throw std::invalid_argument for another size or
// a stack whose Values do not hold Side() x Side() values. fwhm is the frame's star size in pixels.
struct Ghost {
    static constexpr int ProfileHalfSize = 45;
    static constexpr int ProfileStars = 60;
    static constexpr int StreakHalfSize = 128;
    static constexpr int StreakStars = 40;

    // The element-wise upper median of cut-outs of 2 halfSize + 1 pixels square around the count brightest
    // unsaturated stars (after skipping the skip brightest) that lie wholly inside the picture, each scaled to
    // (value - sky) / (peak - sky) with the peak the pixel at the rounded centre and the sky Star::Background. A star
    // whose peak is not above its sky is dropped. None with fewer than 15 cut-outs. Throws std::invalid_argument for
    // a negative size, count or skip, or a picture whose data plane does not hold width x height samples.
    static std::optional<StarStack> Stack(const FitsImage& image, std::span<const Star> stars, int halfSize, int count,
                                          int skip);

    // The brightest smoothed leftover between max(4, 2.5 fwhm) and 44 pixels from the centre, when it stands 5 noise
    // units out, is a local peak of its own and the profile dips between it and the star.
    static std::optional<GhostFinding> Measure(const StarStack& stack, double fwhm);

    // Whether the fainter stars show the ghost too: a stack of the 300 stars after the 60 brightest must hold at
    // least half the leftover at the ghost's offset, unless that stack cannot be made or is too noisy to tell.
    static bool Confirmed(const FitsImage& image, std::span<const Star> stars, const StarStack& stack,
                          const GhostFinding& ghost);

    // The upper median of the stack's values at each rounded radius 0 ... HalfSize (0 where a radius has none).
    static std::vector<double> Radial(const StarStack& stack);

    // The mean leftover of the 3 x 3 offsets around (x, y) that lie on the stack within its half size of the centre;
    // 0 when none does. radial must hold HalfSize + 1 values.
    static double LeftoverAt(const StarStack& stack, int x, int y, std::span<const double> radial);

    // The robust spread of the 3 x 3 mean leftovers on a 2-pixel grid from 4 to 44 pixels out.
    static double SmoothedNoise(const StarStack& stack);

    // The robust spread of the leftovers from min(35, 3 fwhm) to 45 pixels out.
    static double StackNoise(const StarStack& stack, double fwhm);

    // Second moments of the light within 2.5 fwhm; none below a fwhm of 2.5 or without positive light.
    static std::optional<SmearMeasure> Smear(const StarStack& stack, double fwhm);

    // The offset of the light's centre within 2.5 fwhm (at most 41 pixels) from the peak; none below a fwhm of 2.5
    // or without positive light.
    static std::optional<TailMeasure> Tail(const StarStack& stack, double fwhm);

    // The share of the light above the stack's sky (radii 40 ... 45) that lies beyond 2 fwhm, out to 6 fwhm or 39
    // pixels; none below a fwhm of 2.5 or without positive light.
    static std::optional<double> WingShare(const StarStack& stack, double fwhm);

    // The first three angular moments (cos and sin of 1, 2 and 3 theta) of the light in the rings 1 ... 1.75 and
    // 1.75 ... 3 fwhm around the peak, each over its ring's light: 12 values. None below a fwhm of 2.5, above
    // 43 / 3, or when a ring's light is not positive.
    static std::optional<std::vector<double>> Signature(const StarStack& stack, double fwhm);

    // The noise of the signature from StackNoise and the rings' pixel counts and light; none when Signature is.
    static std::optional<double> SignatureNoise(const StarStack& stack, double fwhm);

    // The strongest light along one of 180 directions from r_in = max(4, 3 fwhm) to HalfSize - 1.5 pixels against
    // the median direction; none when that stretch is shorter than 20 pixels. Works on a stack of any half size.
    // Throws std::invalid_argument for a stack whose Values do not hold Side() x Side() values.
    static std::optional<StreakMeasure> Streak(const StarStack& stack, double fwhm);

    // The largest value within 3 pixels of the centre, refined on each axis by the vertex of a parabola through it
    // and its two neighbours.
    static StackPoint Peak(const StarStack& stack);
};

} // namespace halvorn
