/*
 * Measures how much light surrounds the brightest stars of an image and how far it reaches.
 * Measure gets star positions from BrightestStars, which ranks block means and refines each
 * candidate with Centroid, then takes RingLevel at an inner, an outer and a sky distance.
 * RingLevel fits the medians of the ring's sectors through Solve3, so gaps at the picture's edge
 * or a tilted background disturb it less. A ring that cannot be measured is passed on as NaN, and
 * Measure then substitutes the sky level or skips the star.
 */
#include "measure/Halo.h"

#include "common/NanOrder.h"
#include "measure/DataPlane.h"
#include "measure/Rounding.h"
#include "measure/Stats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fmt/format.h>
#include <limits>
#include <numbers>
#include <numeric>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <utility>

namespace halvorn {

namespace {

constexpr double AssumedScaleArcsec = 0.91; // arcseconds per pixel when the frame does not say
// Ring radii on the sky, turned into pixels by the frame's scale. At 0.91 arcseconds per pixel the
// inner ring runs from about 60 to 100 pixels, the outer from 151 to 301 and the sky ring from 452
// to 602.
constexpr double InnerFromArcsec = 55;
constexpr double InnerToArcsec = 91;
constexpr double OuterFromArcsec = 137;
constexpr double OuterToArcsec = 274; // also the unit of the sky ring: 1.5 ... 2 times it
constexpr double SkyFrom = 1.5;
constexpr double SkyTo = 2;
constexpr double MinOuterRadiusPx = 12;
constexpr int MaxStars = 3;
constexpr double MinSpreadNoise = 5; // the inner excesses must add up to this many noise units for a spread
constexpr int SpreadDecimals = 3;
constexpr int GlowDecimals = 1;

constexpr int BlockSize = 16;
constexpr double BrightBlockNoise = 200; // a block this many noise units above the sky holds a bright star

// Reach to each side of the start, so a window is at most 97 x 97 pixels.
constexpr int CoreWindow = 48;
constexpr double CoreShare = 0.9;
constexpr int MaxCorePixels = 4000;

// Samples every second row and column, a quarter of the ring's pixels.
constexpr int RingStep = 2;
constexpr int Sectors = 8;
// The fit has three unknowns, so five sectors leave some redundancy.
constexpr int MinUsableSectors = 5;
constexpr double SmallestDeterminant = 1e-9;

// Determinant of a row-major 3 x 3 matrix, expanded along its first row.
double Det(const std::array<double, 9>& m) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

} // namespace

std::string PixelPosition::ToString() const {
    return fmt::format("PixelPosition(Row={} Column={})", Row, Column);
}

std::string HaloMeasure::ToString() const {
    const auto text = [](const std::optional<double>& value) {
        return value ? fmt::format("{}", *value) : std::string("none");
    };
    return fmt::format("HaloMeasure(Spread={} Glow={})", text(Spread), text(Glow));
}

HaloMeasure Halo::Measure(const FitsImage& image, double skyLevel, double noise,
                          std::optional<double> pixelScaleArcsec) {
    const DataPlane plane = DataPlane::Of(image);
    // The negated test also turns away a NaN noise.
    if (!(noise > 0)) {
        return {};
    }
    // A zero, negative or NaN scale is treated like a missing one, which also avoids dividing by
    // zero below.
    const double scale = pixelScaleArcsec && *pixelScaleArcsec > 0 ? *pixelScaleArcsec : AssumedScaleArcsec;
    const double perArcsec = 1 / scale;
    const double outer = OuterToArcsec * perArcsec;
    // The outer ring must be wide enough in pixels and its diameter must fit the shorter side: at
    // 0.91 arcseconds per pixel that is about 602 pixels, so a picture 600 pixels high gives an
    // empty result.
    if (!(outer >= MinOuterRadiusPx) || 2 * outer > std::min(plane.Width, plane.Height)) {
        return {};
    }
    std::vector<double> kept;
    double innerSum = 0;
    double outerSum = 0;
    for (const PixelPosition& star : BrightestStars(image, skyLevel, noise, 2 * outer)) {
        // The sky ring reaches twice as far as the outer one and may lie mostly outside the
        // picture; the frame's overall sky level then stands in.
        double sky = RingLevel(image, star.Row, star.Column, SkyFrom * outer, SkyTo * outer);
        if (std::isnan(sky)) {
            sky = skyLevel;
        }
        const double inner =
            RingLevel(image, star.Row, star.Column, InnerFromArcsec * perArcsec, InnerToArcsec * perArcsec) - sky;
        const double wide =
            RingLevel(image, star.Row, star.Column, OuterFromArcsec * perArcsec, OuterToArcsec * perArcsec) - sky;
        // A star lacking either ring is dropped whole, so both sums run over the same stars.
        if (std::isnan(inner) || std::isnan(wide)) {
            continue;
        }
        // Every measured star counts for Glow, but only those with a positive inner excess for
        // Spread. With inner excesses 40 and -2 and outer ones 10 and 3, Spread is 10 / 40 = 0.25
        // and Glow is 40.
        kept.push_back(inner);
        if (inner > 0) {
            innerSum += inner;
            outerSum += wide;
        }
    }
    HaloMeasure result;
    // As noise is above 0 here, passing this test also means the divisor is above 0.
    if (innerSum >= MinSpreadNoise * noise) {
        result.Spread = RoundDecimals(outerSum / innerSum, SpreadDecimals);
    }
    if (!kept.empty()) {
        // No minimum applies, so Glow can be negative when every star's inner ring lies below its
        // sky.
        result.Glow = RoundDecimals(*std::max_element(kept.begin(), kept.end()), GlowDecimals);
    }
    return result;
}

std::vector<PixelPosition> Halo::BrightestStars(const FitsImage& image, double skyLevel, double noise,
                                                double minSeparationPx) {
    const DataPlane plane = DataPlane::Of(image);
    // Integer division leaves out a strip at the right and bottom: 1000 pixels make 62 blocks and
    // the last 8 pixels belong to none, though a centroid window can still reach them.
    const int blockRows = plane.Height / BlockSize;
    const int blockCols = plane.Width / BlockSize;
    const auto blockCount = static_cast<std::size_t>(blockRows) * static_cast<std::size_t>(blockCols);
    // Sized before the parallel loop; each worker writes only the slots of its own block rows, so
    // no lock is needed.
    std::vector<double> means(blockCount);
    // Each block's sum is taken in one fixed order by one worker, so the means do not depend on the threads.
    tbb::parallel_for(tbb::blocked_range<int>(0, blockRows), [&](const tbb::blocked_range<int>& range) {
        for (int by = range.begin(); by != range.end(); ++by) {
            for (int bx = 0; bx < blockCols; ++bx) {
                double sum = 0;
                for (int y = by * BlockSize; y < (by + 1) * BlockSize; ++y) {
                    for (int x = bx * BlockSize; x < (bx + 1) * BlockSize; ++x) {
                        sum += plane.At(x, y);
                    }
                }
                means[static_cast<std::size_t>(by) * static_cast<std::size_t>(blockCols) +
                      static_cast<std::size_t>(bx)] = sum / (BlockSize * BlockSize);
            }
        }
    });
    std::vector<std::size_t> order(blockCount);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The swapped arguments sort brightest first and put NaN means last; equal means stay in
    // row-major order, which keeps the choice repeatable.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return NanOrder::Less(means[b], means[a]); });

    const double threshold = skyLevel + BrightBlockNoise * noise;
    std::vector<PixelPosition> chosen;
    for (const std::size_t block : order) {
        // Means descend, so the first block under the threshold ends the search, as does a NaN
        // mean. With sky 100 and noise 5 a block needs a mean of 1100.
        if (chosen.size() == MaxStars || !(means[block] >= threshold)) {
            break;
        }
        const int by = static_cast<int>(block / static_cast<std::size_t>(blockCols));
        const int bx = static_cast<int>(block % static_cast<std::size_t>(blockCols));
        // Starts from the middle of the block. Several blocks covered by one star tend to lead to
        // the same core, and the distance test below then drops the repeats.
        const PixelPosition core = Centroid(image, by * BlockSize + BlockSize / 2, bx * BlockSize + BlockSize / 2);
        // Near means close in both row and column, a square rather than a circle: with a
        // separation of 602, a star 700 rows away in the same column is kept.
        const bool near = std::any_of(chosen.begin(), chosen.end(), [&](const PixelPosition& other) {
            return std::abs(other.Row - core.Row) < minSeparationPx &&
                   std::abs(other.Column - core.Column) < minSeparationPx;
        });
        if (!near) {
            chosen.push_back(core);
        }
    }
    return chosen;
}

// Finds the brightest pixel in the window and returns the unweighted mean position of the pixels
// connected to it, diagonals included, that reach 90 percent of its value. A flat-topped star thus
// yields the middle of its plateau, not the plateau's first pixel.
PixelPosition Halo::Centroid(const FitsImage& image, int row, int column) {
    const DataPlane plane = DataPlane::Of(image);
    // In 64 bits, so that a point near the ends of the int range cannot overflow the window.
    const auto window = [](int centre, int size) {
        // The limits 0 ... size and -1 ... size - 1 make a window wholly outside the picture come
        // out reversed: centre 2000 in size 1000 gives 1000 and 999. The check below then returns
        // the starting point unchanged.
        const long long low = std::max(0LL, static_cast<long long>(centre) - CoreWindow);
        const long long high = std::min(static_cast<long long>(size) - 1, static_cast<long long>(centre) + CoreWindow);
        return std::pair{static_cast<int>(std::min(low, static_cast<long long>(size))),
                         static_cast<int>(std::max(high, -1LL))};
    };
    const auto [row0, row1] = window(row, plane.Height);
    const auto [col0, col1] = window(column, plane.Width);
    if (row0 > row1 || col0 > col1) {
        return {.Row = static_cast<double>(row), .Column = static_cast<double>(column)};
    }
    int peakRow = row0;
    int peakCol = col0;
    for (int y = row0; y <= row1; ++y) {
        for (int x = col0; x <= col1; ++x) {
            // A strict comparison keeps the first of equal peaks, and a NaN start gives way to any
            // number.
            if (NanOrder::Less(plane.At(peakCol, peakRow), plane.At(x, y))) {
                peakRow = y;
                peakCol = x;
            }
        }
    }
    // Narrowed to float to match the pixels it is compared with. For a negative peak the floor
    // lies above the peak, and for a NaN peak no comparison holds; in both cases the peak pixel
    // alone forms the core.
    const float floor = static_cast<float>(CoreShare * plane.At(peakCol, peakRow));
    const int windowWidth = col1 - col0 + 1;
    const int windowHeight = row1 - row0 + 1;
    std::vector<bool> seen(static_cast<std::size_t>(windowWidth) * static_cast<std::size_t>(windowHeight), false);
    const auto local = [&](int y, int x) {
        return static_cast<std::size_t>(y - row0) * static_cast<std::size_t>(windowWidth) +
               static_cast<std::size_t>(x - col0);
    };
    std::vector<std::pair<int, int>> queue{{peakRow, peakCol}};
    // Pixels are marked when queued, not when taken, so none can enter the queue twice and be
    // counted twice.
    seen[local(peakRow, peakCol)] = true;
    std::size_t head = 0;
    double rowSum = 0;
    double colSum = 0;
    int taken = 0;
    // The queue grows outward from the peak, so the cap keeps the pixels fewest steps away. At
    // least the peak is taken, hence the division at the end is never by zero.
    while (head < queue.size() && taken < MaxCorePixels) {
        // Copies the pair instead of referring to it, because emplace_back below may move the
        // queue's storage.
        const auto [y, x] = queue[head++];
        ++taken;
        rowSum += y;
        colSum += x;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int ny = y + dy;
                const int nx = x + dx;
                if (ny < row0 || ny > row1 || nx < col0 || nx > col1 || seen[local(ny, nx)]) {
                    continue;
                }
                if (plane.At(nx, ny) >= floor) {
                    seen[local(ny, nx)] = true;
                    queue.emplace_back(ny, nx);
                }
            }
        }
    }
    return {.Row = rowSum / taken, .Column = colSum / taken};
}

