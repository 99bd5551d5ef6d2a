/*
 * Predicts the red/green and blue/green ratios a star should show, from its BP-RP colour. The
 * colour becomes a temperature, the temperature a spectrum sampled in 2 nm steps, and each sample
 * is weighted by sensor response and filter transmission before being summed per channel.
 * ExpectedRatios runs that chain twice, for the star and for the white reference, and divides the
 * two, so absolute flux units cancel. Nothing is cached or shared between calls, so the functions
 * may run on several threads.
 */
#include "process/SpccColourModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace halvorn::SpccCalibration {

namespace {

constexpr double SecondRadiationConstantUmK = 14387.77;
constexpr double FirstWavelengthNm = 380;
constexpr double WavelengthStepNm = 2;
// Counts both ends: 380 + 2 * 170 = 720 nm, so a change of step or range needs a new count.
constexpr int WavelengthSteps = 171;
constexpr double SmallestGreen = 1e-30;

struct QePoint {
    double WavelengthNm;
    double Qe;
};

// A response through its points; the first segment goes on below the first point, and beyond the last the
// response falls by slope per nm down to floor.
double Response(std::span<const QePoint> points, double slopePerNm, double floor, double wavelengthNm) {
    // The tail starts at the last point's own value, so the curve has no jump there. With a last
    // point of 0.80 at 600 nm and a slope of -0.003, 660 nm gives 0.80 - 0.18 = 0.62.
    if (wavelengthNm > points.back().WavelengthNm) {
        return std::max(floor, points.back().Qe + slopePerNm * (wavelengthNm - points.back().WavelengthNm));
    }
    std::size_t segment = 0;
    // Stops at the last segment at the latest, which keeps segment + 1 inside the list; the list
    // needs at least two points in rising wavelength order.
    while (segment + 2 < points.size() && wavelengthNm > points[segment + 1].WavelengthNm) {
        ++segment;
    }
    const QePoint& a = points[segment];
    const QePoint& b = points[segment + 1];
    return a.Qe + (b.Qe - a.Qe) * (wavelengthNm - a.WavelengthNm) / (b.WavelengthNm - a.WavelengthNm);
}

double SmoothStep(double t) {
    return t * t * (3 - 2 * t);
}

} // namespace

// As in the three name functions below, a value outside the enumeration falls past the switch and
// is shown as MemberName's number.
std::string ModeName(ColorCalibrationMode mode) {
    switch (mode) {
    case ColorCalibrationMode::Spcc: return "SPCC (Gaia DR3 Spectrophotometric)";
    case ColorCalibrationMode::Pcc: return "PCC (Gaia DR3 Photometric)";
    case ColorCalibrationMode::StellarLocus: return "Stellar Locus (No Catalog)";
    }
    return MemberName(mode);
}

std::string SensorName(SpccSensorProfile sensor) {
    switch (sensor) {
    case SpccSensorProfile::SonyImx571Bsi: return "Sony IMX571 / IMX455 / IMX533 (BSI)";
    case SpccSensorProfile::SonyImx294Bsi: return "Sony IMX294 / IMX410 (BSI)";
    case SpccSensorProfile::SonyImx585Starvis2: return "Sony IMX585 / IMX678 (STARVIS 2)";
    case SpccSensorProfile::SonyImx183Bsi: return "Sony IMX183 / IMX178 / IMX290";
    case SpccSensorProfile::KodakKaf8300Ccd: return "KAF-8300 / CCD";
    case SpccSensorProfile::IdealPhotonCounter: return "Ideal Photon Counter (Flat QE)";
    }
    return MemberName(sensor);
}

std::string FilterName(SpccFilterProfile filters) {
    switch (filters) {
    case SpccFilterProfile::BroadbandLrgb: return "Broadband LRGB (ZWO / Antlia / Astronomik / Chroma)";
    case SpccFilterProfile::AstrodonTruBalance: return "Astrodon / Chroma E-Series LRGB";
    case SpccFilterProfile::BaaderOptolongLrgb: return "Baader / Optolong LRGB";
    case SpccFilterProfile::SonyBayerOsc: return "OSC / DSLR Bayer RGB + UV/IR Cut";
    }
    return MemberName(filters);
}

