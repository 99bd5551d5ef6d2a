#pragma once

#include "Accelerator.h"
#include "BayerLayout.h"
#include "DeviceBuffer.h"
#include "FitsMetadata.h"
#include "GpuCalibrationMasters.h"
#include "OscDebayerMode.h"
#include "PinnedHostBuffer.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace tarnwick {

// Stage 1: a FITS light frame on disk into calibrated planes on the device. The raw big-endian payload is read into
// one of two pinned host slots, copied to the device unchanged, and decoded, scaled and calibrated there in one
// pass; then an optional cosmetic pass and, for mosaics, a debayer. Two slots let one frame be read while the
// device works on the other.
class Stage1GpuCalibrator {
public:
    // The masters fix the frame size of the whole stack and must outlive this object (SetMasters may swap them for
    // masters of the same size). dataUnit is one count of the data (1 for ADU, 1/65535 for data in 0 ... 1): the
    // cosmetic pass measures deviations against at least that much noise. Throws std::invalid_argument for an odd
    // pixel count.
    Stage1GpuCalibrator(Accelerator& accelerator, const GpuCalibrationMasters& masters, double dataUnit = 1);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetMasters(const GpuCalibrationMasters& masters);

    // Scans the header and, when the frame has this stage's size, reads its payload into host slot (slot mod 2);
    // a frame of another size is returned unread. A payload larger than the slot is std::out_of_range.
    FitsMetadata PreloadRawFitsPayload(const std::string& path, int slot);

    // What a calibration does beyond the masters: a dark scale in place of the one the exposures give, a pedestal
    // added, negative results held at 0, and the lone-defect search's threshold (0: none) with its scratch plane.
    struct Pass {
        std::optional<float> DarkScale;
        float Pedestal;
        bool ClampNegative;
        float CosmeticThreshold;
        std::optional<BufferView> Scratch;
    };

    // Queues the calibration of the frame preloaded in host slot (slot mod 2) into output (width x height floats)
    // on stream and returns without waiting. The cosmetic pass runs when wanted (a threshold above 0 or hot pixels
    // in the masters) and a scratch plane is given. Throws for a frame of another size (invalid data) and for a
    // BITPIX other than 16 and -32 (not supported).
    void CalibratePreloadedSlotOnGpu(const FitsMetadata& metadata, int slot, BufferView output, Stream& stream,
                                     const Pass& pass);

    // Queues the cosmetic pass from input into output (they must differ); step is 2 in a mosaic, else 1.
    void LaunchCosmeticCorrection(Stream& stream, BufferView input, BufferView output, int step,
                                  float threshold) const;

    // Queues the debayer of mode for layout; the outputs hold the output plane size of the mode.
    void LaunchDebayer(Stream& stream, BufferView mosaic, BufferView red, BufferView green, BufferView blue,
                       BufferView luminance, const BayerLayout& layout, OscDebayerMode mode) const;

    // The light's exposure over the masters' dark exposure when the darks scale (an offset is taken out and both
    // exposures are known and positive), else 1.
    float ComputeDarkScale(double exposure) const;

    // The size of the planes a debayer of mode makes from a width x height mosaic.
    static std::array<int, 2> DebayeredSize(int width, int height, OscDebayerMode mode);

private:
    const GpuCalibrationMasters* m_masters;
    float m_sigmaFloor;
    int m_width;
    int m_height;
    std::size_t m_pixels;
    std::array<std::unique_ptr<PinnedHostBuffer>, 2> m_hostSlots;
    std::array<DeviceBuffer, 2> m_rawSlots;
};

} // namespace tarnwick
