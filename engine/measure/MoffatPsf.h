#pragma once

#include "measure/Star.h"
#include "pictures/FitsHeader.h"

#include <array>
#include <optional>
#include <span>
#include <string>

namespace halvorn {

class FitsImage;

// What the Moffat fit says about a frame's stars.
struct MoffatMeasure {
    double Fwhm = 0;         // median geometric-mean FWHM of the fits, pixels of the picture's data plane
    double Eccentricity = 0; // median eccentricity of the fitted ellipses, 0 (round) ... 1
    int Count = 0;           // stars fitted

    bool operator==(const MoffatMeasure&) const = default;
    std::string ToString() const;
};

// One star's fitted ellipse: its widths at half maximum along the two axes, pixels of the fitted plane.
struct MoffatFit {
    double FwhmMajor = 0;
    double FwhmMinor = 0;

    bool operator==(const MoffatFit&) const = default;
    std::string ToString() const;
};

// Star size and roundness from an elliptical Moffat profile of fixed exponent 4, fitted to each of up to about
// 1,000 of a frame's stars by damped least squares (Levenberg-Marquardt) over seven parameters. On a frame that
// keeps its Bayer mosaic the fit runs on the mosaic at full resolution, read through a local luminance estimate so
// the colour pattern does not disturb the profile. Stateless; the stars are fitted in parallel and every result is
// the same whatever the number of threads.
struct MoffatPsf {
    static constexpr double Beta = 4; // the profile's exponent, fixed
    static constexpr int ParameterCount = 7;
    // Parameter order: amplitude, background, centre offset x, centre offset y (both from the star's position),
    // width a1, width a2 (pixels) and angle theta (radians) of the first axis from +x towards +y.
    static constexpr int Amplitude = 0;
    static constexpr int Background = 1;
    static constexpr int OffsetX = 2;
    static constexpr int OffsetY = 3;
    static constexpr int Width1 = 4;
    static constexpr int Width2 = 5;
    static constexpr int Angle = 6;
    using Parameters = std::array<double, ParameterCount>;
    using NormalMatrix = std::array<double, ParameterCount * ParameterCount>; // row-major

    // The ratio of FWHM to width for exponent 4: 2 sqrt(2^(1/4) - 1), about 0.869959.
    static const double FwhmFactor;

    // The pixels a fit reads: the picture's data plane, or its full Bayer mosaic read as local luminance.
    struct Plane {
        std::span<const float> Samples{}; // row-major
        int Width = 0;
        int Height = 0;
        int GreenParity = 0; // a mosaic pixel is green when (row + column) % 2 equals it
        bool IsMosaic = false;

        // The mosaic when the picture has one (RawWidth above 0), else the data plane, which must hold
        // Width x Height samples (std::invalid_argument otherwise).
        static Plane Of(const FitsImage& image);

        // The value at (row, column), both inside the plane: the pixel itself, or on a mosaic the mean of the red,
        // green and blue estimates from its 3 x 3 neighbourhood (rows and columns past the border repeat the edge).
        double Value(int row, int column) const;
    };

    // Fits about 1,000 stars spread evenly over the list (every k-th, k = ceil(count / 1000)). Samples at or above
    // the saturation level are left out of each fit. None when fewer than 5 stars fitted.
    static std::optional<MoffatMeasure> Measure(const FitsImage& image, std::span<const Star> stars, double saturation);

    // 0 or 1: which diagonal of the mosaic's 2x2 cells is green, from the header's pattern (RGGB when it names
    // none), its offsets and its row order.
    static int GreenParity(const FitsHeader& header, int mosaicHeight);

    // Fits one star centred near (cx, cy) in plane pixels to the pixels of a box 1.5 x max(3, size) pixels square
    // (every pixel up to a box 20 pixels wide, a coarser grid of whole pixels beyond). None when the box reaches past
    // the plane's edge, fewer than 10 samples are below saturation, or the fit explains less than 90 % of the
    // samples' variance.
    static std::optional<MoffatFit> Fit(const Plane& plane, double cx, double cy, double size, double background,
                                        double saturation);

    // The profile at offset (dx, dy) from the star's position: A (1 + u^2 / a1^2 + v^2 / a2^2)^-4 + B, with (u, v)
    // the offset from the fitted centre turned by the angle.
    static double Model(const Parameters& parameters, double dx, double dy);

    // Refines the parameters in place by damped least squares over the samples (at most 50 steps); box is the side
    // of the fitted box, which bounds the centre offsets and the widths. The caller judges the fit by its quality.
    static void Solve(Parameters& parameters, std::span<const double> dx, std::span<const double> dy,
                      std::span<const double> values, double box);

    // The sum over the samples of (value - model)^2.
    static double Cost(const Parameters& parameters, std::span<const double> dx, std::span<const double> dy,
                       std::span<const double> values);

    // One damped Gauss-Newton step: solves (N + lambda diag(N)) step = gradient by Gauss-Jordan elimination with
    // partial pivoting. None when the system is singular.
    static std::optional<Parameters> SolveDamped(const NormalMatrix& normal, const Parameters& gradient, double lambda);

    // Bilinear interpolation of the plane's values at (x, y); a neighbour past the last column or row repeats the
    // edge.
    static double Bilinear(const Plane& plane, double x, double y);
};

} // namespace halvorn