std::string WhiteReferenceName(SpccWhiteReference reference) {
    switch (reference) {
    case SpccWhiteReference::G2vSun: return "G2V Star (Sun · 5778 K)";
    case SpccWhiteReference::AverageSpiralGalaxy: return "Average Spiral Galaxy (Sbc · 5840 K)";
    case SpccWhiteReference::D65Daylight: return "CIE D65 Daylight (6504 K)";
    case SpccWhiteReference::A0vVega: return "A0V Vega (9600 K)";
    }
    return MemberName(reference);
}

// These colours go through BpRpToColorTemperature like a star's own, so a star with exactly the
// reference colour comes out at (1, 1). A value outside the enumeration counts as the Sun.
double WhiteReferenceBpRp(SpccWhiteReference reference) {
    switch (reference) {
    case SpccWhiteReference::AverageSpiralGalaxy: return 0.795;
    case SpccWhiteReference::D65Daylight: return 0.64;
    case SpccWhiteReference::A0vVega: return 0.0;
    case SpccWhiteReference::G2vSun: break;
    }
    return 0.818;
}

// Both edges pass through one half at the nominal limits. For low 590 and edge 6, a is 0 at 584
// nm, 0.5 at 590 nm (smooth step 0.5) and 1 from 596 nm on. edgeNm must not be 0, since it
// divides.
double BoxBand(double wavelengthNm, double lowNm, double highNm, double edgeNm) {
    const double a = std::clamp((wavelengthNm - (lowNm - edgeNm)) / (2 * edgeNm), 0.0, 1.0);
    const double b = std::clamp((highNm + edgeNm - wavelengthNm) / (2 * edgeNm), 0.0, 1.0);
    return SmoothStep(a) * SmoothStep(b);
}

double Gaussian(double wavelengthNm, double centreNm, double widthNm, double peak) {
    const double z = (wavelengthNm - centreNm) / widthNm;
    return peak * std::exp(-0.5 * z * z);
}

// Points are in nanometres and fractions of 1; the last two arguments to Response are the fall per
// nm and the floor of the red tail.
double SensorQe(SpccSensorProfile sensor, double wavelengthNm) {
    switch (sensor) {
    case SpccSensorProfile::SonyImx571Bsi: {
        static constexpr std::array<QePoint, 5> points{
            {{380, 0.52}, {400, 0.64}, {480, 0.88}, {535, 0.92}, {600, 0.80}}};
        return Response(points, -0.003, 0.20, wavelengthNm);
    }
    case SpccSensorProfile::SonyImx294Bsi: {
        static constexpr std::array<QePoint, 4> points{{{380, 0.48}, {450, 0.78}, {530, 0.88}, {600, 0.80}}};
        return Response(points, -0.17 / 60, 0.22, wavelengthNm);
    }
    case SpccSensorProfile::SonyImx585Starvis2: {
        static constexpr std::array<QePoint, 4> points{{{380, 0.50}, {450, 0.80}, {550, 0.91}, {650, 0.85}}};
        return Response(points, -0.2 / 70, 0.45, wavelengthNm);
    }
    case SpccSensorProfile::SonyImx183Bsi: {
        static constexpr std::array<QePoint, 4> points{{{380, 0.45}, {460, 0.78}, {530, 0.84}, {600, 0.70}}};
        return Response(points, -0.003, 0.18, wavelengthNm);
    }
    case SpccSensorProfile::KodakKaf8300Ccd: {
        static constexpr std::array<QePoint, 4> points{{{380, 0.30}, {450, 0.48}, {550, 0.56}, {640, 0.48}}};
        return Response(points, -0.003, 0.15, wavelengthNm);
    }
    case SpccSensorProfile::IdealPhotonCounter: break;
    }
    return 1.0;
}

