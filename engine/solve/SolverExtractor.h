#pragma once

#include "solve/ExtractedStars.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

// Finds stars for the blind plate solver in a 16-bit monochrome picture, for frames without a usable measured star
// list. It works on a 2x2-binned copy: a smooth tile model of the sky (level and noise per tile, joined by cubic
// splines), a threshold lattice every 8 binned pixels following that model, local maxima above it, each measured
// against its own local background, and only isolated stars kept: a star closer to a brighter one than the larger
// of their sizes is dropped, since a blended pair places a centroid where no catalogue star is.
//
// Stateless; separate calls share nothing and may run at once. Only the binning runs in parallel, each row on its
// own, so the result does not depend on the number of threads.
class SolverExtractor {
public:
    SolverExtractor() = delete;

    // One local maximum that passed the significance test, in binned pixels.
    struct Candidate {
        double X = 0;           // intensity-weighted centroid column, binned pixels
        double Y = 0;           // intensity-weighted centroid row, binned pixels
        double Flux = 0;        // background-subtracted flux in binned units; an estimate for a saturated star
        bool Sat = false;       // the peak reached the saturation level
        double R = 0;           // isolation radius, binned pixels
        std::uint16_t Peak = 0; // the largest full-resolution pixel around the star

        bool operator==(const Candidate&) const = default;
        std::string ToString() const;
    };

    class Background;
    class Knots;
    class Flood;

    // The isolated stars of a width x height picture (row-major), at most maxStars per list, found sigma noise
    // units above the sky modelled on tiles of tileSize binned pixels. Positions are pixels of this picture. None
    // for a picture under 16 pixels either way or an array that is not width x height; a picture without stars
    // gives two empty lists. A NaN sigma counts as 5; sigma is held to 0 ... 1e9 and tileSize to 4 ... 65536.
    static std::optional<ExtractedStars> Extract(std::span<const std::uint16_t> pixels, int width, int height,
                                                 int maxStars, double sigma, int tileSize);

    // The upper median: the element at index n / 2 of the values in order (NaN below every number); 0 for none.
    // Reorders the values.
    static float Median(std::span<float> values);
    // The median of the absolute differences between the values and centre, computed in scratch.
    static float Mad(std::span<const float> values, float centre, std::vector<float>& scratch);
    // The median after dropping, once, the values more than 3 robust sigma from it (and NaN values). Reorders and
    // may shorten the values.
    static float ClippedMedian(std::vector<float>& values, std::vector<float>& scratch);

    static double CatmullRom(double p0, double p1, double p2, double p3, double t);

    // Cubic interpolation at position x over n nodes, node(i) giving node i: a Catmull-Rom segment between the two
    // nodes around x, with the missing outer neighbours extrapolated (linearly for two nodes, quadratically
    // otherwise). Beyond the end nodes the end segment's cubic continues.
    template <typename Node> static double Interp(int n, double x, const Node& node);

    // The ordered candidates that no earlier taken candidate lies closer to than the larger of their two radii,
    // at most maxStars of them.
    static std::vector<Candidate> Select(std::span<const Candidate> candidates, int maxStars);
};

template <typename Node> double SolverExtractor::Interp(int n, double x, const Node& node) {
    if (n < 2) {
        return node(0);
    }
    // The segment holding x; t is not clamped, so positions outside the nodes extrapolate the end segment.
    const double clamped = x > 0 ? std::min(x, static_cast<double>(n - 2)) : 0.0;
    const int i = static_cast<int>(clamped);
    const double t = x - i;
    const double p1 = node(i);
    const double p2 = node(i + 1);
    double p0 = 0;
    if (i > 0) {
        p0 = node(i - 1);
    } else if (n == 2) {
        p0 = 2 * p1 - p2;
    } else {
        p0 = 3 * node(0) - 3 * node(1) + node(2);
    }
    double p3 = 0;
    if (i + 2 < n) {
        p3 = node(i + 2);
    } else if (n == 2) {
        p3 = 2 * p2 - p1;
    } else {
        p3 = 3 * p2 - 3 * p1 + node(i - 1);
    }
    return CatmullRom(p0, p1, p2, p3, t);
}

} // namespace halvorn