// Takes the median of each of eight sectors and fits level + a cos + b sin to them, returning the
// level. Medians resist stars lying in the ring, and the two wave terms absorb a background slope
// that would otherwise bias the result when sectors are missing.
double Halo::RingLevel(const FitsImage& image, double row, double column, double innerRadiusPx, double outerRadiusPx) {
    constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();
    const DataPlane plane = DataPlane::Of(image);
    // Beyond this no ring can lie mostly inside a picture, and the walk's coordinates stay far inside 64 bits.
    constexpr double FarOut = 1e9;
    // The negated form also rejects NaN and infinite arguments, which could not be converted to
    // integers below.
    if (!(std::abs(row) < FarOut) || !(std::abs(column) < FarOut) || !(std::abs(innerRadiusPx) < FarOut) ||
        !(std::abs(outerRadiusPx) < FarOut)) {
        return NotANumber;
    }
    const double inner2 = innerRadiusPx * innerRadiusPx;
    const double outer2 = outerRadiusPx * outerRadiusPx;
    std::array<std::vector<double>, Sectors> values;
    // Counts every sample point of the ring, inside the picture or not; set against
    // insidePositions it tells how much of a sector is covered.
    std::array<int, Sectors> positions{};
    std::array<int, Sectors> insidePositions{};
    long long total = 0;
    long long inside = 0;
    const auto rowStart = static_cast<long long>(std::floor(row - outerRadiusPx));
    const auto rowEnd = static_cast<long long>(std::ceil(row + outerRadiusPx));
    const auto colStart = static_cast<long long>(std::floor(column - outerRadiusPx));
    const auto colEnd = static_cast<long long>(std::ceil(column + outerRadiusPx));
    for (long long y = rowStart; y <= rowEnd; y += RingStep) {
        const double dy = static_cast<double>(y) - row;
        for (long long x = colStart; x <= colEnd; x += RingStep) {
            const double dx = static_cast<double>(x) - column;
            const double d2 = dy * dy + dx * dx;
            if (d2 < inner2 || d2 > outer2) {
                continue;
            }
            // atan2 gives -pi ... pi, so sector 0 starts at the direction of falling columns. An
            // angle of exactly pi gives 8, which the remainder wraps to sector 0 instead of
            // running past the arrays.
            const auto sector =
                static_cast<std::size_t>(static_cast<int>(std::floor((std::atan2(dy, dx) + std::numbers::pi) /
                                                                     (2 * std::numbers::pi) * Sectors)) %
                                         Sectors);
            ++positions[sector];
            ++total;
            if (y >= 0 && y < plane.Height && x >= 0 && x < plane.Width) {
                values[sector].push_back(plane.At(static_cast<int>(x), static_cast<int>(y)));
                ++insidePositions[sector];
                ++inside;
            }
        }
    }
    // At least half of the ring's sample points must lie inside the picture.
    if (inside == 0 || 2 * inside < total) {
        return NotANumber;
    }
    std::array<double, 9> normal{};
    std::array<double, 3> rhs{};
    int usable = 0;
    for (std::size_t s = 0; s < Sectors; ++s) {
        // The same half rule per sector; the zero test also skips a sector without any sample
        // points, whose median would have no values.
        if (insidePositions[s] == 0 || 2 * insidePositions[s] < positions[s]) {
            continue;
        }
        ++usable;
        const double level = Stats::Median(std::span<double>(values[s]));
        // The sector's middle angle, -7 pi / 8 for sector 0. The divisor 4 is half of Sectors and
        // has to change with it.
        const double phi = (static_cast<double>(s) + 0.5) * std::numbers::pi / 4 - std::numbers::pi;
        const std::array<double, 3> basis{1, std::cos(phi), std::sin(phi)};
        for (std::size_t i = 0; i < 3; ++i) {
            for (std::size_t j = 0; j < 3; ++j) {
                normal[i * 3 + j] += basis[i] * basis[j];
            }
            rhs[i] += basis[i] * level;
        }
    }
    if (usable < MinUsableSectors) {
        return NotANumber;
    }
    const auto solution = Solve3(normal, rhs);
    // The constant term is the ring's level. With all eight sectors usable the waves cancel out
    // and it equals the mean of the eight medians.
    return solution ? (*solution)[0] : NotANumber;
}

std::optional<std::array<double, 3>> Halo::Solve3(const std::array<double, 9>& matrix,
                                                  const std::array<double, 3>& rhs) {
    // Cramer's rule: each unknown is the determinant with its column replaced by the right-hand
    // side, over the determinant of the matrix. The negated test rejects a NaN determinant as well
    // as a tiny one.
    const double det = Det(matrix);
    if (!(std::abs(det) >= SmallestDeterminant)) {
        return std::nullopt;
    }
    std::array<double, 3> solution{};
    for (std::size_t col = 0; col < 3; ++col) {
        std::array<double, 9> replaced = matrix;
        for (std::size_t r = 0; r < 3; ++r) {
            replaced[r * 3 + col] = rhs[r];
        }
        solution[col] = Det(replaced) / det;
    }
    return solution;
}

} // namespace halvorn
