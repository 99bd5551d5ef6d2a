/*
 * Measures the sky and noise of a plane in tiles, queues the device passes that normalise it or
 * take out a fitted gradient, and condenses a star list into one figure of sharpness. The tile
 * measure launches a kernel, waits, then repairs implausibly low noise on the host and sends it
 * back, so that later kernels see the same values as the host. The normalising and gradient passes
 * change the plane in place and only queue their work, so their order on the stream is the order
 * in which they take effect. The star measure runs on the host alone.
 */
#include "Stage4BackgroundAndWeighting.h"

#include "Stream.h"

#include "measure/QualityWeightAndSkyFit.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tarnwick {
namespace {

using halvorn::QualityWeightAndSkyFit;

constexpr std::size_t MostPsfStars = 200;
constexpr std::size_t FewestPsfStars = 5;
constexpr double SmallestFwhm = 1;
constexpr double LargestFwhm = 25;
constexpr float LargestEllipticity = 0.9f;

// Compares the sizes only: a field added on one side stops the build, while a change of order has
// to be followed by hand in DeviceGradient.
static_assert(sizeof(halvorn::SkyPolynomial2D) == sizeof(kernels::SkyPolynomial2D));

// The kernels' record of a fitted gradient.
kernels::SkyPolynomial2D DeviceGradient(const halvorn::SkyPolynomial2D& polynomial) {
    // Filled by position, so the values must stand in the order in which the kernels' struct
    // declares its fields.
    return {polynomial.C0,  polynomial.Cx,  polynomial.Cy,    polynomial.Cxx,    polynomial.Cxy,
            polynomial.Cyy, polynomial.Width, polynomial.Height, polynomial.ScaleX, polynomial.ScaleY};
}

} // namespace

GpuTileBackground Stage4BackgroundAndWeighting::ComputeTileBackground(Stream& stream, BufferView plane, int width,
                                                                      int height, int tileSize) const {
    // Keeps the divisions below from a zero tile size and the buffers from a zero or negative
    // count.
    if (width <= 0 || height <= 0 || tileSize <= 0) {
        throw std::invalid_argument("A tile background needs a plane and a tile size.");
    }
    // Rounded up, so the right and bottom edges get partial tiles: 1,000 px in tiles of 64 make
    // 16, the last one 40 px wide.
    const int rows = (height + tileSize - 1) / tileSize;
    const int cols = (width + tileSize - 1) / tileSize;
    const auto tiles = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    GpuTileBackground background{.DeviceMedians = m_accelerator.AllocateOf<float>(tiles),
                                 .DeviceNoise = m_accelerator.AllocateOf<float>(tiles),
                                 .Rows = rows,
                                 .Cols = cols,
                                 .TileSize = tileSize};
    stream.Launch(
        "TileMedianAndMadBitonicKernel", TileLaunch(m_accelerator.Info().Kind, cols, rows),
        {plane, background.DeviceMedians.View(), background.DeviceNoise.View(), width, height, cols, tileSize});
    // The kernel has to finish before its medians and noise are read by the host.
    stream.Synchronize();
    background.HostMedians = stream.Read<float>(background.DeviceMedians.View());
    background.HostNoise = stream.Read<float>(background.DeviceNoise.View());

    // Collected in a separate list so that HostNoise keeps its tile order for the upload below.
    // Tiles with zero, negative or non-finite noise have no say in the median.
    std::vector<float> positive;
    for (const float noise : background.HostNoise) {
        if (noise > 0 && std::isfinite(noise)) {
            positive.push_back(noise);
        }
    }
    const float noiseMedian = QualityWeightAndSkyFit::MedianInPlace(positive, 1.0f);
    // Half the typical noise, and at least 1e-6. With a median of 0.02 the floor is 0.01: a tile
    // at 0.004 or 0 is raised to 0.01, one at 0.015 stays. A NaN compares false and is left as it
    // is.
    const float floor = std::max(1e-6f, 0.5f * noiseMedian);
    bool raised = false;
    for (float& noise : background.HostNoise) {
        if (noise < floor) {
            noise = floor;
            raised = true;
        }
    }
    // The device already holds these values unless a tile was raised.
    if (raised) {
        stream.Upload(std::span<const float>(background.HostNoise), background.DeviceNoise.View());
    }
    // Zero and negative medians count here, unlike in the noise list: only non-finite ones are
    // left out.
    std::vector<float> finite;
    for (const float median : background.HostMedians) {
        if (std::isfinite(median)) {
            finite.push_back(median);
        }
    }
    background.SkyLevel = QualityWeightAndSkyFit::MedianInPlace(finite, 0.0f);
    // The floor is at most the median unless the median is under 1e-6, so this is the median
    // itself or 1e-6.
    background.Noise = std::max(noiseMedian, floor);
    return background;
}

