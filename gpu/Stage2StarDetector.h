#pragma once

#include "Accelerator.h"
#include "DeviceTypes.h"
#include "GpuTileBackground.h"
#include "LaunchExtent.h"

#include <array>
#include <vector>

namespace tarnwick {

// What stage 2 takes for a star: a peak so many noise units over the local sky, the level at which a sample counts as
// saturated, the radius of the flux measure and the fewest pixels above the threshold.
struct StarSearch {
    float ThresholdSigma;
    float Saturation;
    float ApertureRadius;
    int MinPixels;
};

// Stage 2: the stars of one calibrated plane. The plane is smoothed by a separable 7-tap Gaussian matched to the
// expected star size; every pixel above the local sky by ThresholdSigma noise units that is the maximum of its 5 x 5
// neighbourhood is measured on the unsmoothed plane and appended to a device list of at most 8,192 stars. One
// detector serves one stream at a time: its counter and list are shared by all calls.
class Stage2StarDetector {
public:
    static constexpr std::uint32_t Capacity = 8192;

    Stage2StarDetector(Accelerator& accelerator, double fwhm);

    // The seven normalised weights for stars of the given FWHM (sigma at least 0.8 px).
    static std::array<float, 7> BuildGaussianKernel7(double fwhm);

    // The plane's stars, brightest first (flux above 0, ellipticity at most 0.65, none closer to another than the
    // radius of the disc it is measured on); scratch1 and scratch2 are overwritten. Waits for the stream.
    std::vector<kernels::GpuStar> DetectStars(Stream& stream, BufferView plane, int width, int height,
                                              const GpuTileBackground& background, BufferView scratch1,
                                              BufferView scratch2, const StarSearch& search) const;

    // The detection kernel's launch over a width x height plane: one item per DetectLanes pixels of a row.
    static LaunchExtent DetectionLaunch(int width, int height);

private:
    DeviceBuffer m_weights;
    DeviceBuffer m_counter;
    DeviceBuffer m_stars;
};

} // namespace tarnwick
