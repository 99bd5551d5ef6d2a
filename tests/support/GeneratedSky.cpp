/*
 * Generates star catalogues and the star lists that pictures of them would give. A random region
 * supplies the catalogue and a projection places it on a picture; the two are then combined either
 * into a noisy detection list or into clean stars to draw, both limited to the brightest stars
 * that fall inside. Catalogue positions are in degrees while the projection works in radians, so
 * each crossing converts. Every random function seeds its own generator, so its result does not
 * depend on what was called before.
 */
#include "support/GeneratedSky.h"

#include "sky/V3.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace halvorn::testing {

namespace {

constexpr double DegToRad = std::numbers::pi / 180;
// That is about 2.24 times as many stars for each magnitude fainter (10 to the power 0.35).
constexpr double CountSlope = 0.35; // log10 of the star count grows this much per magnitude
constexpr double FluxZeroMag = 15;  // a star of this magnitude has flux 1

} // namespace

std::vector<CatalogueStar> RandomSkyRegion(const SkyRegionSettings& settings) {
    std::mt19937_64 random(settings.Seed);
    std::uniform_real_distribution<double> unit(0, 1);
    const V3 centre = V3::FromRaDec(settings.RaDeg * DegToRad, settings.DecDeg * DegToRad);
    // Unit vectors toward east and north at the centre span the plane across it.
    const V3 east = V3::Cross({0, 0, 1}, centre).Normalized();
    // Needs no normalizing: the centre and east are perpendicular unit vectors, so their cross
    // product has length 1 already.
    const V3 north = V3::Cross(centre, east);
    const double cosRadius = std::cos(settings.RadiusDeg * DegToRad);
    const double brightCount = std::pow(10, CountSlope * settings.BrightestMag);
    const double faintCount = std::pow(10, CountSlope * settings.FaintestMag);
    std::vector<CatalogueStar> stars;
    for (int i = 0; i < settings.Count; ++i) {
        // Uniform over the cap: the cosine of the distance from the centre is uniform.
        const double cosDistance = 1 - unit(random) * (1 - cosRadius);
        const double sinDistance = std::sqrt(1 - cosDistance * cosDistance);
        const double angle = 2 * std::numbers::pi * unit(random);
        const double toEast = sinDistance * std::cos(angle);
        const double toNorth = sinDistance * std::sin(angle);
        const V3 direction{centre.X * cosDistance + east.X * toEast + north.X * toNorth,
                           centre.Y * cosDistance + east.Y * toEast + north.Y * toNorth,
                           centre.Z * cosDistance + east.Z * toEast + north.Z * toNorth};
        const SkyPoint sky = direction.ToRaDec();
        // Draws evenly between the two cumulative counts and inverts the count law. With
        // magnitudes 6 to 15 the counts are about 126 and 177,828, so a draw of 0.5 gives
        // magnitude 14.14: half of the stars are fainter than that.
        const double mag = std::log10(brightCount + unit(random) * (faintCount - brightCount)) / CountSlope;
        stars.push_back({.RaDeg = sky.Ra / DegToRad, .DecDeg = sky.Dec / DegToRad, .Mag = mag});
    }
    return stars;
}

Wcs PictureWcs(double raDeg, double decDeg, double scaleArcsec, double rotationDeg, bool mirrored, int width,
               int height) {
    // Arcseconds per pixel to radians per pixel, the unit of the matrix below.
    const double s = scaleArcsec / 3600 * DegToRad;
    const double c = std::cos(rotationDeg * DegToRad);
    const double n = std::sin(rotationDeg * DegToRad);
    // Unmirrored: Cd = s [[-cos r, sin r], [sin r, cos r]], whose determinant is negative (parity +1) and whose
    // rotation is r. A mirror image turns the sign of the first row (east for west): positive determinant, the
    // same rotation.
    const Wcs::Matrix2 cd =
        mirrored ? Wcs::Matrix2{{{s * c, -s * n}, {s * n, s * c}}} : Wcs::Matrix2{{{-s * c, s * n}, {s * n, s * c}}};
    // The reference pixel is the middle of the picture with pixel centres at whole numbers: a
    // width of 1200 spans 0 to 1199 and gives 599.5.
    return Wcs(cd, raDeg * DegToRad, decDeg * DegToRad, (width - 1) / 2.0, (height - 1) / 2.0);
}