Rgb FilterTransmission(SpccFilterProfile filters, double wavelengthNm) {
    const double l = wavelengthNm;
    switch (filters) {
    case SpccFilterProfile::AstrodonTruBalance:
        return {BoxBand(l, 588, 685, 4.5), BoxBand(l, 495, 573, 4.5), BoxBand(l, 400, 502, 4.5)};
    case SpccFilterProfile::BaaderOptolongLrgb:
        return {BoxBand(l, 592, 688, 7), BoxBand(l, 492, 576, 7), BoxBand(l, 398, 502, 7)};
    case SpccFilterProfile::SonyBayerOsc: {
        const double cut = BoxBand(l, 405, 685, 8); // the UV/IR cut filter
        // Bayer dyes overlap, so each channel is a main peak plus weaker leaks, such as red's 0.04
        // bump at 450 nm, all under the same cut filter.
        return {cut * (Gaussian(l, 605, 38, 0.88) + Gaussian(l, 660, 28, 0.25) + Gaussian(l, 450, 22, 0.04)),
                cut * (Gaussian(l, 530, 42, 0.92) + Gaussian(l, 610, 35, 0.10)),
                cut * (Gaussian(l, 458, 36, 0.86) + Gaussian(l, 515, 25, 0.08))};
    }
    case SpccFilterProfile::BroadbandLrgb: break;
    }
    return {BoxBand(l, 590, 685, 6), BoxBand(l, 495, 575, 6), BoxBand(l, 400, 500, 6)};
}

// Theta is 5040 K divided by the temperature, as a quadratic in the colour. BP-RP 0 gives 5040 /
// 0.525 = 9600 K and 0.818 gives about 5788 K. The colour clamp holds finite input to about 2704
// to 15450 K, because the quadratic rises throughout that range.
double BpRpToColorTemperature(double bpRp) {
    const double c = std::clamp(bpRp, -0.45, 3.5);
    const double theta = 0.525 + 0.435 * c - 0.015 * c * c;
    return std::clamp(5040.0 / std::max(0.12, theta), 2100.0, 40000.0);
}

Rgb IntegratePassbands(double temperatureK, SpccSensorProfile sensor, SpccFilterProfile filters) {
    const double t = temperatureK;
    Rgb sums;
    for (int step = 0; step < WavelengthSteps; ++step) {
        const double l = FirstWavelengthNm + WavelengthStepNm * step;
        const double x = l / 1000.0;
        // Planck's law in photons rather than energy, hence the fourth power of the wavelength and
        // not the fifth. The wavelength is in micrometres to match the constant; the constant
        // factors are left out because they cancel in the ratios.
        double s = 1.0 / (x * x * x * x * (std::exp(SecondRadiationConstantUmK / (x * t)) - 1.0));
        // Cool stars lose blue light to absorption. At 4000 K f is 1, so 400 nm is scaled by
        // exp(-0.42 * 65 / 85), about 0.73; the factor is almost 1 at 464 nm, so the spectrum has
        // no visible step there.
        if (l <= 464 && t < 7500) {
            const double f = std::clamp((7500 - t) / 3500, 0.0, 1.35);
            s *= std::exp(-0.42 * f * (465 - l) / 85);
        }
        // The dip is deepest at 9600 K, where 380 nm keeps 1 - 0.18 = 0.82 of its light, and fades
        // to nothing at 415 nm. Between 6800 and 7500 K it is applied on top of the blue deficit.
        if (l < 415 && t > 6800 && t < 14000) {
            const double f = 1 - std::abs(t - 9600) / 3500;
            if (f > 0) {
                s *= 1 - 0.18 * f * (415 - l) / 35;
            }
        }
        s *= SensorQe(sensor, l);
        const Rgb pass = FilterTransmission(filters, l);
        sums.R += s * pass.R;
        sums.G += s * pass.G;
        sums.B += s * pass.B;
    }
    return sums;
}

ColourRatios ExpectedRatios(double bpRp, const SpccOptions& options) {
    const SpccSensorProfile sensor =
        options.Mode == ColorCalibrationMode::Pcc ? SpccSensorProfile::IdealPhotonCounter : options.Sensor;
    const Rgb star = IntegratePassbands(BpRpToColorTemperature(bpRp), sensor, options.Filters);
    const Rgb white = IntegratePassbands(
        BpRpToColorTemperature(WhiteReferenceBpRp(options.WhiteReference)), sensor, options.Filters);
    // The floor keeps the divisions finite should a green sum vanish. Dividing by green first
    // removes the star's brightness, and dividing by the reference's ratio then sets the neutral
    // point.
    const double g = std::max(star.G, SmallestGreen);
    const double g0 = std::max(white.G, SmallestGreen);
    return {(star.R / g) / (white.R / g0), (star.B / g) / (white.B / g0)};
}

} // namespace halvorn::SpccCalibration
