/*
 * Measures how bright a plane's background is, and uses that level to shift a processed picture's
 * sky back or to clear the floor from a stars picture. The dark-sky measurements split the plane
 * with GridCells, gather samples through ForEachSample, take a low rank of each sorted cell and
 * combine some of the darker cells. With too few counting cells, JointDarkSkyMedians falls back to
 * DarkSkyMedian for each plane, and that to DataMedian. RestoreSkyMedians needs levels taken
 * before the tool ran, whereas ZeroStarsBackgroundPedestal measures and changes in one call. No
 * state is kept between calls.
 */
#include "process/tools/SkyLevels.h"

#include "common/GaussianSigmaPerMad.h"
#include "common/NanOrder.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace halvorn::RcAstro {

namespace {

constexpr int Cells = 8;
constexpr int MarginDivisor = 20;
constexpr int MarginMin = 2;
constexpr double SamplesPerCell = 600;
constexpr std::size_t CountingSamplesMin = 24;
// Ranks are fractions of a sorted cell: with 600 samples, 0.2 reads index 120 and 0.25 reads index
// 150. They must stay below 1, or the index would run past the end.
constexpr double SkyRank = 0.2;
constexpr double JointRank = 0.25;
constexpr std::size_t DarkCellsMin = 2;
constexpr std::size_t PoolSamplesMin = 12;
constexpr double PoolShare = 0.6;
constexpr std::size_t JointCellsMin = 8;
constexpr std::size_t SkipDivisor = 16;
constexpr std::size_t JointAverageDivisor = 10;
constexpr std::size_t DarkAverageDivisor = 4;
constexpr std::size_t AveragedMin = 2;
constexpr std::size_t MedianSamples = 100000;
constexpr std::size_t PedestalSamplesMin = 64;
constexpr double PedestalNoises = 1.5;
constexpr double PedestalUpperRank = 0.65;
constexpr double UpperSpreadShare = 0.75;
constexpr double PedestalSpreads = 1.8;
constexpr float LevelChangeMin = 1e-7F;
// The three weights add up to 1, so a grey cell's luminance equals its level.
constexpr double RedWeight = 0.2126;
constexpr double GreenWeight = 0.7152;
constexpr double BlueWeight = 0.0722;

// An exact 0 means no data here, while negative values do count as data.
bool IsData(float value) {
    return value != 0.0F && std::isfinite(value);
}

// One cell's sample positions, visited in order.
struct Cell {
    int X0, X1, Y0, Y1, Step;
};

// Multiplying by the index before dividing makes neighbouring cells share an edge, so rounding
// leaves no gaps: a width of 1000 gives a margin of 50, an inner width of 900 and edges at 50,
// 162, 275 and so on up to 950. On tiny planes a cell can be empty or lie outside the plane.
std::vector<Cell> GridCells(int width, int height) {
    const int marginX = std::max(MarginMin, width / MarginDivisor);
    const int marginY = std::max(MarginMin, height / MarginDivisor);
    const int innerX = std::max(1, width - 2 * marginX);
    const int innerY = std::max(1, height - 2 * marginY);
    std::vector<Cell> cells;
    for (int j = 0; j < Cells; ++j) {
        for (int i = 0; i < Cells; ++i) {
            Cell cell{.X0 = marginX + i * innerX / Cells,
                      .X1 = marginX + (i + 1) * innerX / Cells,
                      .Y0 = marginY + j * innerY / Cells,
                      .Y1 = marginY + (j + 1) * innerY / Cells,
                      .Step = 1};
            const double area = static_cast<double>(cell.X1 - cell.X0) * (cell.Y1 - cell.Y0);
            // A cell of 450 x 450 holds 202,500 positions; the root of 202,500 / 600 is about
            // 18.4, so the step is 18 and 25 x 25 = 625 samples are read. The lower bound of 1
            // keeps the sampling loops advancing in small cells.
            cell.Step = std::max(1, static_cast<int>(std::sqrt(area / SamplesPerCell)));
            cells.push_back(cell);
        }
    }
    return cells;
}

// Calls `visit` with each sample index of a cell that lies inside the plane.
void ForEachSample(const Cell& cell, int width, int height, const std::function<void(std::size_t)>& visit) {
    // The bounds are cut to the plane because the 2-pixel margin can place a cell beyond a plane
    // only 1 or 2 pixels wide or high.
    for (int y = cell.Y0; y < std::min(cell.Y1, height); y += cell.Step) {
        for (int x = cell.X0; x < std::min(cell.X1, width); x += cell.Step) {
            visit(static_cast<std::size_t>(y) * width + x);
        }
    }
}

void Sort(std::vector<float>& values) {
    std::sort(values.begin(), values.end(), NanOrder{});
}

// The mean of `count` values after the first `skip` (stopping at the end).
double MeanAfter(const std::vector<double>& values, std::size_t skip, std::size_t count) {
    double sum = 0;
    std::size_t taken = 0;
    for (std::size_t i = skip; i < values.size() && taken < count; ++i, ++taken) {
        sum += values[i];
    }
    // When fewer than `count` values remain, the mean is over those taken; with none it is 0.
    return taken > 0 ? sum / static_cast<double>(taken) : 0;
}

} // namespace

