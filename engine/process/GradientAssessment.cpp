/*
 * Decides whether a picture holds too little plain sky for its gradient to be removed. Assess
 * samples the tiles and hands them to AssessFromSamples, which takes a sky mask, subtracts a
 * fitted plane from the first plane's tile levels and reads percentiles of what is left. NoiseOf
 * supplies the unit for these, measured on the pixels themselves. Tiles near the dark side of the
 * residuals count as clean, in total, along the border and per quadrant, and SkipAdvised turns the
 * shares into the verdict. No state outlives a call.
 */
#include "process/GradientAssessment.h"

#include "common/GaussianSigmaPerMad.h"
#include "common/NanOrder.h"
#include "common/NumberCulture.h"
#include "process/GradientPolynomial.h"
#include "process/GradientSkyMask.h"
#include "process/GradientTiles.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace halvorn::GradientFit {

namespace {

constexpr int JudgedTilesMin = 16;
constexpr std::size_t NoiseSamples = 60000;
constexpr std::size_t NoiseSamplesMin = 64;
constexpr std::size_t DarkestMin = 32;
constexpr double NoiseMin = 1e-6;
constexpr float RedWeight = 0.2126F;
constexpr float GreenWeight = 0.7152F;
constexpr float BlueWeight = 0.0722F;
constexpr double BandShare = 0.25;
constexpr double BandBelowSigmas = 2.5;
constexpr double BandAboveSigmas = 2.2;
constexpr int BorderDivisor = 5;
constexpr int BorderMin = 2;
constexpr int QuadrantTilesMin = 3;
constexpr double EmptyShare = 0.08;
constexpr int EmptyCleanMin = 2;
constexpr double KeepBorderShare = 0.42;
constexpr double KeepCleanShare = 0.3;
constexpr double SkipContrastMin = 4.5;
constexpr double SkipBorderShare = 0.4;
constexpr double SkipCleanShare = 0.26;
constexpr double SkipCleanShareWithEmpty = 0.35;
constexpr double SkipDarkDepth = 2.8;
constexpr double SkipStrongContrast = 6.5;

// The noise of the picture's darker quarter of brightness samples; 1 with fewer than 64 samples.
double NoiseOf(std::span<const std::span<const float>> planes) {
    const std::size_t count = planes[0].size();
    // Whole-number division: a picture of 24,000,000 samples is read at every 400th, one below
    // 120,000 at every sample.
    const std::size_t step = std::max<std::size_t>(1, count / NoiseSamples);
    std::vector<float> samples;
    for (std::size_t i = 0; i < count; i += step) {
        const float value = planes.size() == 3
                                ? RedWeight * planes[0][i] + GreenWeight * planes[1][i] + BlueWeight * planes[2][i]
                                : planes[0][i];
        if (IsData(value)) {
            samples.push_back(value);
        }
    }
    if (samples.size() < NoiseSamplesMin) {
        return 1;
    }
    std::sort(samples.begin(), samples.end(), NanOrder{});
    // Stars and bright clouds sit at the upper end of the sorted samples and so stay out of the
    // estimate. The 64-sample minimum above keeps the lower limit of 32 within the array.
    const std::size_t darkest = std::max(DarkestMin, samples.size() / 4);
    const double centre = samples[darkest / 2];
    std::vector<double> deviations(darkest);
    for (std::size_t i = 0; i < darkest; ++i) {
        deviations[i] = std::abs(samples[i] - centre);
    }
    std::nth_element(deviations.begin(), deviations.begin() + static_cast<std::ptrdiff_t>(darkest / 2),
                     deviations.end());
    // The median distance from the centre, scaled to a sigma, hardly moves for a few outliers. The
    // lower limit matters because the caller divides by this value, and a flat picture would give
    // 0.
    return std::max(NoiseMin, GaussianSigmaPerMad * deviations[darkest / 2]);
}

} // namespace

