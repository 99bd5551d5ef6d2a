#include "measure/StarDetector.h"

#include "common/GaussianSigmaPerMad.h"
#include "common/NanOrder.h"
#include "measure/ConnectedComponents.h"
#include "measure/Moments.h"
#include "measure/Morphology.h"
#include "measure/SampledMedian.h"
#include "measure/Stats.h"
#include "pictures/FitsImage.h"
#include "pictures/FloatBuffer.h"
#include "pictures/SampleWhiteLevel.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <utility>
#include <vector>

namespace halvorn {

namespace {

constexpr double LeastNoise = 1e-6;
constexpr double NoiseFloorShare = 0.5; // of the median positive tile noise
constexpr double HeaderSaturationShare = 0.95;
constexpr double PeakSaturationShare = 0.9;
constexpr double UnitScaledPeak = 1.5; // a plane whose largest value is at most this is scaled to 0 ... 1
constexpr double SensorRanges[] = {255, 4095, 16383, 65535};

// Checks that a plane holds width x height samples; false for a plane without samples.
bool HasSamples(std::span<const float> plane, int width, int height) {
    if (plane.empty()) {
        return false;
    }
    if (width <= 0 || height <= 0 ||
        plane.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw std::invalid_argument("The picture's data plane does not hold width x height samples");
    }
    return true;
}

int TileCount(int extent, int tileSize) {
    return static_cast<int>((static_cast<std::int64_t>(extent) + tileSize - 1) / tileSize);
}

// A tile statistic as float; beyond the float range it becomes an infinity rather than an undefined conversion.
float ToFloat(double value) {
    constexpr double Largest = std::numeric_limits<float>::max();
    if (value > Largest) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -Largest) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

// Stats::Median of transform(sample) over the samples, without storing the transformed values when the sampled
// bracket finds the median (nearly always).
template <typename Transform> double MedianOf(std::span<const float> samples, const Transform& transform) {
    if (const auto median = SampledMedian(samples.size(), [&](std::size_t i) { return transform(samples[i]); })) {
        return *median;
    }
    std::vector<double> values(samples.size());
    std::transform(samples.begin(), samples.end(), values.begin(), transform);
    return Stats::Median(std::span<double>(values));
}

// The largest sample a camera writes; tiles of whole numbers from 0 to this are counted rather than selected among.
constexpr float LargestCameraSample = 65535;

// The median and the median absolute deviation of a tile (columns x0 to x1, rows y0 to y1, ends excluded) from a
// count of each value, when every sample is a whole number from 0 to 65535 (as a camera writes them); none
// otherwise. Counting reads the tile once where selecting copies it and passes over it several times, and both
// give the same numbers: the median of whole numbers is a whole or half number, so every deviation is exact in
// double arithmetic. `counts` holds 65536 zeros and is left so.
std::optional<std::pair<double, double>> WholeNumberStats(std::span<const float> plane, std::size_t width, int x0,
                                                          int x1, int y0, int y1, std::vector<std::uint32_t>& counts) {
    if (x1 <= x0 || y1 <= y0) {
        return std::nullopt;
    }
    std::uint32_t* const table = counts.data();
    std::int32_t low = static_cast<std::int32_t>(LargestCameraSample);
    std::int32_t high = 0;
    for (int y = y0; y < y1; ++y) {
        const float* row = plane.data() + static_cast<std::size_t>(y) * width;
        for (int x = x0; x < x1; ++x) {
            const float sample = row[x];
            // NaN fails the range test; the conversion is defined once the sample is in range.
            const bool inRange = sample >= 0 && sample <= LargestCameraSample;
            const std::int32_t value = inRange ? static_cast<std::int32_t>(sample) : 0;
            if (!inRange || static_cast<float>(value) != sample) {
                // Not a camera's tile: take back the counts made so far, all between low and high.
                if (low <= high) {
                    std::fill(table + low, table + high + 1, 0u);
                }
                return std::nullopt;
            }
            ++table[static_cast<std::uint32_t>(value)];
            low = std::min(low, value);
            high = std::max(high, value);
        }
    }
    const auto n = static_cast<std::size_t>(x1 - x0) * static_cast<std::size_t>(y1 - y0);
    const std::size_t k = n / 2;
    const bool even = n % 2 == 0;

    // The values at the ranks the median needs: k - 1 and k for an even count, k for an odd one.
    const std::size_t firstRank = even ? k - 1 : k;
    std::int64_t atFirst = low;
    std::int64_t atK = low;
    std::size_t seen = 0;
    for (std::int64_t value = low; value <= high; ++value) {
        const std::size_t next = seen + counts[static_cast<std::size_t>(value)];
        if (seen <= firstRank && firstRank < next) {
            atFirst = value;
        }
        if (seen <= k && k < next) {
            atK = value;
            break;
        }
        seen = next;
    }
    const double median =
        even ? (static_cast<double>(atFirst) + static_cast<double>(atK)) / 2 : static_cast<double>(atK);

    // Deviations in half units: t = |2 v - 2 m| takes only values of the parity of 2 m; walk them upwards.
    const auto twiceMedian = static_cast<std::int64_t>(2 * median);
    const auto countAt = [&](std::int64_t value) -> std::size_t {
        return value < low || value > high ? 0 : counts[static_cast<std::size_t>(value)];
    };
    std::int64_t deviationFirst = 0;
    std::int64_t deviationK = 0;
    seen = 0;
    for (std::int64_t t = twiceMedian % 2;; t += 2) {
        std::size_t here = countAt((twiceMedian - t) / 2);
        if (t > 0) {
            here += countAt((twiceMedian + t) / 2);
        }
        const std::size_t next = seen + here;
        if (seen <= firstRank && firstRank < next) {
            deviationFirst = t;
        }
        if (seen <= k && k < next) {
            deviationK = t;
            break;
        }
        seen = next;
    }
    const double deviation = even ? (static_cast<double>(deviationFirst) + static_cast<double>(deviationK)) / 4
                                  : static_cast<double>(deviationK) / 2;

    for (std::int64_t value = low; value <= high; ++value) {
        counts[static_cast<std::size_t>(value)] = 0;
    }
    return std::pair{median, deviation};
}

// Raises every tile noise to the grid's floor: half the median positive noise, and never below LeastNoise, so a
// flat tile cannot make every pixel a detection.
void ApplyNoiseFloor(std::vector<float>& noise) {
    std::vector<double> positive;
    for (const float value : noise) {
        if (value > 0) {
            positive.push_back(value);
        }
    }
    const double floor = positive.empty() ? LeastNoise : NoiseFloorShare * Stats::Median(std::span<double>(positive));
    const auto least = static_cast<float>(std::max(floor, LeastNoise));
    for (float& value : noise) {
        value = NanOrder::Max(value, least); // a NaN noise (a tile of NaN) takes the floor too
    }
}

void CheckGrid(const TileBackground& background, int width, int height) {
    const auto cells = static_cast<std::size_t>(background.Rows) * static_cast<std::size_t>(background.Cols);
    if (background.TileSize <= 0 || background.Rows != TileCount(height, background.TileSize) ||
        background.Cols != TileCount(width, background.TileSize) || background.Medians.size() != cells ||
        background.Noise.size() != cells) {
        throw std::invalid_argument("The tile background does not belong to this picture");
    }
}

// The largest float not above a double level (NaN stays NaN). For a float sample v, v > level exactly when
// v > FloatBelow(level), so the threshold compares floats, several at a time, with the same outcome.
float FloatBelow(double level) {
    constexpr double Largest = std::numeric_limits<float>::max();
    if (std::isnan(level) || std::isinf(level)) {
        return static_cast<float>(level);
    }
    if (level >= Largest) {
        return std::numeric_limits<float>::max();
    }
    if (level < -Largest) {
        return -std::numeric_limits<float>::infinity();
    }
    auto rounded = static_cast<float>(level);
    if (static_cast<double>(rounded) > level) {
        rounded = std::nextafter(rounded, -std::numeric_limits<float>::infinity());
    }
    return rounded;
}

// Sets each mark to whether its sample is above the level. Written as fixed blocks of 16 so the compiler turns
// each block into a few vector compares at any optimisation level (a frame has tens of millions of samples).
void MarkAbove(const float* samples, std::uint8_t* marks, int count, float level) {
    constexpr int Block = 16;
    int x = 0;
    for (; x + Block <= count; x += Block) {
        std::array<std::uint8_t, Block> block;
        for (int j = 0; j < Block; ++j) {
            block[static_cast<std::size_t>(j)] = samples[x + j] > level;
        }
        std::memcpy(marks + x, block.data(), Block);
    }
    for (; x < count; ++x) {
        marks[x] = samples[x] > level;
    }
}

// Marks every pixel above its tile's median + k x noise. NaN fails the comparison and is never marked.
std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>> ThresholdMask(std::span<const float> plane, int width,
                                                                            int height,
                                                                            const TileBackground& background,
                                                                            double thresholdSigma) {
    std::vector<float> levels(background.Medians.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        levels[i] = FloatBelow(static_cast<double>(background.Medians[i]) + thresholdSigma * background.Noise[i]);
    }
    const auto w = static_cast<std::size_t>(width);
    std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>> mask(plane.size()); // every cell is written below
    const int tileSize = background.TileSize;
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y != rows.end(); ++y) {
            const int tileRow = std::min(background.Rows - 1, y / tileSize);
            const float* in = plane.data() + static_cast<std::size_t>(y) * w;
            std::uint8_t* out = mask.data() + static_cast<std::size_t>(y) * w;
            for (int c = 0; c < background.Cols; ++c) {
                const float level = levels[static_cast<std::size_t>(tileRow) * background.Cols + c];
                const int x0 = c * tileSize;
                const int x1 = c + 1 == background.Cols ? width : x0 + tileSize;
                MarkAbove(in + x0, out + x0, x1 - x0, level);
            }
        }
    });
    return mask;
}

