#pragma once

#include "Accelerator.h"
#include "GpuCalibrationMasters.h"
#include "GpuDeviceContext.h"
#include "GpuStackOptions.h"

#include "stackrecords/StackProgress.h"
#include "stackrecords/StackResult.h"

#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace tarnwick {

// A whole stack of FITS lights (16-bit integer or 32-bit float) on one device: the reference first, then every
// frame read ahead on a background thread, calibrated and debayered, measured, registered, normalised, warped and
// stored in the slab store; finally the slabs are integrated with outlier rejection. A frame of another size or
// colour kind, one that cannot be read, registered or that is too dim or bright is left out with its reason; the
// reference must read and hold enough stars. Every device buffer, scratch file and folder the run made is gone when
// Stack returns or throws. Device failures propagate (ComputeException); a stop request ends the run with
// StackCancelledException.
class GpuFrameStacker {
public:
    using Progress = std::function<void(const halvorn::StackProgress&)>;

    // All device work goes to stream (the context's stream 0).
    GpuFrameStacker(Accelerator& accelerator, Stream& stream) : m_accelerator(accelerator), m_stream(stream) {}
    explicit GpuFrameStacker(GpuDeviceContext& context) : GpuFrameStacker(context.Accelerator(), context.Streams(0)) {}

    // masters may be null (no calibration); options default when null. Throws std::invalid_argument for no paths.
    halvorn::StackResult Stack(std::span<const std::string> fitsPaths, const GpuCalibrationMasters* masters,
                               const GpuStackOptions* options, const Progress& progress, std::stop_token stop) const;

    // The reference first, then the later frames ascending, then the earlier ones descending.
    static std::vector<int> ProcessingOrder(int count, int reference);

    // The warp's guard against dark ringing per plane: 3 x max(0.001, noise x ratio), widened for red and blue.
    static std::vector<float> ComputeUndershootLimits(double noise, double ratio, int planes);

private:
    Accelerator& m_accelerator;
    Stream& m_stream;
};

} // namespace tarnwick
