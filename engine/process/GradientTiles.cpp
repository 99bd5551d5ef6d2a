#include "process/GradientTiles.h"

#include "common/GaussianSigmaPerMad.h"
#include "common/NanOrder.h"
#include "common/RadixSort.h"
#include "common/StopBoundContext.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace halvorn::GradientFit {

namespace {

constexpr int LongSideTiles = 32;
constexpr int ShortSideTilesMin = 4;
// A tile is sampled only when at least 4 in 5 of its pixels, and at least this many, hold data.
constexpr std::int64_t DataShareNumerator = 4;
constexpr std::int64_t DataShareDenominator = 5;
constexpr std::size_t TileDataMin = 16;
constexpr int ClipPasses = 6;
constexpr double ClipSigmas = 2.5;
constexpr double ClipKeptShare = 0.05;

// nearest(numerator / denominator) for non-negative integers, halves to the even neighbour.
std::int64_t NearestQuotient(std::int64_t numerator, std::int64_t denominator) {
    const std::int64_t quotient = numerator / denominator;
    const std::int64_t twiceRest = 2 * (numerator % denominator);
    if (twiceRest > denominator || (twiceRest == denominator && quotient % 2 != 0)) {
        return quotient + 1;
    }
    return quotient;
}

// The scratch of one thread's tile sorts, kept from tile to tile: a tile's values are too many for the allocator
// to keep at hand, and mapping and unmapping four buffers for each tile of each plane cost the sampling more than
// its sorting.
struct SortScratch {
    std::vector<float> Sorted;
    std::vector<std::uint32_t> Keys;
    std::vector<std::uint32_t> Buffer;
    std::vector<std::uint32_t> Places;
};

// Sorts data values (finite, never 0) through unsigned keys that order as the floats do: a radix sort of a tile's
// values takes a fraction of a comparison sort's time, and the sampling sorts every tile of every plane.
void SortData(std::vector<float>& values, SortScratch& scratch) {
    constexpr std::uint32_t SignBit = 0x80000000U;
    std::vector<std::uint32_t>& keys = scratch.Keys;
    keys.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto bits = std::bit_cast<std::uint32_t>(values[i]);
        keys[i] = (bits & SignBit) != 0 ? ~bits : bits | SignBit;
    }
    // The sort runs parallel loops of its own; while this thread waits on them it must not pick up another tile
    // of the caller's loop, which would reuse this thread's scratch under the vectors in use here.
    tbb::this_task_arena::isolate([&] { RadixSort(keys, scratch.Buffer, scratch.Places); });
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint32_t key = keys[i];
        values[i] = std::bit_cast<float>((key & SignBit) != 0 ? key & ~SignBit : ~key);
    }
}

// The median of a sorted float range.
double RangeMedian(const float* first, std::size_t count) {
    if (count == 0) {
        return 0;
    }
    if (count % 2 == 1) {
        return first[count / 2];
    }
    return (static_cast<double>(first[count / 2 - 1]) + first[count / 2]) / 2;
}

// The k-th smallest (from 0) absolute deviation from `centre` over a sorted range that splits at `split` (values
// below the centre before it). The deviations grow away from the centre on both sides, so they form two sorted
// runs, and the k-th of their union is found by halving how many of it come from the left run.
double KthDeviation(const float* first, std::size_t count, std::size_t split, double centre, std::size_t k) {
    const std::size_t leftCount = split;
    const std::size_t rightCount = count - split;
    const auto left = [&](std::size_t t) { return centre - first[split - 1 - t]; };
    const auto right = [&](std::size_t t) { return static_cast<double>(first[split + t]) - centre; };
    const std::size_t taken = k + 1;
    std::size_t low = taken > rightCount ? taken - rightCount : 0;
    std::size_t high = std::min(taken, leftCount);
    while (low < high) {
        const std::size_t fromLeft = (low + high) / 2;
        if (left(fromLeft) < right(taken - fromLeft - 1)) {
            low = fromLeft + 1;
        } else {
            high = fromLeft;
        }
    }
    const std::size_t fromRight = taken - low;
    const double lastLeft = low > 0 ? left(low - 1) : -std::numeric_limits<double>::infinity();
    const double lastRight = fromRight > 0 ? right(fromRight - 1) : -std::numeric_limits<double>::infinity();
    return std::max(lastLeft, lastRight);
}