LaunchExtent Stage4BackgroundAndWeighting::TileLaunch(AcceleratorKind kind, int cols, int rows) {
    // One item per TileLanes tiles of a row of tiles. An OpenCL driver left to choose may put a plane's few dozen
    // to few hundred items in one group, on one thread: there each item is a group of its own. The processor back
    // end spreads plain launches itself, and its groups run on small stacks that cannot hold an item's samples.
    const std::size_t items =
        (static_cast<std::size_t>(std::max(cols, 0)) + kernels::TileLanes - 1) / kernels::TileLanes;
    // Clamped before the cast, since a negative count would wrap to a huge unsigned one.
    const auto tileRows = static_cast<std::size_t>(std::max(rows, 0));
    return kind == AcceleratorKind::Cpu ? LaunchExtent::Plane(items, tileRows)
                                        : LaunchExtent::PlaneGroups(items, tileRows, 1, 1);
}

// Runs the whole tile measure and keeps only the sky level, so it allocates tile buffers, waits
// for the stream and throws on the same bad sizes.
double Stage4BackgroundAndWeighting::MeasureSkyLevel(Stream& stream, BufferView plane, int width, int height,
                                                     int tileSize) const {
    return ComputeTileBackground(stream, plane, width, height, tileSize).SkyLevel;
}

// Rounded up so that the last, partly filled run gets an item too; the kernel is given the exact
// count besides.
LaunchExtent Stage4BackgroundAndWeighting::NormalizeLaunch(std::size_t count) {
    return LaunchExtent::Linear((count + kernels::NormalizeLanes - 1) / kernels::NormalizeLanes);
}

// The count goes to the kernel as 32 bits, so a plane must have fewer than 2^32 pixels.
void Stage4BackgroundAndWeighting::NormalizePlane(Stream& stream, BufferView plane, std::size_t count, float sky,
                                                  float scale) {
    stream.Launch("NormalizePlaneInPlaceKernel", NormalizeLaunch(count),
                  {plane, static_cast<std::uint32_t>(count), sky, scale});
}

void Stage4BackgroundAndWeighting::SubtractSkyPolynomialInPlace(Stream& stream, BufferView plane, int width, int height,
                                                                const halvorn::SkyPolynomial2D& polynomial) {
    // A zero polynomial would leave the plane as it is, so nothing is queued.
    if (!polynomial.IsNonZero()) {
        return;
    }
    stream.Launch("SubtractPolynomialGradientInPlaceKernel",
                  LaunchExtent::Plane(static_cast<std::size_t>(width), static_cast<std::size_t>(height)),
                  {plane, StructArgument::Of(DeviceGradient(polynomial))});
}

// Takes the first 200 usable stars in the order given, so a list sorted brightest first is judged
// by its brightest unsaturated stars.
Stage4BackgroundAndWeighting::PsfQuality
Stage4BackgroundAndWeighting::MeasureFramePsfQuality(std::span<const kernels::GpuStar> stars) {
    std::vector<float> sizes;
    std::vector<float> ellipticities;
    for (const auto& star : stars) {
        // A FWHM of exactly 1 is refused and one of exactly 25 accepted.
        if (star.Saturated != 0 || !std::isfinite(star.Fwhm) || !(star.Fwhm > SmallestFwhm) ||
            star.Fwhm > LargestFwhm) {
            continue;
        }
        sizes.push_back(static_cast<float>(star.Fwhm));
        // Pushed together with the size, so both lists have the same length and one check of the
        // count covers both.
        ellipticities.push_back(std::clamp(static_cast<float>(star.Ellipticity), 0.0f, LargestEllipticity));
        if (sizes.size() == MostPsfStars) {
            break;
        }
    }
    if (sizes.size() < FewestPsfStars) {
        return {};
    }
    const double fwhm = QualityWeightAndSkyFit::MedianInPlace(sizes, 3.5f);
    const double ellipticity = QualityWeightAndSkyFit::MedianInPlace(ellipticities, 0.0f);
    // Elongation makes the size count as larger: a FWHM of 3 with ellipticity 0.4 gives 3 / 0.8 =
    // 3.75. The two medians are taken separately and may come from different stars.
    return {fwhm, ellipticity, fwhm / std::max(0.5, 1 - 0.5 * ellipticity)};
}

} // namespace tarnwick
