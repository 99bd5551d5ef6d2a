#include "Stage2StarDetector.h"

#include "Stream.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tarnwick {
namespace {

constexpr double FwhmToSigma = 2.35482;
constexpr double SmallestSigma = 0.8;
constexpr double LargestEllipticity = 0.65;

// Stars closer together than the radius of the disc each is measured on: each disc holds the other's light.
constexpr double BlendDistance = kernels::DetectDisc;

// Leaves out both stars of every pair closer than BlendDistance. Their centres and sizes are those of the pair's
// shared light, which moves from frame to frame with the seeing: a galaxy's bright core found as two such stars
// was matched 0.4 to 1.3 px away from its place in the reference and tripled a frame's registration residual.
void DropBlends(std::vector<kernels::GpuStar>& stars) {
    std::vector<std::size_t> byRow(stars.size());
    std::iota(byRow.begin(), byRow.end(), std::size_t{0});
    std::sort(byRow.begin(), byRow.end(), [&](std::size_t a, std::size_t b) { return stars[a].Y < stars[b].Y; });
    std::vector<bool> blended(stars.size(), false);
    for (std::size_t i = 0; i < byRow.size(); ++i) {
        const kernels::GpuStar& star = stars[byRow[i]];
        for (std::size_t j = i + 1; j < byRow.size() && stars[byRow[j]].Y - star.Y < BlendDistance; ++j) {
            const kernels::GpuStar& other = stars[byRow[j]];
            if (std::hypot(other.X - star.X, other.Y - star.Y) < BlendDistance) {
                blended[byRow[i]] = true;
                blended[byRow[j]] = true;
            }
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < stars.size(); ++i) {
        if (!blended[i]) {
            stars[kept++] = stars[i];
        }
    }
    stars.resize(kept);
}

} // namespace

Stage2StarDetector::Stage2StarDetector(Accelerator& accelerator, double fwhm)
    : m_weights(accelerator.AllocateOf<float>(7)),
      m_counter(accelerator.AllocateOf<std::uint32_t>(1)),
      m_stars(accelerator.AllocateOf<kernels::GpuStar>(Capacity)) {
    const auto weights = BuildGaussianKernel7(fwhm);
    accelerator.DefaultStream().Upload(std::span<const float>(weights), m_weights.View());
    accelerator.DefaultStream().Synchronize();
}

std::array<float, 7> Stage2StarDetector::BuildGaussianKernel7(double fwhm) {
    const double sigma = std::max(SmallestSigma, fwhm / FwhmToSigma);
    std::array<float, 7> weights{};
    float sum = 0;
    for (int i = -3; i <= 3; ++i) {
        weights[static_cast<std::size_t>(i + 3)] = static_cast<float>(std::exp(-(i * i) / (2 * sigma * sigma)));
        sum += weights[static_cast<std::size_t>(i + 3)];
    }
    for (float& weight : weights) {
        weight /= sum;
    }
    return weights;
}

LaunchExtent Stage2StarDetector::DetectionLaunch(int width, int height) {
    return LaunchExtent::Plane((static_cast<std::size_t>(std::max(width, 0)) + kernels::DetectLanes - 1) /
                                   kernels::DetectLanes,
                               static_cast<std::size_t>(std::max(height, 0)));
}

std::vector<kernels::GpuStar> Stage2StarDetector::DetectStars(Stream& stream, BufferView plane, int width, int height,
                                                              const GpuTileBackground& background,
                                                              BufferView scratch1, BufferView scratch2,
                                                              const StarSearch& search) const {
    // One smoothing item per run of SmoothLanes pixels of a row.
    const auto runs = LaunchExtent::Plane(
        (static_cast<std::size_t>(width) + kernels::SmoothLanes - 1) / kernels::SmoothLanes, static_cast<std::size_t>(height));
    stream.Launch("GaussianHorizontalSharedKernel", runs, {plane, scratch1, m_weights.View(), width, height});
    stream.Launch("GaussianVerticalSharedKernel", runs, {scratch1, scratch2, m_weights.View(), width, height});
    stream.Fill(m_counter.View(), std::byte{0});
    stream.Launch("DetectAndExtractStarsKernel", DetectionLaunch(width, height),
                  {plane, scratch2, background.DeviceMedians.View(), background.DeviceNoise.View(), background.Cols,
                   background.Rows, background.TileSize, width, height, search.ThresholdSigma, search.Saturation,
                   search.ApertureRadius, search.MinPixels, m_counter.View(), m_stars.View(), Capacity});
    stream.Synchronize();
    const auto found = stream.Read<std::uint32_t>(m_counter.View())[0];
    if (found < 1) {
        return {};
    }
    const auto kept = std::min(found, Capacity);
    std::vector<kernels::GpuStar> stars(kept);
    stream.Download(m_stars.View(0, kept * sizeof(kernels::GpuStar)), std::span<kernels::GpuStar>(stars));
    std::erase_if(stars, [](const kernels::GpuStar& star) {
        return !(star.Flux > 0) || !(star.Ellipticity <= LargestEllipticity);
    });
    DropBlends(stars);
    // Brightest first; the append order of the device is free, so equal fluxes go by position.
    std::sort(stars.begin(), stars.end(), [](const kernels::GpuStar& a, const kernels::GpuStar& b) {
        if (a.Flux != b.Flux) {
            return a.Flux > b.Flux;
        }
        return a.Y != b.Y ? a.Y < b.Y : a.X < b.X;
    });
    return stars;
}

} // namespace tarnwick
