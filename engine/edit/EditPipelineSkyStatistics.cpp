/*
 * Measures the sky: a luminance sample, the floor and noise of its dark parts, how much noisier
 * the worst channel is than luminance, and the sky level of each channel. Pictures are read on a
 * coarse grid, and the parallel parts write to slots of their own that are joined in a fixed
 * order, so results repeat exactly. The spreads rest on medians rather than means, which keeps
 * stars from dominating them. When there is too little data the methods answer with NaN, 1 or
 * zeros instead of throwing, and the callers test for that.
 */
#include "edit/EditPipeline.h"

#include "common/GaussianSigmaPerMad.h"
#include "edit/SkyCells.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>

namespace halvorn {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The luminance sample of a fit holds about this many values.
constexpr double SampleSize = 250000;
// Neighbouring pixels differ by sqrt(2) sigma of noise.
constexpr float HalfRootTwo = 0.70710677f;

// Refers to the planes of the layer without copying them, so it must not outlive the layer.
struct SamplePlanes {
    const EditLayer::PlaneList& Planes;
    int Width;
    int Height;
};

SamplePlanes PlanesOf(const EditLayer& layer, bool full) {
    if (full) {
        return {layer.Planes(), layer.Width(), layer.Height()};
    }
    return {layer.PreviewPlanes(), layer.PreviewWidth(), layer.PreviewHeight()};
}

// Picture 6000 x 4000: 24,000,000 / 250,000 is 96, the root is about 9.8, and the step is 10,
// which gives 600 x 400 values. Small pictures use every pixel.
int SampleStep(int width, int height) {
    return std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(width) * height / SampleSize))));
}

// The value at index int(q n) of an ascending list.
double Percentile(const std::vector<float>& sorted, double q) {
    // The list must not be empty and q must stay below 1, or the index would run past the end.
    // With 100 values, q 0.3 reads index 30.
    return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size()))];
}

// Level ranks the cells from dark to bright, while Median and Spread describe only the lower part
// of the values. Values is sorted before the cell is kept, and the pooling step relies on that.
struct DarkCell {
    float Level = 0;
    float Median = 0;
    double Spread = 0;
    std::vector<float> Values;
};

} // namespace

std::vector<float> EditPipeline::LuminanceSample(const EditLayer& layer, bool full) {
    const SamplePlanes source = PlanesOf(layer, full);
    const int step = SampleStep(source.Width, source.Height);
    std::vector<float> sample;
    sample.reserve(250016);
    // The peak always takes slot 0, even when no pixel qualifies. FitSky compares and replaces
    // that slot, so nothing may be put before it.
    sample.push_back(static_cast<float>(layer.Peak()));
    for (int row = 0; row < source.Height; row += step) {
        for (int column = 0; column < source.Width; column += step) {
            const float value =
                EditLayer::Luminance(source.Planes, static_cast<std::int64_t>(row) * source.Width + column);
            if (std::isfinite(value) && value > 0) {
                sample.push_back(value);
            }
        }
    }
    return sample;
}