// Measures one region; none when it has no positive (or no finite) flux.
std::optional<Star> MeasureRegion(std::span<const float> plane, int width, const TileBackground& background,
                                  const Region& region, double saturationLevel,
                                  std::vector<Moments::BoxValue>& scratch) {
    const int tileSize = background.TileSize;
    const int tileRow = std::min(background.Rows - 1, (region.MinY + (region.MaxY - region.MinY) / 2) / tileSize);
    const int tileCol = std::min(background.Cols - 1, (region.MinX + (region.MaxX - region.MinX) / 2) / tileSize);
    const double sky = background.Medians[static_cast<std::size_t>(tileRow) * background.Cols + tileCol];
    const auto w = static_cast<std::size_t>(width);

    assert(region.Pixels); // kept regions are within the listing limit
    // The region's values above the sky, in raster order so the sums run as over the whole box, whose other pixels
    // count as zero.
    std::vector<int> pixels = *region.Pixels;
    std::sort(pixels.begin(), pixels.end());
    scratch.clear();
    double flux = 0;
    for (const int index : pixels) {
        const double v = plane[static_cast<std::size_t>(index)] - sky;
        scratch.push_back({.X = index % width - region.MinX, .Y = index / width - region.MinY, .Value = v});
        flux += v;
    }
    // An infinite sample would give an infinite flux and a NaN centroid: such a region is no measurable star.
    if (!(flux > 0) || !std::isfinite(flux)) {
        return std::nullopt;
    }
    float peak = -std::numeric_limits<float>::infinity();
    for (int y = region.MinY; y < region.MaxY; ++y) {
        const float* row = plane.data() + static_cast<std::size_t>(y) * w;
        for (int x = region.MinX; x < region.MaxX; ++x) {
            peak = NanOrder::Max(peak, row[x]);
        }
    }
    const int boxWidth = region.MaxX - region.MinX;
    const int boxHeight = region.MaxY - region.MinY;
    const Moments::Result moments = Moments::Measure(scratch, boxWidth, boxHeight);
    return Star{.X = region.MinX + moments.CentroidX,
                .Y = region.MinY + moments.CentroidY,
                .Flux = flux,
                .SigmaMajor = moments.SigmaMajor,
                .SigmaMinor = moments.SigmaMinor,
                .Ellip = 1 - moments.SigmaMinor / moments.SigmaMajor,
                .Fwhm = 2 * std::sqrt(region.Count / std::numbers::pi),
                .Background = sky,
                .Saturated = peak > saturationLevel};
}

} // namespace

