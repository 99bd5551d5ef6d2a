#pragma once

#include "display/Stretch.h"
#include "stackrecords/StackResult.h"

#include <cstdint>
#include <span>
#include <vector>

namespace halvorn {

// The pieces of a live build-up step taken from the running stack: the binned preview, the detail window and its
// crop (both as half-precision quarters of the linear value, see BuildUpStep), the noise reached and the star count.
//
// weights and sums are the running weight sums and weighted sums of each channel, width x height floats stored
// bottom row first; a pixel's linear value is sum / weight + the channel's sky, or the sky alone where the weight
// is not above 0 (no frame covers it). skies and gains hold one value per channel.
class BuildUpSnapshots {
public:
    // A binned preview: Channels x Width x Height half samples.
    struct Picture {
        std::vector<std::uint16_t> Samples;
        int Width = 0;
        int Height = 0;
    };

    BuildUpSnapshots() = delete;

    // The preview's bin factor for a stack width and the options' preview side: max(1, ceil(width / side)).
    static int StepFor(int width, int side);

    // The crop curves of a stack, one per stretch level, fitted to every bin-th pixel of the reference frame's
    // calibrated planes.
    static std::vector<Stretch::Curve> ReferenceCurves(std::span<const std::span<const float>> planes, int width,
                                                       int height, int bin, std::span<const double> gains,
                                                       std::span<const double> skies);

    // The whole stack binned by bin x bin in display order; the rightmost width mod bin columns and the bottom
    // height mod bin rows are left out. Runs in parallel over preview rows.
    static Picture Preview(std::span<const std::span<const float>> weights,
                           std::span<const std::span<const float>> sums, int width, int height,
                           std::span<const double> skies, int bin);

    // The detail window: at most 360 x 240 pixels centred on the point (display coordinates; a negative centre
    // means the stack's centre), moved inside the stack.
    static StackResult::Region CropRect(int width, int height, int centreX, int centreY);

    // The window's pixels at full resolution. A window that leaves the stack is a caller error
    // (std::invalid_argument).
    static std::vector<std::uint16_t> Crop(std::span<const std::span<const float>> weights,
                                           std::span<const std::span<const float>> sums, int width, int height,
                                           std::span<const double> skies, const StackResult::Region& window);

    // The background noise of one channel: the upper median of the robust spreads (1.4826 x MAD) of up to nine
    // 64 x 64 patches on a 3 x 3 grid, leaving out the patches that reach past the edge; NaN when none fits.
    static double Noise(std::span<const float> weightSum, std::span<const float> sum, int width, int height,
                        double sky);

    // The stars the detector finds on the preview's luminance (128-pixel tiles, 5 sigma, 3 to 5000 pixels, no
    // saturation); -1 for an empty preview or one with fewer than width x height x channels samples.
    static int CountStars(std::span<const std::uint16_t> preview, int width, int height, int channels);
};

} // namespace halvorn