std::pair<double, double> DarkSkyMedianAndSigma(std::span<const float> plane, int width, int height) {
    struct Counted {
        double Value;
        std::vector<float> Sorted;
    };
    std::vector<Counted> counted;
    for (const Cell& cell : GridCells(width, height)) {
        std::vector<float> samples;
        ForEachSample(cell, width, height, [&](std::size_t i) {
            // Zeros are accepted here, unlike in IsData, so a stars picture that is mostly 0
            // measures a level at or near 0.
            if (std::isfinite(plane[i]) && plane[i] >= 0) {
                samples.push_back(plane[i]);
            }
        });
        if (samples.size() < CountingSamplesMin) {
            continue;
        }
        Sort(samples);
        const double value = samples[static_cast<std::size_t>(SkyRank * static_cast<double>(samples.size()))];
        counted.push_back({value, std::move(samples)});
    }
    if (counted.empty()) {
        return {0, 0};
    }
    std::stable_sort(counted.begin(), counted.end(),
                     [](const Counted& a, const Counted& b) { return a.Value < b.Value; });
    // 64 counting cells give 16 dark ones, 5 give 2, and a single cell gives 1 because the outer
    // minimum wins.
    const std::size_t darkCells = std::min(counted.size(), std::max(DarkCellsMin, counted.size() / 4));
    std::vector<float> pool;
    for (std::size_t c = 0; c < darkCells; ++c) {
        const std::vector<float>& sorted = counted[c].Sorted;
        // Only the darker part of each cell enters the pool, 360 of 600 samples, so stars and
        // other bright detail hardly raise the level or the noise.
        const std::size_t take =
            std::min(sorted.size(), std::max(PoolSamplesMin, static_cast<std::size_t>(PoolShare * static_cast<double>(sorted.size()))));
        pool.insert(pool.end(), sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(take));
    }
    Sort(pool);
    // The pool cannot be empty: at least one cell counted, and its 24 or more samples contribute
    // at least 14.
    const double level = pool[pool.size() / 2];
    // The noise is the median distance from the level, scaled to a Gaussian sigma; a few outliers
    // barely move it, as they would a standard deviation.
    std::vector<double> deviations(pool.size());
    std::transform(pool.begin(), pool.end(), deviations.begin(), [&](float v) { return std::abs(v - level); });
    std::sort(deviations.begin(), deviations.end(), NanOrder{});
    return {level, GaussianSigmaPerMad * deviations[deviations.size() / 2]};
}

// Expects at least three planes, each width x height. The cells are ordered once by luminance and
// every plane then averages the same cells, so the three levels describe the same patches of sky
// and can be compared as a colour.
std::array<double, 3> JointDarkSkyMedians(std::span<const std::span<const float>> planes, int width, int height) {
    struct Counted {
        double Luminance;
        std::array<double, 3> Values;
    };
    std::vector<Counted> counted;
    for (const Cell& cell : GridCells(width, height)) {
        std::array<std::vector<float>, 3> samples;
        ForEachSample(cell, width, height, [&](std::size_t i) {
            if (IsData(planes[0][i]) && IsData(planes[1][i]) && IsData(planes[2][i])) {
                for (std::size_t p = 0; p < 3; ++p) {
                    samples[p].push_back(planes[p][i]);
                }
            }
        });
        // A position enters all three lists or none, so their sizes agree and one check is enough.
        if (samples[0].size() < CountingSamplesMin) {
            continue;
        }
        Counted cellLevels{};
        for (std::size_t p = 0; p < 3; ++p) {
            Sort(samples[p]);
            cellLevels.Values[p] = samples[p][static_cast<std::size_t>(JointRank * static_cast<double>(samples[p].size()))];
        }
        cellLevels.Luminance = RedWeight * cellLevels.Values[0] + GreenWeight * cellLevels.Values[1] +
                               BlueWeight * cellLevels.Values[2];
        counted.push_back(cellLevels);
    }
    if (counted.size() < JointCellsMin) {
        return {DarkSkyMedian(planes[0], width, height), DarkSkyMedian(planes[1], width, height),
                DarkSkyMedian(planes[2], width, height)};
    }
    std::stable_sort(counted.begin(), counted.end(),
                     [](const Counted& a, const Counted& b) { return a.Luminance < b.Luminance; });
    // With 64 cells the 4 darkest are passed over and the next 6 averaged; with 8 cells it is 1
    // and 2. Passing over the darkest keeps an unusually dark patch from pulling the level down.
    const std::size_t skip = std::max<std::size_t>(1, counted.size() / SkipDivisor);
    const std::size_t averaged = std::max(AveragedMin, counted.size() / JointAverageDivisor);
    std::array<double, 3> levels{};
    for (std::size_t p = 0; p < 3; ++p) {
        std::vector<double> values;
        for (const Counted& cell : counted) {
            values.push_back(cell.Values[p]);
        }
        levels[p] = MeanAfter(values, skip, averaged);
    }
    return levels;
}