TileBackground StarDetector::ComputeTileBackground(const FitsImage& image, int tileSize) {
    return ComputeTileBackground(image.Data, image.Width, image.Height, tileSize);
}

TileBackground StarDetector::ComputeTileBackground(std::span<const float> plane, int width, int height, int tileSize) {
    if (tileSize <= 0) {
        throw std::invalid_argument("The tile size must be positive");
    }
    TileBackground grid;
    grid.TileSize = tileSize;
    if (!HasSamples(plane, width, height)) {
        return grid;
    }
    grid.Rows = TileCount(height, tileSize);
    grid.Cols = TileCount(width, tileSize);
    const auto tiles = static_cast<std::size_t>(grid.Rows) * static_cast<std::size_t>(grid.Cols);
    grid.Medians.resize(tiles);
    grid.Noise.resize(tiles);
    const int tileWidth = std::min(tileSize, width);
    const int tileHeight = std::min(tileSize, height);
    const auto w = static_cast<std::size_t>(width);

    // Each worker counts the values of camera tiles in its own table; other tiles (scaled, NaN or negative
    // samples) are copied into its own buffer, kept as floats: half the memory of doubles, and the statistics read
    // each sample as a double anyway.
    tbb::enumerable_thread_specific<std::vector<float>> buffers(
        [&] { return std::vector<float>(static_cast<std::size_t>(tileWidth) * static_cast<std::size_t>(tileHeight)); });
    tbb::enumerable_thread_specific<std::vector<std::uint32_t>> valueCounts(
        [] { return std::vector<std::uint32_t>(static_cast<std::size_t>(LargestCameraSample) + 1); });
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, tiles, 1), [&](const tbb::blocked_range<std::size_t>& range) {
        std::vector<float>& buffer = buffers.local();
        std::vector<std::uint32_t>& counts = valueCounts.local();
        for (std::size_t tile = range.begin(); tile != range.end(); ++tile) {
            const int r = static_cast<int>(tile / static_cast<std::size_t>(grid.Cols));
            const int c = static_cast<int>(tile % static_cast<std::size_t>(grid.Cols));
            const int x0 = c * tileSize;
            const int y0 = r * tileSize;
            const int x1 = static_cast<int>(std::min<std::int64_t>(width, std::int64_t{x0} + tileSize));
            const int y1 = static_cast<int>(std::min<std::int64_t>(height, std::int64_t{y0} + tileSize));
            if (const auto stats = WholeNumberStats(plane, w, x0, x1, y0, y1, counts)) {
                grid.Medians[tile] = ToFloat(stats->first);
                grid.Noise[tile] = ToFloat(GaussianSigmaPerMad * stats->second);
                continue;
            }
            float* next = buffer.data();
            for (int y = y0; y < y1; ++y) {
                const float* row = plane.data() + static_cast<std::size_t>(y) * w;
                next = std::copy(row + x0, row + x1, next);
            }
            const std::span<const float> samples(buffer.data(), next);
            const double median = MedianOf(samples, [](float sample) { return static_cast<double>(sample); });
            const double deviation =
                MedianOf(samples, [median](float sample) { return std::abs(static_cast<double>(sample) - median); });
            grid.Medians[tile] = ToFloat(median);
            grid.Noise[tile] = ToFloat(GaussianSigmaPerMad * deviation);
        }
    });
    ApplyNoiseFloor(grid.Noise);
    return grid;
}

