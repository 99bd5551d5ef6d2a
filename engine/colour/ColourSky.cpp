/*
 * Measures sky level and noise by repeated clipping around a median. MeasureSky tries the cell
 * grid first and falls back to a thinned sample of the plane; both routes filter, sort and then
 * call ClipSortedSky, whose binary searches rely on ascending order. The clipping narrows a pair
 * of indices and asks MedianAbsoluteDeviation for the spread inside them. Spread stands apart and
 * measures the luma of combined planes under a mask.
 */
#include "colour/ColourSky.h"

#include "colour/ColourMath.h"
#include "common/GaussianSigmaPerMad.h"
#include "common/NanOrder.h"

#include <fmt/format.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace halvorn {

namespace {

constexpr int GridCells = 8;
constexpr double CellSamples = 2500;
constexpr std::size_t CellMinimumValues = 64;
constexpr double CellMinimumShare = 0.75;
constexpr std::size_t MinimumCells = 12;
constexpr std::int64_t WholePlaneSamples = 2'000'000;
constexpr std::size_t WholePlaneMinimum = 1000;
constexpr int ClipPasses = 12;
constexpr double ClipBelow = 3.2;
constexpr double ClipAbove = 2.2;
constexpr std::size_t SmallestWindow = 64; // last - first below this stops the clipping
constexpr double SpreadSamples = 200'000;

// NaN fails the first test and infinity the second. Letting NaN through would break the ordering
// the sorts need.
bool IsData(float value) {
    return value > 0 && std::isfinite(value);
}

struct Cell {
    double Level = 0;
    double Sigma = 0;
    std::vector<float> Values;
};

// Level and Sigma stay 0 for a cell with too little data, which is the mark MeasureOnGrid drops it
// by.
Cell MeasureCell(std::span<const float> plane, int width, int x0, int x1, int y0, int y1) {
    const std::int64_t area = static_cast<std::int64_t>(x1 - x0) * (y1 - y0);
    // Thins both axes alike: a 500 x 500 cell has 250,000 / 2500 = 100, so step 10 and 50 x 50
    // samples.
    const int step = std::max(1, static_cast<int>(std::floor(std::sqrt(static_cast<double>(area) / CellSamples))));
    Cell cell;
    std::int64_t visited = 0;
    for (int y = y0; y < y1; y += step) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = x0; x < x1; x += step) {
            ++visited;
            const float value = plane[row + static_cast<std::size_t>(x)];
            if (IsData(value)) {
                cell.Values.push_back(value);
            }
        }
    }
    // A full cell of 2500 visited samples needs 1875 with data, so one lying largely on an empty
    // border does not count.
    if (cell.Values.size() < CellMinimumValues ||
        static_cast<double>(cell.Values.size()) < CellMinimumShare * static_cast<double>(visited)) {
        cell.Values.clear();
        return cell;
    }
    std::sort(cell.Values.begin(), cell.Values.end());
    const auto [level, sigma] = ColourSky::ClipSortedSky(cell.Values);
    cell.Level = level;
    cell.Sigma = sigma;
    return cell;
}

std::optional<ChannelSky> MeasureOnGrid(std::span<const float> plane, int width, int height) {
    // At width 4000 the margin is 200 on each side, which leaves 3600 and cells 450 wide.
    const int mx = std::max(2, width / 20);
    const int my = std::max(2, height / 20);
    const int iw = std::max(1, width - 2 * mx);
    const int ih = std::max(1, height - 2 * my);
    std::vector<Cell> cells(GridCells * GridCells);
    // Each task writes its own slot of a vector sized beforehand, so no lock is needed.
    tbb::parallel_for(0, GridCells * GridCells, [&](int index) {
        const int i = index % GridCells;
        const int j = index / GridCells;
        const auto edge = [](int origin, int size, int k) {
            // One cell's end is the next one's start, so rounding leaves no gap: size 100 gives
            // edges 0, 12, 25, 37, 50. The product is taken in 64 bits.
            return origin + static_cast<int>(static_cast<std::int64_t>(k) * size / GridCells);
        };
        cells[index] = MeasureCell(plane, width, edge(mx, iw, i), std::min(width, edge(mx, iw, i + 1)),
                                   edge(my, ih, j), std::min(height, edge(my, ih, j + 1)));
    });
    std::erase_if(cells, [](const Cell& cell) { return !(cell.Level > 0 && cell.Sigma > 0); });
    if (cells.size() < MinimumCells) {
        return std::nullopt;
    }
    // Cells of equal level keep their grid order, so the choice below does not vary from run to
    // run.
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.Level < b.Level; });
    const std::size_t n = cells.size();
    // With all 64 cells, 8 are taken from index 4 on; with the least allowed, 12, three are taken
    // from index 1 on.
    const std::size_t taken = std::max<std::size_t>(3, static_cast<std::size_t>(std::floor(0.14 * n)));
    const std::size_t start = std::max<std::size_t>(1, n / 16);
    std::vector<float> pool;
    for (std::size_t c = start; c < std::min(n, start + taken); ++c) {
        pool.insert(pool.end(), cells[c].Values.begin(), cells[c].Values.end());
    }
    // Each cell's values are sorted, but their concatenation is not.
    std::sort(pool.begin(), pool.end());
    const auto [level, sigma] = ColourSky::ClipSortedSky(pool);
    return ChannelSky{.Level = level, .Sigma = sigma};
}

} // namespace

std::string ChannelSky::ToString() const {
    return fmt::format("Sky {{ Level = {}, Sigma = {} }}", Level, Sigma);
}

