#pragma once

#include "sky/Wcs.h"
#include "solve/CatalogueStar.h"
#include "solve/SolveStar.h"
#include "support/SyntheticFrame.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace halvorn::testing {

// A generated sky for plate-solving tests: random catalogue stars over a circle of the sky, and the star list a
// picture of part of it would give through a known projection, with stars missing, false stars and position
// noise. Everything is drawn from the seeds.

struct SkyRegionSettings {
    double RaDeg = 150; // centre of the region
    double DecDeg = 35;
    double RadiusDeg = 4;    // stars lie within this angle of the centre
    int Count = 10000;       // stars in the region
    double BrightestMag = 6; // magnitudes spread between these, fainter stars more numerous as on the sky
    double FaintestMag = 15;
    std::uint64_t Seed = 1;
};

std::vector<CatalogueStar> RandomSkyRegion(const SkyRegionSettings& settings);

// A TAN projection of a width x height picture centred on (raDeg, decDeg): scale in arcseconds per pixel, the
// rotation as Wcs::RotationDegrees reports it, and a mirror image (parity -1) when mirrored is set.
Wcs PictureWcs(double raDeg, double decDeg, double scaleArcsec, double rotationDeg, bool mirrored, int width,
               int height);

struct PictureStarSettings {
    int Width = 1200;
    int Height = 900;
    int DetectedStars = 150;      // the brightest this-many catalogue stars inside the picture are seen
    double MissingFraction = 0.1; // of those, this share is lost (a satellite, a hot column, a blend)
    int FalseStars = 15;          // spurious detections at random places, with fluxes among the real ones
    double PositionNoisePx = 0.3; // Gaussian noise of each position, pixels
    double FluxNoise = 0.1;       // relative Gaussian noise of each flux
    double Margin = 0;            // no star closer than this to an edge, pixels
    std::uint64_t Seed = 1;
};

// The catalogue stars that land in the picture through wcs, as a detector would list them (in a shuffled order),
// fluxes from their magnitudes.
std::vector<SolveStar> PictureStars(const std::vector<CatalogueStar>& catalogue, const Wcs& wcs,
                                    const PictureStarSettings& settings);

// The brightest catalogue stars (at most `most`) inside a picture through wcs, at least 5 pixels from every edge,
// as stars to draw of the given FWHM; fluxes from their magnitudes (3e6 counts at magnitude 6).
std::vector<SyntheticStar> BrightestStarsToDraw(const std::vector<CatalogueStar>& catalogue, const Wcs& wcs, int width,
                                                int height, double fwhm, std::size_t most = 250);

// A star list of random positions and fluxes that no sky gives.
std::vector<SolveStar> RandomPictureStars(int count, int width, int height, std::uint64_t seed);

} // namespace halvorn::testing