// Skipping needs strong contrast, a poor border and one further sign. With a border share of 0.30,
// a clean share of 0.30 and contrast 5, one empty quadrant is enough (0.30 < 0.35); with no empty
// quadrant the picture is kept, because the darkness rule asks for contrast 6.5.
bool SkipAdvised(double borderShare, double cleanShare, int emptyQuadrants, double contrast, double darkness) {
    if (borderShare >= KeepBorderShare && emptyQuadrants == 0 && cleanShare >= KeepCleanShare) {
        return false;
    }
    return contrast >= SkipContrastMin && borderShare < SkipBorderShare &&
           (cleanShare < SkipCleanShare || emptyQuadrants >= 2 ||
            (emptyQuadrants >= 1 && cleanShare < SkipCleanShareWithEmpty) ||
            (darkness >= SkipDarkDepth && contrast >= SkipStrongContrast));
}

// Of 60 valid tiles 4 must be clean (4.8 cut to 4), so 3 clean ones make the quadrant empty; of 10
// valid tiles the minimum of 2 applies. A quadrant with 3 or fewer valid tiles never counts as
// empty.
bool QuadrantEmpty(int validTiles, int cleanTiles) {
    const int needed = std::max(EmptyCleanMin, static_cast<int>(EmptyShare * validTiles));
    return validTiles > QuadrantTilesMin && cleanTiles < needed;
}

GradientAdvice Assess(std::span<const std::span<const float>> planes, int width, int height, std::stop_token stop,
                      const NumberCulture& culture) {
    RequirePictureShape(planes, width, height);
    const TileGrid grid = GridOf(width, height);
    // A colour picture's other planes are sampled only when the first has enough valid tiles to judge.
    std::vector<TileLevels> samples{TileSamples(planes[0], width, height, grid, stop)};
    if (Count(samples[0].Valid) < JudgedTilesMin) {
        return {};
    }
    for (std::size_t p = 1; p < planes.size(); ++p) {
        // A plane on the same array as the first copies its samples instead of being read again.
        // Sampling is the only step here that is given the stop token.
        samples.push_back(planes[p].data() == planes[0].data() ? samples[0]
                                                               : TileSamples(planes[p], width, height, grid, stop));
    }
    return AssessFromSamples(planes, width, height, samples, culture);
}