std::vector<SolveStar> PictureStars(const std::vector<CatalogueStar>& catalogue, const Wcs& wcs,
                                    const PictureStarSettings& settings) {
    std::mt19937_64 random(settings.Seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> normal(0, 1);

    std::vector<std::pair<double, PixelPoint>> inside; // magnitude and position
    for (const CatalogueStar& star : catalogue) {
        const auto pixel = wcs.SkyToPixel(star.RaDeg * DegToRad, star.DecDeg * DegToRad);
        if (pixel && pixel->X >= settings.Margin && pixel->X <= settings.Width - 1 - settings.Margin &&
            pixel->Y >= settings.Margin && pixel->Y <= settings.Height - 1 - settings.Margin) {
            inside.emplace_back(star.Mag, *pixel);
        }
    }
    // Smaller magnitudes are brighter, so ascending order puts the brightest first and the cut
    // below drops the faintest.
    std::sort(inside.begin(), inside.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The minimum keeps the resize from growing the list with blank entries when fewer stars are
    // inside.
    inside.resize(std::min(inside.size(), static_cast<std::size_t>(settings.DetectedStars)));

    std::vector<SolveStar> stars;
    for (const auto& [mag, pixel] : inside) {
        // A lost star skips its three noise draws, so changing the missing share also changes the
        // noise of the stars after it, even with the same seed.
        if (unit(random) < settings.MissingFraction) {
            continue;
        }
        // Five magnitudes are a factor of 100 in flux: magnitude 15 gives 1 and magnitude 10 gives
        // 100, before the noise scales it.
        const double flux = std::pow(10, -0.4 * (mag - FluxZeroMag)) * (1 + settings.FluxNoise * normal(random));
        stars.push_back({.X = pixel.X + settings.PositionNoisePx * normal(random),
                         .Y = pixel.Y + settings.PositionNoisePx * normal(random),
                         .Flux = flux});
    }
    // The range comes from the stars before any went missing. With no catalogue star inside, both
    // ends are the zero magnitude and each false star gets flux 1.
    const double faintest = inside.empty() ? FluxZeroMag : inside.back().first;
    const double brightest = inside.empty() ? FluxZeroMag : inside.front().first;
    for (int i = 0; i < settings.FalseStars; ++i) {
        const double mag = brightest + unit(random) * (faintest - brightest);
        stars.push_back({.X = settings.Margin + unit(random) * (settings.Width - 1 - 2 * settings.Margin),
                         .Y = settings.Margin + unit(random) * (settings.Height - 1 - 2 * settings.Margin),
                         .Flux = std::pow(10, -0.4 * (mag - FluxZeroMag))});
    }
    // Without this the list would run from bright to faint with the false stars at its end, an
    // order a solver could lean on. The same generator is used, so the seed settles the order too.
    std::shuffle(stars.begin(), stars.end(), random);
    return stars;
}

std::vector<SolveStar> RandomPictureStars(int count, int width, int height, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<SolveStar> stars;
    for (int i = 0; i < count; ++i) {
        // Fluxes spread evenly in their logarithm from 1 to 1000: a draw of 0.5 gives about 31.6.
        stars.push_back({.X = unit(random) * (width - 1),
                         .Y = unit(random) * (height - 1),
                         .Flux = std::pow(10, 3 * unit(random))});
    }
    return stars;
}

std::vector<SyntheticStar> BrightestStarsToDraw(const std::vector<CatalogueStar>& catalogue, const Wcs& wcs, int width,
                                                int height, double fwhm, std::size_t most) {
    std::vector<std::pair<double, PixelPoint>> inside;
    for (const CatalogueStar& star : catalogue) {
        const auto pixel = wcs.SkyToPixel(star.RaDeg * DegToRad, star.DecDeg * DegToRad);
        // Both sides keep the same distance: in a picture 800 wide, X lies between 5 and 794, and
        // the last pixel is 799.
        if (pixel && pixel->X > 5 && pixel->X < width - 6 && pixel->Y > 5 && pixel->Y < height - 6) {
            inside.emplace_back(star.Mag, *pixel);
        }
    }
    std::sort(inside.begin(), inside.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    inside.resize(std::min(inside.size(), most));
    std::vector<SyntheticStar> stars;
    for (const auto& [mag, pixel] : inside) {
        // Magnitude 6 gives 3e6 counts and magnitude 11 gives 3e4.
        stars.push_back({.X = pixel.X, .Y = pixel.Y, .Flux = 3e6 * std::pow(10, -0.4 * (mag - 6)), .Fwhm = fwhm});
    }
    return stars;
}

} // namespace halvorn::testing