// The median of the absolute deviations from `centre` over a sorted range (the mean of the two middle ones for an
// even count), without sorting or selecting the deviations.
double DeviationMedian(const float* first, std::size_t count, double centre) {
    if (count == 0) {
        return 0;
    }
    const auto split = static_cast<std::size_t>(std::lower_bound(first, first + count, centre) - first);
    const double middle = KthDeviation(first, count, split, centre, count / 2);
    return count % 2 == 1 ? middle : (KthDeviation(first, count, split, centre, count / 2 - 1) + middle) / 2;
}

} // namespace

TileGrid GridOf(int width, int height) {
    const auto shortSide = [](int shortPixels, int longPixels) {
        return std::max<int>(
            ShortSideTilesMin,
            static_cast<int>(NearestQuotient(std::int64_t{shortPixels} * LongSideTiles, std::max(1, longPixels))));
    };
    if (width < height) {
        return {.TilesX = shortSide(width, height), .TilesY = LongSideTiles};
    }
    return {.TilesX = LongSideTiles, .TilesY = shortSide(height, width)};
}

std::vector<int> Edges(int pixels, int tiles) {
    std::vector<int> edges(static_cast<std::size_t>(tiles) + 1);
    for (int i = 0; i <= tiles; ++i) {
        edges[static_cast<std::size_t>(i)] = static_cast<int>(NearestQuotient(std::int64_t{i} * pixels, tiles));
    }
    return edges;
}

double Normal(double value, int size) {
    return 2 * value / std::max(1, size - 1) - 1;
}

TileLevels TileSamples(std::span<const float> plane, int width, int height, TileGrid grid, std::stop_token stop) {
    const std::vector<int> edgesX = Edges(width, grid.TilesX);
    const std::vector<int> edgesY = Edges(height, grid.TilesY);
    TileLevels samples{.Grid = grid,
                       .Levels = std::vector<double>(static_cast<std::size_t>(grid.Count())),
                       .Valid = TileMask(static_cast<std::size_t>(grid.Count())),
                       .CentresX = std::vector<double>(static_cast<std::size_t>(grid.TilesX)),
                       .CentresY = std::vector<double>(static_cast<std::size_t>(grid.TilesY))};
    for (int i = 0; i < grid.TilesX; ++i) {
        samples.CentresX[static_cast<std::size_t>(i)] = (edgesX[i] + edgesX[i + 1] - 1) * 0.5;
    }
    for (int i = 0; i < grid.TilesY; ++i) {
        samples.CentresY[static_cast<std::size_t>(i)] = (edgesY[i] + edgesY[i + 1] - 1) * 0.5;
    }
    StopBoundContext context(std::move(stop));
    tbb::parallel_for(
        tbb::blocked_range<int>(0, grid.Count()),
        [&](const tbb::blocked_range<int>& tiles) {
            thread_local std::vector<float> values;
            for (int tile = tiles.begin(); tile != tiles.end(); ++tile) {
                const int row = tile / grid.TilesX;
                const int column = tile % grid.TilesX;
                const int x0 = edgesX[column];
                const int x1 = edgesX[column + 1];
                const int y0 = edgesY[row];
                const int y1 = edgesY[row + 1];
                values.clear();
                for (int y = y0; y < y1; ++y) {
                    const float* line = plane.data() + static_cast<std::size_t>(y) * width;
                    for (int x = x0; x < x1; ++x) {
                        if (IsData(line[x])) {
                            values.push_back(line[x]);
                        }
                    }
                }
                const std::int64_t pixels = std::int64_t{x1 - x0} * (y1 - y0);
                const auto kept = static_cast<std::int64_t>(values.size());
                if (kept * DataShareDenominator < pixels * DataShareNumerator || values.size() < TileDataMin) {
                    continue;
                }
                samples.Levels[static_cast<std::size_t>(tile)] = RobustLevel(values);
                samples.Valid[static_cast<std::size_t>(tile)] = 1;
            }
        },
        context.Context());
    context.ThrowIfStopped();
    return samples;
}

