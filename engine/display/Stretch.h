#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

class StretchTable;

// The automatic display stretch: turns linear values (sky near zero, stars up to the plane's maximum) into display
// levels 0..1. Build fits a curve to a strided sample of one float plane; Level, Map and LevelRgb evaluate it once
// per output pixel and allocate nothing. Two shapes exist: the midtone transfer function with an optional shadow toe
// (the default) and a hyperbolic-arcsine stretch whose strength carries the sky to the wanted level.
class Stretch {
public:
    // One plane's curve. Every level is a fraction of Maximum. Other parts of the program build curves by hand
    // (a fixed curve with Maximum 1, say), so Level accepts any combination of fields.
    struct Curve {
        double Maximum = 0; // the plane's largest finite value, data units; inputs are divided by it first
        double Black = 0;   // black point, fraction of Maximum
        double Midtone = 0; // midtone balance of the transfer function; 0.5 leaves midtones unchanged
        double White = 1;   // white point, fraction of Maximum
        double Median = 0;  // sky median, fraction of Maximum
        double Noise = 0;   // sky noise (one sigma), fraction of Maximum
        double Beta = 0;    // strength of the hyperbolic stretch; 0 means no hyperbolic segment
        double Toe = 0;     // width of the shadow toe in normalised units (0..0.18); 0 means none

        bool operator==(const Curve&) const = default;
        std::string ToString() const;
    };

    // Three display levels 0..1.
    struct Rgb {
        double Red = 0;
        double Green = 0;
        double Blue = 0;

        bool operator==(const Rgb&) const = default;
        std::string ToString() const;
    };

    Stretch() = delete;

    // Fits a curve to the plane (row-major, at least width x height values). step >= 1 is the sampling stride;
    // target the sky level wanted after the stretch; blackSigma the black point in noise sigmas from the median;
    // white the white point as a fraction of the maximum. skyFloor and noiseFloor (absolute, NaN for none) let a
    // caller who knows its sky override the sample's; noiseRatio > 1 widens the shadows below the median.
    static Curve Build(std::span<const float> values, int width, int height, int step, double target, double blackSigma,
                       double white, bool hyperbolic, double skyFloor, double noiseFloor, double noiseRatio);

    // The curve of a sample taken by Sample (values in data units, in any order) and the plane's largest finite
    // value: Build is Sample, FiniteMaximum and Fit. A renderer that has already found the maximum fits here.
    static Curve Fit(std::vector<double> sample, double maximum, double target, double blackSigma, double white,
                     bool hyperbolic, double skyFloor, double noiseFloor, double noiseRatio);

    // The hyperbolic strength that carries the normalised sky x to the target level.
    static double SolveHyperbolicBeta(double x, double toe, double target);

    // The hyperbolic-arcsine curve with an optional cubic toe, for x in 0..1.
    static double Hyperbolic(double beta, double toe, double x);

    // The midtone transfer function. Mtf(target, x) is the midtone balance that carries x to target.
    static double Mtf(double m, double x);

    // The display level 0..1 of a value in data units; NaN gives 0.
    static double Level(const Curve& curve, double value);

    // The display level of a value c of the way from the black point to the white point (0 at black, 1 at white);
    // Level is LevelAt of (value / Maximum - Black) / (White - Black) for values above the black point.
    static double LevelAt(const Curve& curve, double c);

    // The display byte of a value: 255 x Level, rounded half to even.
    static std::uint8_t Map(const Curve& curve, double value);

    // Stretches a colour pixel so that star colours survive: the plain levels are blended toward levels that keep
    // the channel ratios of the pixel's excess over the sky (keep 0..1), and bright cores can be tinted toward
    // (tintRed, tintGreen, tintBlue) (tint 0..1).
    static Rgb LevelRgb(const Curve& curve, double red, double green, double blue, double keep, double tint,
                        double tintRed, double tintGreen, double tintBlue);
    // LevelRgb with the plain levels read from a table of the curve.
    static Rgb LevelRgb(const StretchTable& table, double red, double green, double blue, double keep, double tint,
                        double tintRed, double tintGreen, double tintBlue);

    // LevelRgb(table, ..., keep, 0, ...) of a row of pixels, four at a time: the same levels to the bit. The three
    // spans are as long as `out`.
    static void LevelRgbRow(const StretchTable& table, std::span<const float> red, std::span<const float> green,
                            std::span<const float> blue, double keep, std::span<Rgb> out);

    // The sky level LevelRgb measures colours from, in data units: the curve's median, at least its black point.
    static double SkyOf(const Curve& curve);

    // The finite values above 0 at every step-th column of every step-th row, in row order.
    static std::vector<double> Sample(std::span<const float> values, int width, int height, int step);

    // The element of an ascending array at the rank (n - 1) p, rounded half away from zero; 0 for no elements.
    static double Percentile(std::span<const double> sorted, double p);

    // Percentile over the positive tail of an ascending array; 0 when fewer than 16 elements are positive.
    static double FirstPositivePercentile(std::span<const double> sorted, double p);
};

} // namespace halvorn