double StarDetector::SaturationLevel(const FitsImage& image, double peak) {
    if (const auto saturate = image.GetDouble({"SATURATE"}); saturate && *saturate > 0) {
        return HeaderSaturationShare * *saturate;
    }
    // Integer samples saturate at their format's white level whatever the frame's peak: a frame of a 16-bit camera
    // whose brightest star stays below a quarter of the range is not a 14-bit frame.
    if (const auto white = SampleWhiteLevel::Of(image.Header)) {
        return PeakSaturationShare * *white;
    }
    if (std::isnan(peak) || peak <= UnitScaledPeak) {
        return std::numeric_limits<double>::infinity();
    }
    for (const double range : SensorRanges) {
        if (range >= peak) {
            return PeakSaturationShare * range;
        }
    }
    return PeakSaturationShare * peak;
}

std::vector<Star> StarDetector::Detect(const FitsImage& image, const TileBackground& background,
                                       const DetectionOptions& options) {
    return Detect(image.Data, image.Width, image.Height, background, options);
}

std::vector<Star> StarDetector::Detect(std::span<const float> plane, int width, int height,
                                       const TileBackground& background, const DetectionOptions& options) {
    if (!HasSamples(plane, width, height)) {
        return {};
    }
    CheckGrid(background, width, height);

    auto mask = ThresholdMask(plane, width, height, background, options.ThresholdSigma);
    Morphology::OpenInPlace(mask, width, height);
    const std::vector<Region> regions = ConnectedComponents::Regions(mask, width, height, options.MaxPixels);

    std::vector<const Region*> kept;
    for (const Region& region : regions) {
        if (region.Count >= options.MinPixels && region.Count <= options.MaxPixels) {
            kept.push_back(&region);
        }
    }
    // Each region is measured into its own slot, so the list keeps the regions' order whatever the threads do.
    std::vector<std::optional<Star>> measured(kept.size());
    tbb::enumerable_thread_specific<std::vector<Moments::BoxValue>> scratch;
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, kept.size()), [&](const tbb::blocked_range<std::size_t>& range) {
            std::vector<Moments::BoxValue>& values = scratch.local();
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                measured[i] = MeasureRegion(plane, width, background, *kept[i], options.SaturationLevel, values);
            }
        });
    std::vector<Star> stars;
    stars.reserve(measured.size());
    for (const auto& star : measured) {
        if (star) {
            stars.push_back(*star);
        }
    }
    return stars;
}

std::vector<Star> StarDetector::DetectWithDefaults(const FitsImage& image) {
    const TileBackground grid = ComputeTileBackground(image, DefaultTileSize);
    const double saturation = SaturationLevel(image, Stats::MaxOrZero(image.Data));
    return Detect(image, grid, {.SaturationLevel = saturation});
}

} // namespace halvorn
