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
// of threads. Faults of the optics and the mount (ghost copies, lines from the stars, rings around them, patches of
// sky glow) are settings whose defaults draw none.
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

// A faint copy of every star at a fixed offset, as a jump of the mount during the exposure leaves it.
struct SyntheticGhost {
    double Dx = 0;           // offset of the copy from its star, grid columns
    double Dy = 0;           // grid rows
    double RelativeFlux = 0; // the copy's flux over its star's

    bool operator==(const SyntheticGhost&) const = default;
};

// A thin line of light starting at every star of at least MinStarFlux: a one-sided tail, a streak, a trail. Across
// the line the light falls off as a Gaussian as wide as its star.
struct SyntheticTrail {
    double AngleDeg = 0;     // direction from the star, degrees from +x towards +y
    double Length = 0;       // from the star's centre to the line's end, grid pixels
    double RelativeFlux = 0; // the line's total flux over its star's
    bool TwoSided = false;   // drawn in both directions, the flux split evenly between them
    double MinStarFlux = 0;  // fainter stars get no line

    bool operator==(const SyntheticTrail&) const = default;
};

// A ring of light around every star of at least MinStarFlux, as dew or thin cloud spreads it.
struct SyntheticHalo {
    double Radius = 0;      // radius of the ring's crest, grid pixels
    double Width = 1;       // Gaussian sigma of the ring across its crest, grid pixels
    double Level = 0;       // brightness at the crest above the sky, counts
    double MinStarFlux = 0; // fainter stars get no ring

    bool operator==(const SyntheticHalo&) const = default;
};

// A round patch of brighter sky (a Gaussian of the given sigma), as thin cloud lit from below shows.
struct SyntheticGlow {
    double X = 0;     // centre column
    double Y = 0;     // centre row
    double Sigma = 1; // pixels
    double Level = 0; // brightness at the centre above the sky, counts

    bool operator==(const SyntheticGlow&) const = default;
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
    std::optional<SyntheticGhost> Ghost{}; // a copy of every star (not listed among the frame's stars)
    std::vector<SyntheticTrail> Trails{};  // lines from the stars
    std::vector<SyntheticHalo> Halos{};    // rings around the bright stars
    std::vector<SyntheticGlow> Glows{};    // patches of brighter sky
};

struct SyntheticFrame {
    FitsImage Image;                    // Data (and Raw for a mosaic), Width, Height, a header with NAXIS cards
    std::vector<SyntheticStar> Stars{}; // the stars drawn (not their ghosts), positions and FWHM in Data pixels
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