// Divides the picture into 12 x 12 cells, ranks them by darkness and pools the lower values of a
// few dark ones. The floor is the median of that pool; the noise is the largest of three
// estimates.
EditPipeline::FloorAndNoise EditPipeline::DarkSkyFloorAndNoise(const EditLayer& layer, bool full) {
    constexpr int Cells = 12;
    const SamplePlanes source = PlanesOf(layer, full);
    const int w = source.Width;
    const int h = source.Height;
    // About 4 percent is left out at each edge: a width of 1000 gives a margin of 40 and an inner
    // width of 920.
    const int mx = std::max(2, w / 25);
    const int my = std::max(2, h / 25);
    const int iw = std::max(1, w - 2 * mx);
    const int ih = std::max(1, h - 2 * my);
    // The cells are measured in parallel, each into its own slot, and then kept in row-major order as before, so
    // the result does not depend on how the work is spread.
    std::vector<std::optional<DarkCell>> slots(static_cast<std::size_t>(Cells) * Cells);
    tbb::parallel_for(0, Cells * Cells, [&](int index) {
        const int j = index / Cells;
        const int i = index % Cells;
        const auto [rowFirst, rowLast] = CellRange(my, ih, j, Cells, h);
        const auto [columnFirst, columnLast] = CellRange(mx, iw, i, Cells, w);
        const double area = static_cast<double>(rowLast - rowFirst) * (columnLast - columnFirst);
        // Aims at about 600 values per cell. A cell of 300 x 200 pixels gets step 10 and so 30 x
        // 20 values.
        const int step = std::max(1, static_cast<int>(std::sqrt(std::max(1.0, area) / 600)));
        DarkCell cell;
        int visited = 0;
        for (int row = rowFirst; row < rowLast; row += step) {
            for (int column = columnFirst; column < columnLast; column += step) {
                ++visited;
                const float value = EditLayer::Luminance(source.Planes, static_cast<std::int64_t>(row) * w + column);
                if (std::isfinite(value) && value > 0) {
                    cell.Values.push_back(value);
                }
            }
        }
        const std::size_t n = cell.Values.size();
        // A cell needs 24 values and data in three quarters of the visited pixels, so 450 of 600.
        // Otherwise its slot stays empty and the cell is passed over.
        if (n < 24 || static_cast<double>(n) < 0.75 * visited) {
            return;
        }
        std::sort(cell.Values.begin(), cell.Values.end());
        // Only the lowest 80 percent count, which leaves out most star light. With 600 values m is
        // 480, the median is at index 240 and the quartiles are at 120 and 360.
        const std::size_t m = std::max<std::size_t>(16, static_cast<std::size_t>(0.8 * static_cast<double>(n)));
        cell.Median = cell.Values[m / 2];
        // For normally distributed noise the distance from median to quartile equals the MAD, so
        // the same factor turns it into a sigma. The wider side is taken.
        cell.Spread =
            std::max(cell.Values[3 * m / 4] - cell.Median, cell.Median - cell.Values[m / 4]) * GaussianSigmaPerMad;
        cell.Level = static_cast<float>(Percentile(cell.Values, 0.3));
        slots[static_cast<std::size_t>(index)] = std::move(cell);
    });
    std::vector<DarkCell> cells;
    for (std::optional<DarkCell>& slot : slots) {
        if (slot) {
            cells.push_back(std::move(*slot));
        }
    }
    if (cells.size() < 8) {
        return {NaN, NaN};
    }
    // Cells of equal level keep their row-major order, which makes the choice of dark cells
    // repeatable.
    std::stable_sort(cells.begin(), cells.end(),
                     [](const DarkCell& a, const DarkCell& b) { return a.Level < b.Level; });
    const std::size_t count = cells.size();
    // The very darkest cells are skipped. With all 144 cells kept, cells 6 to 23 are pooled; with
    // the minimum of 8, cells 1 to 3.
    const std::size_t first = std::max<std::size_t>(1, count / 24);
    const std::size_t take = std::max<std::size_t>(3, count / 8);
    std::vector<float> pool;
    std::vector<float> spreads;
    for (std::size_t c = first; c < std::min(count, first + take); ++c) {
        const std::vector<float>& values = cells[c].Values;
        // The same 80 percent cut as in the cell statistics. It takes the lowest values only
        // because the list is already sorted.
        const std::size_t lowest =
            std::max<std::size_t>(16, static_cast<std::size_t>(0.8 * static_cast<double>(values.size())));
        pool.insert(pool.end(), values.begin(), values.begin() + static_cast<std::ptrdiff_t>(lowest));
        if (cells[c].Spread > 0) {
            spreads.push_back(static_cast<float>(cells[c].Spread));
        }
    }
    const auto [floor, pooledSigma] = MedianAndMad(pool);
    double cellSigma = pooledSigma;
    if (!spreads.empty()) {
        std::sort(spreads.begin(), spreads.end());
        cellSigma = spreads[spreads.size() / 2];
    }
    // A sky that brightens across the picture counts as noise too. With 144 cells the cell at rank
    // 50 is compared with the floor: a median of 120 over a floor of 100 gives 20 * 0.45 = 9.
    const double gradientLevel = cells[std::min(count - 1, static_cast<std::size_t>(0.35 * count))].Median;
    const double gradient = gradientLevel > floor ? (gradientLevel - floor) * 0.45 : 0.0;
    return {floor, std::max({pooledSigma, cellSigma, gradient})};
}

