/*
 * Picks the tiles near the lower envelope of the levels and keeps those that all planes agree on.
 * EnvelopeMask takes a low rank in a sliding window as local floor, smooths the floors, and then
 * judges each tile by its distance from them. The JointSkyMask for planes samples the tiles and
 * passes them to the one for samples, which needs at least one plane and the same grid for all.
 */
#include "process/GradientSkyMask.h"

#include "common/NanOrder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace halvorn::GradientFit {

namespace {

constexpr double WindowShare = 0.22;
constexpr int WindowMin = 3;
constexpr double FloorRank = 0.2;
constexpr double QuartileRank = 0.25;
constexpr double SpreadRank = 0.08;
constexpr double SpreadPerSigma = 1.4;
constexpr double FloorSpreads = 4;
constexpr std::size_t SpreadTilesMin = 5;
constexpr double BandBelowSigmas = 2.5;
constexpr double BandAboveSigmas = 1.5;
constexpr double TinyScale = 1e-9;
constexpr int JointValidMin = 8;
constexpr int JointSkyMin = 6;
constexpr double JointSkyShare = 0.05;

int Clamp(int value, int last) {
    return std::clamp(value, 0, last);
}

} // namespace

TileMask EnvelopeMask(std::span<const double> levels, const TileMask& valid, TileGrid grid) {
    const int rows = grid.TilesY;
    const int columns = grid.TilesX;
    // Setting the lowest bit makes the size odd, so the window has a centre tile: a longer side of
    // 36 tiles gives 7.92, rounded to 8, then 9.
    int window = static_cast<int>(std::nearbyint(std::max(rows, columns) * WindowShare)) | 1;
    window = std::max(window, WindowMin);
    if (window >= std::min(rows, columns)) {
        // On a small grid the window shrinks to the shorter side, made odd: 4 becomes 5. The
        // overhang is harmless because positions are clamped to the grid.
        window = std::min(rows, columns) | 1;
    }

    std::vector<double> sorted;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (valid[i] != 0) {
            sorted.push_back(levels[i]);
        }
    }
    std::sort(sorted.begin(), sorted.end(), NanOrder{});
    const std::size_t count = sorted.size();
    const double median = count > 0 ? sorted[count / 2] : 0;
    const double quartile = count > 0 ? sorted[static_cast<std::size_t>(QuartileRank * static_cast<double>(count))] : median;
    const double tiny = std::max(1.0, std::abs(median)) * TinyScale;
    // In a normal distribution the 8 % rank lies about 1.4 sigma below the median, so this
    // estimates sigma from the dark side alone, where bright structure has little say. The lower
    // bound keeps it positive when levels are equal.
    const double spread =
        count >= SpreadTilesMin
            ? std::max((median - sorted[static_cast<std::size_t>(SpreadRank * static_cast<double>(count))]) / SpreadPerSigma, tiny)
            : 1.0;

    const int half = window / 2;
    const auto windowCount = static_cast<std::size_t>(window) * window;
    // A window of 7 holds 49 values: 48 times 0.2 is 9.6, so index 10, the eleventh lowest, is the
    // floor.
    const auto rank = static_cast<std::size_t>(std::nearbyint(static_cast<double>(windowCount - 1) * FloorRank));
    std::vector<double> floors(levels.size());
    std::vector<double> around(windowCount);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            std::size_t k = 0;
            for (int dy = -half; dy <= half; ++dy) {
                for (int dx = -half; dx <= half; ++dx) {
                    const auto at = static_cast<std::size_t>(Clamp(row + dy, rows - 1) * columns +
                                                             Clamp(column + dx, columns - 1));
                    // The median stands in for tiles without data, so the window stays full and
                    // the fixed rank stays valid.
                    around[k++] = valid[at] != 0 ? levels[at] : median;
                }
            }
            std::nth_element(around.begin(), around.begin() + static_cast<std::ptrdiff_t>(rank), around.end(),
                             NanOrder{});
            // Inside structure wider than the window even the low rank is bright. The cap holds
            // the floor down: quartile 100 and spread 2 allow at most 108.
            floors[static_cast<std::size_t>(row * columns + column)] =
                std::min(around[rank], quartile + FloorSpreads * spread);
        }
    }

    // A separate array, so that each mean reads floors that are not yet smoothed.
    std::vector<double> smoothed(levels.size());
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            double sum = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    sum += floors[static_cast<std::size_t>(Clamp(row + dy, rows - 1) * columns +
                                                           Clamp(column + dx, columns - 1))];
                }
            }
            smoothed[static_cast<std::size_t>(row * columns + column)] = sum / 9;
        }
    }

    std::vector<double> residuals;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (valid[i] != 0) {
            residuals.push_back(levels[i] - smoothed[i]);
        }
    }
    // Floors come from a low rank, so ordinary sky lies somewhat above them; the median residual
    // takes out that shift.
    const double centre = Median(residuals);
    const double sigma = std::max(tiny, RobustSigma(residuals));
    TileMask sky(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const double offset = levels[i] - smoothed[i] - centre;
        // The band is narrower above, where faint structure starts: with sigma 2, offsets from -5
        // to 3 count as sky.
        sky[i] = valid[i] != 0 && offset >= -BandBelowSigmas * sigma && offset <= BandAboveSigmas * sigma ? 1 : 0;
    }
    return sky;
}

std::optional<TileMask> JointSkyMask(std::span<const std::span<const float>> planes, int width, int height,
                                     std::stop_token stop) {
    const TileGrid grid = GridOf(width, height);
    std::vector<TileLevels> samples;
    for (const std::span<const float> plane : planes) {
        samples.push_back(TileSamples(plane, width, height, grid, stop));
    }
    return JointSkyMask(samples);
}

std::optional<TileMask> JointSkyMask(std::span<const TileLevels> samples) {
    const TileGrid grid = samples.front().Grid;
    TileMask joint(static_cast<std::size_t>(grid.Count()), 1);
    for (const TileLevels& plane : samples) {
        if (Count(plane.Valid) < JointValidMin) {
            return std::nullopt;
        }
        const TileMask sky = EnvelopeMask(plane.Levels, plane.Valid, grid);
        for (std::size_t i = 0; i < joint.size(); ++i) {
            // The bitwise AND works because masks hold only 0 and 1.
            joint[i] &= sky[i];
        }
    }
    // A grid of 20 by 30 tiles needs 30 common ones; one of 10 by 10 would need 5, so the minimum
    // of 6 applies.
    if (Count(joint) < std::max<double>(JointSkyMin, grid.TilesY * JointSkyShare * grid.TilesX)) {
        return std::nullopt;
    }
    return joint;
}

} // namespace halvorn::GradientFit