namespace ColourSky {

// The result counts from the start of the whole array, not from first, so it can serve directly as
// a window bound.
std::size_t FirstAtLeast(std::span<const float> sorted, float value, std::size_t first, std::size_t end) {
    const auto begin = sorted.begin() + static_cast<std::ptrdiff_t>(first);
    const auto stop = sorted.begin() + static_cast<std::ptrdiff_t>(end);
    return static_cast<std::size_t>(std::lower_bound(begin, stop, value) - sorted.begin());
}

// Merges two runs of growing distances instead of sorting them. For 1, 2, 4, 7, 11 around 4, k is
// 2: the walk takes distance 0 (the 4 itself), then 2 on the left, and returns 2.
double MedianAbsoluteDeviation(std::span<const float> sorted, std::size_t first, std::size_t last, double centre) {
    const std::size_t k = std::max<std::size_t>(1, (last - first + 1) / 2);
    const std::size_t place = FirstAtLeast(sorted, static_cast<float>(centre), first, last + 1);
    // A side that has run out reports infinity and loses to the other; k never exceeds the count,
    // so both cannot run out before the walk ends.
    constexpr double far = std::numeric_limits<double>::infinity();
    // left is one past the next sample on the left, so that it never passes below zero.
    std::size_t left = place;
    std::size_t right = place;
    double distance = 0;
    for (std::size_t step = 0; step < k; ++step) {
        const double toLeft = left > first ? centre - sorted[left - 1] : far;
        const double toRight = right <= last ? sorted[right] - centre : far;
        if (toLeft <= toRight) {
            distance = toLeft;
            --left;
        } else {
            distance = toRight;
            ++right;
        }
    }
    return distance;
}

std::pair<double, double> ClipSortedSky(std::span<const float> sorted) {
    if (sorted.empty()) {
        return {0, 0};
    }
    // The window includes both ends, hence the + 1 in the count and in each search's end.
    std::size_t first = 0;
    std::size_t last = sorted.size() - 1;
    double median = 0;
    double sigma = 0;
    for (int pass = 0; pass < ClipPasses; ++pass) {
        const std::size_t count = last - first + 1;
        if (count % 2 == 1) {
            median = sorted[first + count / 2];
        } else {
            const float sum = sorted[first + count / 2 - 1] + sorted[first + count / 2];
            median = 0.5 * static_cast<double>(sum);
        }
        sigma = GaussianSigmaPerMad * MedianAbsoluteDeviation(sorted, first, last, median);
        // Zero spread means about half the window equals the median. The pair then goes back with
        // sigma 0, which the grid treats as an unusable cell.
        if (!(sigma > 0)) {
            break;
        }
        // With median 100 and sigma 10 the window keeps samples from 68 up to, but not including,
        // 122.
        const std::size_t newFirst =
            std::max(first, FirstAtLeast(sorted, static_cast<float>(median - ClipBelow * sigma), first, last + 1));
        const std::size_t above = FirstAtLeast(sorted, static_cast<float>(median + ClipAbove * sigma), first, last + 1);
        // The indices are unsigned, so above - 1 would wrap around at 0.
        if (above == 0) {
            break;
        }
        const std::size_t newLast = std::min(last, above - 1);
        // The order of the tests matters: the first keeps the unsigned subtraction from wrapping.
        // An unchanged window means the clipping has settled. With 64 samples or fewer the first
        // pass ends here, giving the plain median and spread.
        if (newLast < newFirst || newLast - newFirst < SmallestWindow || (newFirst == first && newLast == last)) {
            break;
        }
        first = newFirst;
        last = newLast;
    }
    return {median, sigma};
}

ChannelSky MeasureSky(std::span<const float> plane, int width, int height) {
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    // The grid indexes by width and height, so it runs only when they agree with the plane's size.
    if (width > 64 && height > 64 && static_cast<std::int64_t>(plane.size()) == pixels) {
        if (const std::optional<ChannelSky> sky = MeasureOnGrid(plane, width, height)) {
            return *sky;
        }
    }
    const std::int64_t length = static_cast<std::int64_t>(plane.size());
    // 24,000,000 values give stride 12. The division rounds down, so just under 4,000,000 values
    // are still all read.
    const std::int64_t stride = std::max<std::int64_t>(1, length / WholePlaneSamples);
    std::vector<float> values;
    for (std::int64_t i = 0; i < length; i += stride) {
        if (IsData(plane[static_cast<std::size_t>(i)])) {
            values.push_back(plane[static_cast<std::size_t>(i)]);
        }
    }
    if (values.size() < WholePlaneMinimum) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const auto [level, sigma] = ClipSortedSky(values);
    return ChannelSky{.Level = level, .Sigma = sigma};
}

double Spread(std::span<const float> red, std::span<const float> green, std::span<const float> blue,
              std::span<const std::uint8_t> mask, int width, int height) {
    const double pixels = static_cast<double>(width) * height;
    // 20,000,000 pixels give 100, so each tenth pixel of each tenth row is read.
    const int step = std::max(1, static_cast<int>(std::floor(std::sqrt(pixels / SpreadSamples))));
    std::vector<float> luma;
    for (int y = 0; y < height; y += step) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; x += step) {
            const std::size_t i = row + static_cast<std::size_t>(x);
            if (mask[i] != 0) {
                luma.push_back(static_cast<float>(ColourMath::Luma(red[i], green[i], blue[i])));
            }
        }
    }
    if (luma.empty()) {
        return 0;
    }
    const float median = NanOrder::UpperMedian(std::span<float>(luma));
    // The deviations overwrite the lumas, so the median has to be taken before this loop.
    for (float& value : luma) {
        value = std::abs(value - median);
    }
    return GaussianSigmaPerMad * NanOrder::UpperMedian(std::span<float>(luma));
}

} // namespace ColourSky
} // namespace halvorn