// Estimates noise from the differences of horizontal neighbours, in which a smooth sky cancels
// out, and divides the largest channel sigma by that of luminance.
double EditPipeline::NoisiestChannelScale(const EditLayer& layer, bool full) {
    const SamplePlanes source = PlanesOf(layer, full);
    const int w = source.Width;
    const int h = source.Height;
    if (w <= 3 || h <= 3 || source.Planes.size() != 3) {
        return 1;
    }
    const int step = SampleStep(w, h);
    // The sampled rows are read in parallel, each into its own lists (red, green, blue, luminance differences),
    // which are then joined in row order, so the lists are the same however the rows were spread.
    const int sampledRows = (h + step - 1) / step;
    std::vector<std::array<std::vector<float>, 4>> rowLists(static_cast<std::size_t>(sampledRows));
    tbb::parallel_for(0, sampledRows, [&](int sampledRow) {
        const int row = sampledRow * step;
        std::array<std::vector<float>, 4>& lists = rowLists[static_cast<std::size_t>(sampledRow)];
        // Starts at 1 because each pixel is compared with its left neighbour, which must lie in
        // the same row.
        for (int column = 1; column < w; column += step) {
            const std::size_t i = static_cast<std::size_t>(row) * w + column;
            bool usable = true;
            // One unusable value in any plane drops the position from all four lists, so the four
            // sigmas describe the same pixels.
            for (const auto& plane : source.Planes) {
                usable = usable && std::isfinite(plane[i]) && plane[i] > 0 && std::isfinite(plane[i - 1]) &&
                         plane[i - 1] > 0;
            }
            if (!usable) {
                continue;
            }
            for (int p = 0; p < 3; ++p) {
                lists[p].push_back((source.Planes[p][i] - source.Planes[p][i - 1]) * HalfRootTwo);
            }
            lists[3].push_back((EditLayer::Luminance(source.Planes, static_cast<std::int64_t>(i)) -
                                EditLayer::Luminance(source.Planes, static_cast<std::int64_t>(i) - 1)) *
                               HalfRootTwo);
        }
    });
    std::array<std::vector<float>, 4> joined;
    for (int list = 0; list < 4; ++list) {
        std::size_t total = 0;
        for (const auto& lists : rowLists) {
            total += lists[list].size();
        }
        joined[list].reserve(total);
        for (const auto& lists : rowLists) {
            joined[list].insert(joined[list].end(), lists[list].begin(), lists[list].end());
        }
    }
    std::array<std::vector<float>, 3> channels{std::move(joined[0]), std::move(joined[1]), std::move(joined[2])};
    std::vector<float> luminance = std::move(joined[3]);
    // The four spreads are independent selections over large lists.
    std::array<double, 4> sigmas{};
    tbb::parallel_invoke([&] { sigmas[0] = RobustSigma(std::move(channels[0])); },
                         [&] { sigmas[1] = RobustSigma(std::move(channels[1])); },
                         [&] { sigmas[2] = RobustSigma(std::move(channels[2])); },
                         [&] { sigmas[3] = RobustSigma(std::move(luminance)); });
    const double lum = sigmas[3];
    // Luminance sigma is 0 for flat data or for fewer than 16 differences. The neutral scale 1
    // then avoids a division by zero.
    if (!(lum > 0)) {
        return 1;
    }
    // Channel sigmas of 3, 2 and 4 over a luminance sigma of 2.5 give 1.6, which is cut to 1.45. A
    // ratio below 1 is raised to 1, so the scale never narrows the clip.
    const double ratio = std::max({sigmas[0], sigmas[1], sigmas[2]}) / lum;
    return std::clamp(ratio, 1.0, 1.45);
}

double EditPipeline::RobustSigma(std::vector<float> values) {
    if (values.size() < 16) {
        return 0;
    }
    return MedianAndMad(values).second;
}

// Returns the median and the MAD scaled to a sigma. For 1, 2, 3, 4, 100 the median is 3, the
// distances are 2, 1, 0, 1, 97 and the MAD is 1, so the outlier hardly matters. With an even count
// the upper of the two middle values is used.
std::pair<double, double> EditPipeline::MedianAndMad(std::span<const float> values) {
    if (values.empty()) {
        return {0, 0};
    }
    // nth_element reorders and the loop overwrites, so both work on a copy. ClippedSky needs its
    // own list to stay sorted between rounds.
    std::vector<float> sorted(values.begin(), values.end());
    const std::size_t middle = sorted.size() / 2;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(middle), sorted.end());
    const double median = sorted[middle];
    for (float& value : sorted) {
        value = static_cast<float>(std::abs(value - median));
    }
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(middle), sorted.end());
    return {median, GaussianSigmaPerMad * sorted[middle]};
}

// Narrows a range around the sky level until it settles, for at most 12 rounds. The list is sorted
// once, so clipping only moves the two ends inward.
std::pair<double, double> EditPipeline::ClippedSky(std::vector<float> values) {
    if (values.empty()) {
        return {0, 0};
    }
    std::sort(values.begin(), values.end());
    std::size_t lo = 0;
    std::size_t hi = values.size();
    std::pair<double, double> result{0, 0};
    for (int round = 0; round < 12; ++round) {
        result = MedianAndMad(std::span<const float>(values).subspan(lo, hi - lo));
        const auto [median, sigma] = result;
        // With a sigma of 0 the limits would fall on the median itself and cut away everything
        // else.
        if (!(sigma > 0)) {
            break;
        }
        std::size_t newLo = lo;
        // The limits are uneven, as stars add light only on the bright side. Median 100 and sigma
        // 10 keep the values from 70 to 122.
        while (newLo < hi && values[newLo] < median - 3 * sigma) {
            ++newLo;
        }
        std::size_t newHi = hi;
        while (newHi > newLo && values[newHi - 1] > median + 2.2 * sigma) {
            --newHi;
        }
        // Ends when nothing was clipped or when fewer than 64 values would remain. The result is
        // then that of the range before this cut.
        if (newHi - newLo < 64 || (newLo == lo && newHi == hi)) {
            break;
        }
        lo = newLo;
        hi = newHi;
    }
    return result;
}

