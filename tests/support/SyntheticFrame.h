#pragma once

#include "pictures/FitsImage.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::testing {

// Generated frames for tests and benchmarks: a sky with a gradient, read noise and optional shot noise, stars with
// Gaussian or Moffat profiles, clipping at a saturation level, and an optional Bayer mosaic. Everything is drawn
// from the seed, row by row from per-row generators, so the same settings give the same frame whatever the number
// of threads. Later features (ghosts, streaks, halos) belong here too, as more settings with neutral defaults.
//
// Coordinates are those of the generated sample grid: 0-based, pixel centres at integer values, rows in stored
// order (row 0 is the first row of Data). For a Bayer frame the grid is the full mosaic; the returned star list is
// then converted to the 2x2-binned Data plane (x_binned = (x - 0.5) / 2).

enum class StarShape {
    Gaussian,
    Moffat,
};

// One star to draw. Flux is the total signal in counts over the whole profile, before any clipping.
struct SyntheticStar {
    double X = 0;                          // centre column, pixels
    double Y = 0;                          // centre row, pixels
    double Flux = 0;                       // total counts above the sky
    double Fwhm = 3;                       // full width at half maximum along the major axis, pixels
    double Elongation = 1;                 // major / minor axis ratio, at least 1
    double AngleDeg = 0;                   // direction of the major axis, degrees from +x towards +y
    StarShape Shape = StarShape::Gaussian; //
    double Beta = 3;                       // Moffat exponent (above 1); unused for a Gaussian

    bool operator==(const SyntheticStar&) const = default;

    std::string ToString() const;
};

// A colour-filter mosaic: the four letters of the 2x2 cell in stored row order (as BAYERPAT writes them) and the
// gain each colour applies to the signal (sky and stars) before noise.
struct SyntheticBayer {
    std::string Pattern = "RGGB";
    double GainRed = 1;
    double GainGreen = 1;
    double GainBlue = 1;

    bool operator==(const SyntheticBayer&) const = default;
};

struct SyntheticFrameSettings {
    int Width = 256;                    // columns of the generated grid (the mosaic for a Bayer frame)
    int Height = 256;                   // rows of the generated grid
    std::uint64_t Seed = 1;             // every random draw follows from it
    double SkyLevel = 1000;             // sky at the grid's centre, counts
    double SkyGradientX = 0;            // sky change per column, counts
    double SkyGradientY = 0;            // sky change per row, counts
    double ReadNoise = 10;              // Gaussian noise of every sample, counts (standard deviation)
    bool ShotNoise = false;             // add signal-dependent noise of variance signal / Gain (a Poisson stand-in)
    double Gain = 1;                    // electrons per count for the shot noise
    std::vector<SyntheticStar> Stars{}; // drawn in this order
    int Subsamples = 3;                 // each pixel integrates the profile on Subsamples x Subsamples points
    double ClipLevel = std::numeric_limits<double>::infinity(); // samples above it are set to it (saturation)
    bool RoundToIntegers = false;          // round samples and clamp them below at 0, as an integer camera writes them
    std::optional<SyntheticBayer> Bayer{}; // a mosaic: Raw holds the grid, Data its 2x2 binning, BAYERPAT is set
};

struct SyntheticFrame {
    FitsImage Image;                    // Data (and Raw for a mosaic), Width, Height, a header with NAXIS cards
    std::vector<SyntheticStar> Stars{}; // the stars drawn, with positions and FWHM in Data plane pixels
};

// Draws a frame. Throws std::invalid_argument for a negative size or an unknown Bayer pattern.
SyntheticFrame MakeSyntheticFrame(const SyntheticFrameSettings& settings);

// Settings for a field of randomly placed stars.
struct StarFieldSettings {
    int Count = 100;
    int Width = 256;
    int Height = 256;
    double Margin = 10;       // no star centre closer than this to an edge, pixels
    double MinSeparation = 0; // no two centres closer than this, pixels (0: no check)
    double MinFlux = 2000;    // fluxes are spread evenly in log between these
    double MaxFlux = 20000;
    double Fwhm = 3;
    double Elongation = 1;
    StarShape Shape = StarShape::Gaussian;
    double Beta = 3;
    std::uint64_t Seed = 1;
};

// Random star positions (uniform over the frame less its margin, sub-pixel) and fluxes, drawn from the seed.
// Gives fewer than Count stars only when MinSeparation leaves no room after many tries.
std::vector<SyntheticStar> RandomStarField(const StarFieldSettings& settings);

// The peak of a star's profile above the sky, counts per pixel (before pixel integration), for choosing fluxes
// from a wanted signal-to-noise.
double PeakOf(const SyntheticStar& star);

} // namespace halvorn::testing
