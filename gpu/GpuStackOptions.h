#pragma once

#include "OscDebayerMode.h"
#include "OutlierRejectionMode.h"
#include "SimilarityTransform.h"
#include "WarpedFrame.h"

#include "common/NumberCulture.h"
#include "stackrecords/StackOptions.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnwick {

class GpuCalibrationMasters;

// What one GPU stack is asked for; every field has its default, so a default-made instance is a valid request.
struct GpuStackOptions {
    // Host copies of the reference's calibrated planes, its size, channel gains and per-plane sky.
    using ReferenceReady =
        std::function<void(const std::vector<std::vector<float>>& planes, int width, int height,
                           const std::vector<double>& channelGains, const std::vector<double>& planeSky)>;
    // After each used frame is warped and stored.
    using FrameWarped = std::function<void(const WarpedFrame& frame)>;

    // The channel gains of the reference's calibrated colour planes (host copies; the reference's index among the
    // paths), measured as the processor stack measures them; unset, the library sums each star's light above its
    // plane's sky.
    using ColourGains = std::function<std::vector<double>(const std::vector<std::vector<float>>& planes, int width,
                                                          int height, int reference)>;

    // Per-frame masters indexed like the paths; a null entry or a frame past the list uses the shared masters.
    std::vector<const GpuCalibrationMasters*> FrameMasters{};
    ReferenceReady OnReferenceReady{};
    ColourGains MeasureColourGains{};
    FrameWarped OnFrameWarped{};
    // What the caller asks of the stack, the record the processor stacker reads: rejection, registration limits,
    // photometry, weights, the reference and the slab store's limits.
    halvorn::StackOptions Stack{};
    int WinsorizedIterations = 3;
    OutlierRejectionMode RejectionMode = OutlierRejectionMode::WinsorizedSigmaClip;
    // The colour frames' debayer; the hand-off sets it from the record's BilinearDebayer.
    OscDebayerMode DebayerMode = OscDebayerMode::SuperPixel;
    int WarpInterpolation = 0;
    float DetectionFwhm = 3.5f;
    float DetectionSigma = 5.0f;
    float CosmeticThreshold = 6.0f;
    // How numbers are written in notes and reasons.
    halvorn::NumberCulture Culture{};
};

} // namespace tarnwick
