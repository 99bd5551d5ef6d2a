/*
 * Reads raw FITS pixels into pinned host slots, then uploads and calibrates them on the device in
 * one kernel, with an optional cosmetic pass after it; debayering is launched separately. A frame
 * is preloaded first and then calibrated with the same slot number and the metadata that the
 * preload returned. The two host slots and two device slots are paired by the lowest bit of that
 * number. The masters are shared by pointer, so they must outlive their use here or be replaced
 * through SetMasters.
 */
#include "Stage1GpuCalibrator.h"

#include "DeviceTypes.h"
#include "FitsFormat.h"
#include "Stream.h"

#include "common/ReaderErrors.h"

#include <fmt/format.h>
#include <stdexcept>

namespace tarnwick {
namespace {

// Only the product has to be even: 3 x 4 passes, 3 x 3 = 9 is refused. Widening before the
// multiplication keeps large frames from overflowing an int.
std::size_t EvenPixels(const GpuCalibrationMasters& masters) {
    const auto n = static_cast<std::size_t>(masters.Width()) * static_cast<std::size_t>(masters.Height());
    if (n % 2 != 0) {
        throw std::invalid_argument("Total pixel count must be even for uint32/float2 vectorization.");
    }
    return n;
}

// Slots 0, 2, 4 share one buffer and 1, 3, 5 the other, so running frame numbers alternate between
// them. Frame 2 overwrites frame 0, which must be finished with by then.
std::size_t SlotIndex(int slot) {
    return static_cast<std::size_t>(slot & 1);
}

} // namespace

// Each slot takes 4 bytes per pixel, enough for 32-bit floats and twice what 16-bit samples need:
// 6,000 x 4,000 pixels make 96,000,000 bytes. The data unit is kept as the noise floor handed to
// the cosmetic kernel.
Stage1GpuCalibrator::Stage1GpuCalibrator(Accelerator& accelerator, const GpuCalibrationMasters& masters,
                                         double dataUnit)
    : m_masters(&masters), m_sigmaFloor(static_cast<float>(dataUnit)), m_width(masters.Width()),
      m_height(masters.Height()), m_pixels(EvenPixels(masters)), m_hostSlots{accelerator.AllocatePinned(4 * m_pixels),
                                                                             accelerator.AllocatePinned(4 * m_pixels)},
      m_rawSlots{accelerator.AllocateOf<std::uint32_t>(m_pixels), accelerator.AllocateOf<std::uint32_t>(m_pixels)} {}

// The slots were sized for the first masters, so only masters of the same dimensions may follow.
// Later launches use the new ones.
void Stage1GpuCalibrator::SetMasters(const GpuCalibrationMasters& masters) {
    if (masters.Width() != m_width || masters.Height() != m_height) {
        throw std::invalid_argument(fmt::format("Calibration masters of {}x{} do not fit frames of {}x{}.",
                                                masters.Width(), masters.Height(), m_width, m_height));
    }
    m_masters = &masters;
}

FitsMetadata Stage1GpuCalibrator::PreloadRawFitsPayload(const std::string& path, int slot) {
    auto metadata = FitsFormat::ParseHeaderFast(path);
    // Returns the header without reading any pixels, so the slot keeps its old content.
    // Calibration then refuses the frame by the same size test.
    if (metadata.Width != m_width || metadata.Height != m_height) {
        return metadata;
    }
    // Checked before reading: a colour cube or a wider sample must never overrun the slot.
    const auto bytesPerPixel = static_cast<std::int64_t>(std::abs(metadata.BitPix) / 8);
    // A float colour cube of three planes needs 12 bytes per pixel against the slot's 4 and is
    // refused. 32-bit integers do fit and pass here; calibration turns them away by their BITPIX.
    const auto bytes = metadata.TotalPixels() * bytesPerPixel;
    auto& host = *m_hostSlots[SlotIndex(slot)];
    if (bytes > static_cast<std::int64_t>(host.Bytes().size())) {
        // A frame of another kind, which the staged run leaves out with this reason.
        throw halvorn::NotSupportedException(fmt::format("The pixels of {} ({} bytes) do not fit the frame slot of "
                                                         "{} bytes; only single-plane 16-bit integer and 32-bit float "
                                                         "frames are ingested.",
                                                         path, bytes, host.Bytes().size()));
    }
    FitsFormat::ReadRawPayloadBytes(path, metadata.DataOffset, host.Bytes().first(static_cast<std::size_t>(bytes)));
    return metadata;
}

// Dark current grows with exposure but the offset does not, so scaling needs a separate offset
// master: a 300 s frame with a 120 s dark gives 2.5. An unknown or non-positive exposure on either
// side gives 1.
float Stage1GpuCalibrator::ComputeDarkScale(double exposure) const {
    const auto darkExposure = m_masters->DarkExposure();
    if (m_masters->HasOffset() && darkExposure && *darkExposure > 0 && exposure > 0) {
        return static_cast<float>(exposure / *darkExposure);
    }
    return 1.0f;
}

// Queues upload, calibration and the optional correction on the stream, in that order. The slot
// must already hold the pixels that the metadata describes.
void Stage1GpuCalibrator::CalibratePreloadedSlotOnGpu(const FitsMetadata& metadata, int slot, BufferView output,
                                                      Stream& stream, const Pass& pass) {
    const float pedestal = pass.Pedestal, cosmeticThreshold = pass.CosmeticThreshold;
    const std::optional<BufferView> scratch = pass.Scratch;
    if (metadata.Width != m_width || metadata.Height != m_height) {
        throw halvorn::InvalidDataException(fmt::format("FITS frame {} is {}x{}, expected {}x{}.", metadata.Path,
                                                        metadata.Width, metadata.Height, m_width, m_height));
    }
    // Tested again because the metadata comes from the caller and may not be from this slot's
    // preload.
    const auto bytes = metadata.TotalPixels() * static_cast<std::int64_t>(std::abs(metadata.BitPix) / 8);
    const auto& host = *m_hostSlots[SlotIndex(slot)];
    if (bytes > static_cast<std::int64_t>(host.Bytes().size())) {
        throw std::out_of_range(fmt::format("The pixels of {} do not fit the frame slot.", metadata.Path));
    }
    const float darkScale = pass.DarkScale.value_or(ComputeDarkScale(metadata.Exposure));
    // Known hot pixels are enough to ask for the correction, even at a threshold of 0. Without a
    // scratch buffer it is skipped and no error is raised.
    const bool cosmetic = (cosmeticThreshold > 0 || m_masters->HotPixelCount() > 0) && scratch.has_value();
    // The correction reads neighbouring pixels, so it cannot overwrite its own input: calibration
    // goes to scratch first and the corrected frame to the output.
    const BufferView target = cosmetic ? *scratch : output;
    const auto& raw = m_rawSlots[SlotIndex(slot)];
    const std::int32_t clamp = pass.ClampNegative ? 1 : 0;
    // Rounded up so that leftover pixels get a work item of their own; the pixel count among the
    // arguments tells the kernel where the frame ends.
    const auto items = (m_pixels + kernels::CalibrateLanes - 1) / kernels::CalibrateLanes;
    // Both calibration kernels take this one list, so their parameters must keep the same order.
    const std::array<KernelArgument, 12> arguments{raw.View(),
                                                   target,
                                                   m_masters->OffsetBuffer(),
                                                   m_masters->DarkBuffer(),
                                                   m_masters->FlatReciprocalBuffer(),
                                                   static_cast<std::uint32_t>(m_pixels),
                                                   metadata.BScale,
                                                   metadata.BZero,
                                                   darkScale,
                                                   pedestal,
                                                   clamp,
                                                   m_masters->GivenMasters()};
    if (metadata.BitPix == 16) {
        // The copy is asynchronous: the host slot must not be refilled until the stream has done
        // it. 16-bit samples fill only half of the slot.
        stream.CopyToDeviceAsync(host, 0, raw.View(0, m_pixels * 2));
        stream.Launch("FusedFits16CalibrateVec2Kernel", LaunchExtent::Linear(items), arguments);
    } else if (metadata.BitPix == -32) {
        stream.CopyToDeviceAsync(host, 0, raw.View(0, m_pixels * 4));
        stream.Launch("FusedFits32FloatCalibrateKernel", LaunchExtent::Linear(items), arguments);
    } else {
        // Thrown before anything is queued, so the stream and the output are left untouched.
        throw halvorn::NotSupportedException(
            fmt::format("Unsupported BITPIX={} for direct GPU ingestion.", metadata.BitPix));
    }
    if (cosmetic) {
        // In a mosaic the nearest pixels of the same colour are two apart, hence the step of 2;
        // comparing direct neighbours would mix colours.
        LaunchCosmeticCorrection(stream, target, output, metadata.IsMosaic() ? 2 : 1, cosmeticThreshold);
    }
}

// Each work item covers several pixels of one row, with the width rounded up to whole items. The
// true width is passed too, so the kernel can tell where a row ends.
void Stage1GpuCalibrator::LaunchCosmeticCorrection(Stream& stream, BufferView input, BufferView output, int step,
                                                   float threshold) const {
    stream.Launch("CosmeticCorrection3x3SharedKernel",
                  LaunchExtent::Plane((static_cast<std::size_t>(m_width) + kernels::CosmeticLanes - 1) /
                                          kernels::CosmeticLanes,
                                      static_cast<std::size_t>(m_height)),
                  {input, output, m_masters->DefectMapBuffer(), m_width, m_height, step, threshold, m_sigmaFloor,
                   m_masters->HasDefectMap() ? 1 : 0});
}

// Only whole 2 x 2 cells count, so an odd last row or column is dropped: 101 x 75 gives 50 x 37
// for super-pixels and 100 x 74 otherwise.
std::array<int, 2> Stage1GpuCalibrator::DebayeredSize(int width, int height, OscDebayerMode mode) {
    if (mode == OscDebayerMode::SuperPixel) {
        return {width / 2, height / 2};
    }
    return {2 * (width / 2), 2 * (height / 2)};
}

// The target planes must have the size DebayeredSize gives for the same mode, as the launch covers
// exactly that area.
void Stage1GpuCalibrator::LaunchDebayer(Stream& stream, BufferView mosaic, BufferView red, BufferView green,
                                        BufferView blue, BufferView luminance, const BayerLayout& layout,
                                        OscDebayerMode mode) const {
    const auto greens = GreenPositions(layout);
    const kernels::BayerKernelParams cell{m_width,       m_height,       m_width / 2,    layout.RedRow,
                                          layout.RedCol, layout.BlueRow, layout.BlueCol, greens[0],
                                          greens[1],     greens[2],      greens[3]};
    const auto size = DebayeredSize(m_width, m_height, mode);
    // A mode other than the two tested here runs the Malvar-He-Cutler kernel.
    const char* kernel = mode == OscDebayerMode::SuperPixel ? "SuperPixelDebayerKernel"
                         : mode == OscDebayerMode::Bilinear ? "BilinearDebayerKernel"
                                                            : "MalvarHeCutlerDebayerKernel";
    // The super-pixel kernel gets one work item per output pixel; for the others an item spans
    // several, and the row is rounded up to whole items.
    const std::size_t lanes = mode == OscDebayerMode::SuperPixel ? 1 : kernels::DebayerLanes;
    stream.Launch(kernel,
                  LaunchExtent::Plane((static_cast<std::size_t>(size[0]) + lanes - 1) / lanes,
                                      static_cast<std::size_t>(size[1])),
                  {mosaic, red, green, blue, luminance, StructArgument::Of(cell)});
}

} // namespace tarnwick