std::vector<TileLevels> SamplePlanes(std::span<const std::span<const float>> planes, int width, int height,
                                     std::stop_token stop) {
    const TileGrid grid = GridOf(width, height);
    std::vector<TileLevels> samples;
    samples.reserve(planes.size());
    for (std::size_t p = 0; p < planes.size(); ++p) {
        const auto earlier =
            std::find_if(planes.begin(), planes.begin() + static_cast<std::ptrdiff_t>(p),
                         [&](std::span<const float> plane) { return plane.data() == planes[p].data(); });
        if (earlier != planes.begin() + static_cast<std::ptrdiff_t>(p)) {
            samples.push_back(samples[static_cast<std::size_t>(earlier - planes.begin())]);
        } else {
            samples.push_back(TileSamples(planes[p], width, height, grid, stop));
        }
    }
    return samples;
}

double RobustLevel(std::span<const float> values) {
    if (values.empty()) {
        return 0;
    }
    thread_local SortScratch scratch;
    std::vector<float>& sorted = scratch.Sorted;
    sorted.assign(values.begin(), values.end());
    if (std::all_of(sorted.begin(), sorted.end(), IsData)) {
        SortData(sorted, scratch);
    } else {
        std::sort(sorted.begin(), sorted.end(), NanOrder{});
    }
    const std::size_t keptMin = std::max<std::size_t>(
        TileDataMin, static_cast<std::size_t>(std::ceil(ClipKeptShare * static_cast<double>(sorted.size()))));
    std::size_t low = 0;
    std::size_t high = sorted.size();
    double centre = RangeMedian(sorted.data(), high);
    for (int pass = 0; pass < ClipPasses; ++pass) {
        const double sigma = GaussianSigmaPerMad * DeviationMedian(sorted.data() + low, high - low, centre);
        if (!(sigma > 0)) {
            break;
        }
        std::size_t newLow = low;
        std::size_t newHigh = high;
        while (newLow < newHigh && sorted[newLow] < centre - ClipSigmas * sigma) {
            ++newLow;
        }
        while (newHigh > newLow && sorted[newHigh - 1] > centre + ClipSigmas * sigma) {
            --newHigh;
        }
        if (newLow == low && newHigh == high) {
            break;
        }
        if (newHigh - newLow < keptMin) {
            break;
        }
        low = newLow;
        high = newHigh;
        centre = RangeMedian(sorted.data() + low, high - low);
    }
    double sum = 0;
    for (std::size_t i = low; i < high; ++i) {
        sum += sorted[i];
    }
    return sum / static_cast<double>(high - low);
}

double SortedMedian(std::span<const double> sorted) {
    if (sorted.empty()) {
        return 0;
    }
    const std::size_t count = sorted.size();
    return count % 2 == 1 ? sorted[count / 2] : (sorted[count / 2 - 1] + sorted[count / 2]) / 2;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end(), NanOrder{});
    return SortedMedian(values);
}

double RobustSigma(std::span<const double> values) {
    const double centre = Median({values.begin(), values.end()});
    std::vector<double> deviations(values.size());
    std::transform(values.begin(), values.end(), deviations.begin(), [&](double v) { return std::abs(v - centre); });
    return GaussianSigmaPerMad * Median(std::move(deviations));
}

void RequirePictureShape(std::span<const std::span<const float>> planes, int width, int height) {
    if (planes.size() != 1 && planes.size() != 3) {
        throw std::invalid_argument("A picture for the gradient fit has one plane or three.");
    }
    const auto samples = static_cast<std::size_t>(std::max(0, width)) * static_cast<std::size_t>(std::max(0, height));
    for (const std::span<const float> plane : planes) {
        if (width <= 0 || height <= 0 || plane.size() != samples) {
            throw std::invalid_argument("A plane for the gradient fit does not hold width x height samples.");
        }
    }
}

int Count(const TileMask& mask) {
    return static_cast<int>(std::count(mask.begin(), mask.end(), std::uint8_t{1}));
}

} // namespace halvorn::GradientFit