// Returns the sky levels of red, green and blue, then their sigmas, then the sigma of the
// brightest channel per pixel. All seven are 0 when no cell qualifies, which NeutralizeSkyPlanes
// takes as no sky found.
std::array<double, 7> EditPipeline::JointSky(std::span<const float> red, std::span<const float> green,
                                             std::span<const float> blue, int width, int height) {
    constexpr int Cells = 8;
    const int mx = std::max(2, width / 20);
    const int my = std::max(2, height / 20);
    const int iw = std::max(1, width - 2 * mx);
    const int ih = std::max(1, height - 2 * my);
    // Lists 0 to 2 hold the channels and list 3 the largest of the three. Equal indices belong to
    // the same pixel.
    struct Cell {
        float Level = 0;
        std::array<std::vector<float>, 4> Lists;
    };
    // The cells are sampled in parallel, each into its own slot, and kept in row-major order as a single pass
    // would keep them, so the result does not depend on how the work is spread.
    std::vector<std::optional<Cell>> slots(static_cast<std::size_t>(Cells) * Cells);
    tbb::parallel_for(0, Cells * Cells, [&](int index) {
        const auto [rowFirst, rowLast] = CellRange(my, ih, index / Cells, Cells, height);
        const auto [columnFirst, columnLast] = CellRange(mx, iw, index % Cells, Cells, width);
        const double area = static_cast<double>(rowLast - rowFirst) * (columnLast - columnFirst);
        const int step = std::max(1, static_cast<int>(std::sqrt(area / 2500)));
        Cell cell;
        for (int row = rowFirst; row < rowLast; row += step) {
            for (int column = columnFirst; column < columnLast; column += step) {
                const std::size_t k = static_cast<std::size_t>(row) * width + column;
                const float r = red[k];
                const float g = green[k];
                const float b = blue[k];
                // Only an exact 0 means no data here. Negative values take part, unlike in the
                // luminance statistics, which want values above 0.
                if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b) || r == 0 || g == 0 || b == 0) {
                    continue;
                }
                cell.Lists[0].push_back(r);
                cell.Lists[1].push_back(g);
                cell.Lists[2].push_back(b);
                cell.Lists[3].push_back(std::max({r, g, b}));
            }
        }
        if (cell.Lists[3].size() <= 31) {
            return;
        }
        std::vector<float> maxima = cell.Lists[3];
        std::sort(maxima.begin(), maxima.end());
        // Ranking by the brightest channel means that a cell counts as dark only when all three
        // channels are low, so a strongly coloured area is not mistaken for sky.
        cell.Level = static_cast<float>(Percentile(maxima, 0.25));
        slots[static_cast<std::size_t>(index)] = std::move(cell);
    });
    std::vector<Cell> cells;
    for (std::optional<Cell>& slot : slots) {
        if (slot) {
            cells.push_back(std::move(*slot));
        }
    }
    if (cells.empty()) {
        return {};
    }
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.Level < b.Level; });
    // With all 64 cells the darkest is skipped and the next 6 are pooled. Below 16 cells none is
    // skipped, and a single cell is enough.
    const std::size_t first = cells.size() >= 16 ? 1 : 0;
    const std::size_t take = std::max<std::size_t>(2, cells.size() / 10);
    std::array<std::vector<float>, 4> pools;
    for (std::size_t c = first; c < std::min(cells.size(), first + take); ++c) {
        for (int list = 0; list < 4; ++list) {
            pools[list].insert(pools[list].end(), cells[c].Lists[list].begin(), cells[c].Lists[list].end());
        }
    }
    std::array<std::pair<double, double>, 4> clipped;
    // Each channel is clipped by its own limits, so the pixels left may differ between channels.
    tbb::parallel_for(0, 4, [&](int list) { clipped[list] = ClippedSky(std::move(pools[list])); });
    return {clipped[0].first,  clipped[1].first,  clipped[2].first, clipped[0].second,
            clipped[1].second, clipped[2].second, clipped[3].second};
}

} // namespace halvorn