double DarkSkyMedian(std::span<const float> plane, int width, int height) {
    std::vector<double> values;
    for (const Cell& cell : GridCells(width, height)) {
        std::vector<float> samples;
        ForEachSample(cell, width, height, [&](std::size_t i) {
            if (IsData(plane[i])) {
                samples.push_back(plane[i]);
            }
        });
        if (samples.size() < CountingSamplesMin) {
            continue;
        }
        Sort(samples);
        values.push_back(samples[static_cast<std::size_t>(JointRank * static_cast<double>(samples.size()))]);
    }
    if (values.size() < JointCellsMin) {
        return DataMedian(plane);
    }
    // Here the plane's own cell levels set the order, not luminance. With 64 cells the 4 lowest
    // are skipped and the next 16 averaged.
    std::sort(values.begin(), values.end(), NanOrder{});
    return MeanAfter(values, std::max<std::size_t>(1, values.size() / SkipDivisor),
                     std::max(AveragedMin, values.size() / DarkAverageDivisor));
}

double DataMedian(std::span<const float> plane) {
    // The division rounds down: 250,000 values give a step of 2 and up to 125,000 samples. Small
    // planes need the lower bound of 1, since a step of 0 would never end the loop.
    const std::size_t step = std::max<std::size_t>(1, plane.size() / MedianSamples);
    std::vector<float> samples;
    for (std::size_t i = 0; i < plane.size(); i += step) {
        if (IsData(plane[i])) {
            samples.push_back(plane[i]);
        }
    }
    if (samples.empty()) {
        return 0;
    }
    Sort(samples);
    return samples[samples.size() / 2];
}

void ZeroStarsBackgroundPedestal(std::span<const std::span<float>> planes, int width, int height) {
    for (const std::span<float> plane : planes) {
        const auto [level, noise] = DarkSkyMedianAndSigma(plane, width, height);
        // This is the starting floor; the sampled spread below can raise it but not lower it.
        double pedestal = level + PedestalNoises * noise;
        const std::size_t step = std::max<std::size_t>(1, plane.size() / MedianSamples);
        std::vector<float> samples;
        for (std::size_t i = 0; i < plane.size(); i += step) {
            if (std::isfinite(plane[i]) && plane[i] >= 0) {
                samples.push_back(plane[i]);
            }
        }
        if (samples.size() >= PedestalSamplesMin) {
            Sort(samples);
            const std::size_t n = samples.size();
            const double median = samples[n / 2];
            const double quartile = samples[n / 4];
            const double upper = samples[static_cast<std::size_t>(PedestalUpperRank * static_cast<double>(n))];
            // For a quartile of 0.008, a median of 0.010 and an upper value of 0.012, the spread
            // is max(0.002, 0.0015) = 0.002, and the floor becomes at least 0.010 +
            // GaussianSigmaPerMad * 0.0036.
            const double spread = std::max(median - quartile, UpperSpreadShare * (upper - median));
            pedestal = std::max(pedestal, median + GaussianSigmaPerMad * PedestalSpreads * spread);
        }
        // With a floor of 0 the plane is left exactly as it was.
        if (!(pedestal > 0)) {
            continue;
        }
        const auto lowered = static_cast<float>(pedestal);
        for (float& value : plane) {
            const float result = value - lowered;
            // A NaN fails the comparison and infinity fails the finite test, so both end as 0.
            value = result > 0 && std::isfinite(result) ? result : 0.0F;
        }
    }
}

std::array<double, 3> RestoreSkyMedians(std::span<const std::span<float>> planes, const std::array<double, 3>& before,
                                        int width, int height) {
    const std::array<std::span<const float>, 3> readOnly{planes[0], planes[1], planes[2]};
    const std::array<double, 3> now = JointDarkSkyMedians(readOnly, width, height);
    for (std::size_t p = 0; p < 3; ++p) {
        const auto difference = static_cast<float>(before[p] - now[p]);
        // A level of 0 can mean that nothing was measured; using it would shift the sky by its
        // whole brightness. With 0.12 before and 0.10 now, 0.02 is added.
        if (before[p] > 0 && now[p] > 0 && std::abs(difference) >= LevelChangeMin) {
            for (float& value : planes[p]) {
                // Samples of exactly 0 stay 0, so areas without data do not turn into sky.
                if (IsData(value)) {
                    value += difference;
                }
            }
        }
    }
    return now;
}

void FlipRows(std::span<float> plane, int width, int height) {
    // The two indices meet in the middle: with 5 rows, 0 and 4 then 1 and 3 are swapped and row 2
    // stays. Heights of 0 and 1 change nothing.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(plane.begin() + static_cast<std::ptrdiff_t>(top) * width,
                         plane.begin() + static_cast<std::ptrdiff_t>(top + 1) * width,
                         plane.begin() + static_cast<std::ptrdiff_t>(bottom) * width);
    }
}

} // namespace halvorn::RcAstro