GradientAdvice AssessFromSamples(std::span<const std::span<const float>> planes, int width, int height,
                                 std::span<const TileLevels> sampled, const NumberCulture& culture) {
    RequirePictureShape(planes, width, height);
    const TileGrid grid = GridOf(width, height);
    // The grids must match because the tile indices below are computed from the picture's own
    // grid.
    if (sampled.size() != planes.size() || !(sampled[0].Grid == grid)) {
        throw std::invalid_argument("The tile samples for the assessment are not those of the picture.");
    }
    // Levels and validity come from the first plane alone; the other planes act through the joint
    // sky mask and the noise.
    const TileLevels& samples = sampled[0];
    const int validCount = Count(samples.Valid);
    if (validCount < JudgedTilesMin) {
        return {};
    }
    std::optional<TileMask> sky;
    const bool colour =
        planes.size() == 3 && !(planes[1].data() == planes[0].data() && planes[2].data() == planes[0].data());
    if (colour) {
        sky = JointSkyMask(sampled);
    }
    // Serves mono pictures, three spans over one array, and colour pictures for which no joint
    // mask was found.
    if (!sky) {
        sky = EnvelopeMask(samples.Levels, samples.Valid, grid);
    }
    // Degree 1 takes out only a tilt, so a plain linear gradient does not count as structure while
    // clouds and dust stay in the residuals.
    const PolynomialFit plane =
        FitPolynomial(samples.Levels, *sky, samples.CentresX, samples.CentresY, width, height, 1);
    const auto tiles = static_cast<std::size_t>(grid.Count());
    std::vector<double> residuals(tiles);
    std::vector<double> sorted;
    // Residuals of invalid tiles stay 0 and are never read: they are left out of the sorted list,
    // and the counting loop skips them.
    for (std::size_t i = 0; i < tiles; ++i) {
        if (samples.Valid[i] != 0) {
            const double x = Normal(samples.CentresX[i % samples.CentresX.size()], width);
            const double y = Normal(samples.CentresY[i / samples.CentresX.size()], height);
            residuals[i] = samples.Levels[i] - Evaluate(plane.Coefficients, 1, x, y);
            sorted.push_back(residuals[i]);
        }
    }
    std::sort(sorted.begin(), sorted.end(), NanOrder{});
    // The rank must stay below 1 to keep the index in range. With 16 valid tiles, 0.05 gives index
    // 0, 0.15 gives 2 and 0.85 gives 13.
    const auto at = [&](double rank) {
        return sorted[static_cast<std::size_t>(rank * static_cast<double>(sorted.size()))];
    };
    const double p5 = at(0.05);
    const double p15 = at(0.15);
    const double p50 = sorted[sorted.size() / 2];
    const double p85 = at(0.85);

    const double noise = NoiseOf(planes);
    const double contrast = (p85 - p15) / noise;
    const double darkness = (p50 - p5) / noise;
    // The clean band lies around the 15 % residual, so brighter clouds fall above it and dark dust
    // below it. With noise 1, p5 = -2, p15 = -1 and p85 = 3, a quarter of the span is 1.25, the
    // noise limits win, and the band runs from -3.5 to 1.2. Once the span passes 10 noise units
    // its quarter sets both sides.
    const double band = BandShare * (p85 - p5);
    const double lower = p15 - std::max(band, BandBelowSigmas * noise);
    const double upper = p15 + std::max(band, BandAboveSigmas * noise);

    // A fifth of the grid on each side, at least two tiles: a grid of 24 x 16 tiles has border
    // strips 4 columns and 3 rows deep.
    const int borderRows = std::max(BorderMin, grid.TilesY / BorderDivisor);
    const int borderColumns = std::max(BorderMin, grid.TilesX / BorderDivisor);
    std::array<int, 4> quadrantValid{};
    std::array<int, 4> quadrantClean{};
    int borderTiles = 0;
    int cleanBorder = 0;
    int clean = 0;
    for (int row = 0; row < grid.TilesY; ++row) {
        for (int column = 0; column < grid.TilesX; ++column) {
            const auto i = static_cast<std::size_t>(row * grid.TilesX + column);
            if (samples.Valid[i] == 0) {
                continue;
            }
            // The lower half adds 2 and the right half adds 1, giving 0 to 3. With an odd number
            // of rows or columns the middle one belongs to the second half.
            const auto quadrant =
                static_cast<std::size_t>((row >= grid.TilesY / 2 ? 2 : 0) + (column >= grid.TilesX / 2 ? 1 : 0));
            const bool border = row < borderRows || row >= grid.TilesY - borderRows || column < borderColumns ||
                                column >= grid.TilesX - borderColumns;
            ++quadrantValid[quadrant];
            borderTiles += border ? 1 : 0;
            // The mask alone is not enough: a tile must also lie inside the band to count as
            // clean.
            if ((*sky)[i] != 0 && residuals[i] >= lower && residuals[i] <= upper) {
                ++clean;
                ++quadrantClean[quadrant];
                cleanBorder += border ? 1 : 0;
            }
        }
    }
    int emptyQuadrants = 0;
    for (std::size_t q = 0; q < 4; ++q) {
        emptyQuadrants += QuadrantEmpty(quadrantValid[q], quadrantClean[q]) ? 1 : 0;
    }
    // Without a valid border tile the share is 0 rather than a division by zero. The other divisor
    // is at least 16 after the check above.
    const double borderShare = static_cast<double>(cleanBorder) / std::max(1, borderTiles);
    const double cleanShare = static_cast<double>(clean) / validCount;

    const bool skip = SkipAdvised(borderShare, cleanShare, emptyQuadrants, contrast, darkness);
    GradientAdvice advice{.ShouldSkip = skip,
                          .CleanSkyFraction = cleanShare,
                          .StructureContrastSigma = contrast,
                          .EmptyQuadrants = emptyQuadrants,
                          .Reason = {}};
    if (skip) {
        advice.Reason = fmt::format("Filled with extended nebulosity / Milky Way clouds and dark dust ({} plain sky) - "
                                    "gradient removal is not recommended as it would subtract faint clouds and darken "
                                    "dust lanes.",
                                    culture.Format(cleanShare, "P0"));
    }
    return advice;
}

} // namespace halvorn::GradientFit
