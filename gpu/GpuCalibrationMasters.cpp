/*
 * Turns a stack's calibration frames into four planes on the device: offset, dark, flat reciprocal
 * and defect map. Raw masters pass through Prepare, which does the subtraction, hot pixel search
 * and flat inversion on the host; masters that are already normalised come in through
 * FromPreNormalized. Both paths end in the private constructor, which checks the buffer lengths
 * before it uploads anything. An empty host buffer stands for a master that was not given: it is
 * left out of m_given or m_hasDefectMap, and its plane on the device is filled with the neutral
 * value.
 */
#include "GpuCalibrationMasters.h"

#include "DeviceTypes.h"
#include "LaunchExtent.h"
#include "Stream.h"

#include "common/NumberCulture.h"
#include "stackrecords/DarkDefects.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <stdexcept>

namespace tarnwick {
namespace {

// A flat value must be above this to be divided by. Prepare gives other pixels a reciprocal of 0,
// FromPreNormalized gives them 1.
constexpr float FlatFloor = 1e-5f;
// The lowest relative flat value Prepare accepts, so no pixel is amplified more than 1 / 0.25 = 4
// times.
constexpr float VignettingFloor = 0.25f;
// In counts of the data; DetectHotPixelsInDark multiplies it by the data unit, so data in 0 ... 1
// with a unit of 1/65535 gets about 7.6e-6.
constexpr double HotPixelSpreadFloor = 0.5;

// Pixels in a frame, held to what a signed 32-bit index can count. 46340 x 46340 = 2147395600
// passes, 46341 x 46341 = 2147488281 throws. A zero side is allowed and gives 0.
std::size_t PixelCount(int width, int height) {
    if (width < 0 || height < 0) {
        throw std::invalid_argument("Frame width and height must not be negative.");
    }
    // Both sides are known to be non-negative here, and the product of two such ints fits in 64
    // bits, so the limit is tested on the true count.
    const auto count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (count > static_cast<std::uint64_t>(INT32_MAX)) {
        throw std::invalid_argument("Frame too large");
    }
    return static_cast<std::size_t>(count);
}

// An empty span passes, since it means that the master was not given.
void CheckLength(std::span<const float> master, std::string_view name, std::size_t pixels) {
    if (!master.empty() && master.size() != pixels) {
        throw std::invalid_argument(
            fmt::format("Master {} length ({}) does not match frame pixels ({}).", name, master.size(), pixels));
    }
}

std::string Format(double value, std::string_view pattern) {
    return halvorn::NumberCulture::Invariant().Format(value, pattern);
}

// A prepared master of pixels values on the device; an empty one is the neutral master, set there. Waits for the
// default stream, so that any stream may read the master once it exists.
DeviceBuffer Upload(Accelerator& accelerator, const std::vector<float>& host, std::size_t pixels, float neutral) {
    auto buffer = accelerator.AllocateOf<float>(pixels);
    Stream& stream = accelerator.DefaultStream();
    // A host vector that is not empty holds exactly pixels values, as CheckedMaster has seen to
    // that. For a frame of zero pixels neither branch runs, and nothing is launched.
    if (!host.empty()) {
        stream.Upload(std::span<const float>(host), buffer.View());
    } else if (pixels > 0) {
        // Set by a launch: a frame's worth of host values and their copy cost more than the stack's first frame.
        stream.Launch("FillPlane", LaunchExtent::Linear(pixels),
                      {buffer.View(), static_cast<std::uint32_t>(pixels), neutral});
        // The fill must have finished before the buffer is handed out, because other streams do
        // not wait for work queued on this one.
        stream.Synchronize();
    }
    return buffer;
}

// The same for the defect map. Its neutral value is 0, no pixel marked, and with one byte per
// element a plain byte fill does it without a kernel.
DeviceBuffer Upload(Accelerator& accelerator, const std::vector<std::uint8_t>& host, std::size_t pixels) {
    auto buffer = accelerator.AllocateOf<std::uint8_t>(pixels);
    Stream& stream = accelerator.DefaultStream();
    if (!host.empty()) {
        stream.Upload(std::span<const std::uint8_t>(host), buffer.View());
    } else if (pixels > 0) {
        stream.Fill(buffer.View(), std::byte{0});
        stream.Synchronize();
    }
    return buffer;
}

// The kernels::Calibrate bits of the prepared masters that hold values.
std::uint32_t GivenBits(const GpuCalibrationMasters::Prepared& buffers) {
    // The defect map has no bit here; the constructor records it apart in m_hasDefectMap.
    return (buffers.Offset.empty() ? 0U : static_cast<std::uint32_t>(kernels::CalibrateOffset)) |
           (buffers.Dark.empty() ? 0U : static_cast<std::uint32_t>(kernels::CalibrateDark)) |
           (buffers.FlatReciprocal.empty() ? 0U : static_cast<std::uint32_t>(kernels::CalibrateFlat));
}

// A prepared master holds one value per pixel, or none for the neutral master.
bool FitsFrame(std::size_t size, std::size_t pixels) {
    return size == 0 || size == pixels;
}

} // namespace

// Works on the host alone and leaves the caller's masters untouched. The steps depend on their
// order: lengths are checked before any indexing, and the flat loses its own offset before its
// norms are taken.
GpuCalibrationMasters::Preparation GpuCalibrationMasters::Prepare(int width, int height, const RawMasters& masters,
                                                                  const RawPreparation& preparation,
                                                                  std::vector<std::string> notes) {
    const bool isMosaic = preparation.IsMosaic;
    const std::optional<double> darkExposure = preparation.DarkExposure;
    const bool subtractOffsetFromDark = preparation.SubtractOffsetFromDark;
    const double dataUnit = preparation.DataUnit;
    const auto n = PixelCount(width, height);
    // One even side is enough: 3 x 4 = 12 passes, 3 x 5 = 15 throws.
    if (n % 2 != 0) {
        throw std::invalid_argument("Total pixel count must be even for vectorized uint32/float2 calibration.");
    }
    CheckLength(masters.Bias, "bias", n);
    CheckLength(masters.Dark, "dark", n);
    CheckLength(masters.Flat, "flat", n);
    CheckLength(masters.DarkFlat, "dark flat", n);
    const bool hasBias = !masters.Bias.empty();
    const bool hasDark = !masters.Dark.empty();
    const bool hasFlat = !masters.Flat.empty();
    const bool hasDarkFlat = !masters.DarkFlat.empty();

    Preparation result{.Width = width, .Height = height, .Notes = std::move(notes), .DarkExposure = darkExposure};
    result.MasterFlags = {.IsMosaic = isMosaic,
                          .HasOffset = hasBias || (!hasDark && hasDarkFlat),
                          .HasDark = hasDark,
                          .HasFlat = hasFlat,
                          .HasDarkFlat = hasDarkFlat};
    auto& buffers = result.Buffers;
    // With neither a bias nor a dark flat this span is empty, so the offset buffer stays empty and
    // becomes the neutral plane.
    const auto offset = hasBias ? masters.Bias : masters.DarkFlat;
    buffers.Offset.assign(offset.begin(), offset.end());
    if (hasDark) {
        // Sized here because the detection below copies its mask into a span, which cannot grow.
        // Without a dark the map stays empty.
        buffers.Defects.assign(n, 0);
        buffers.Dark.assign(masters.Dark.begin(), masters.Dark.end());
        // Only the copy in the buffer changes. A dark value of 110 over an offset of 100 is stored
        // as 10, the part that may be scaled with exposure.
        if (subtractOffsetFromDark && !offset.empty()) {
            for (std::size_t i = 0; i < n; ++i) {
                buffers.Dark[i] -= offset[i];
            }
            result.Notes.push_back(hasBias ? "dark: bias subtracted to isolate thermal signal for exposure scaling"
                                           : "dark: dark flat subtracted to isolate thermal signal for exposure "
                                             "scaling");
        }
        // Searches the dark as it was given, not the copy that may have lost its offset, so the
        // limit in the note refers to the original dark's levels.
        result.MasterFlags.HotPixelCount =
            DetectHotPixelsInDark(masters.Dark, width, height, buffers.Defects, result.Notes, dataUnit);
    }
    // The reciprocal buffer is still empty at this point and is set to 1 on the device.
    if (!hasFlat) {
        return result;
    }
    std::vector<float> flat(masters.Flat.begin(), masters.Flat.end());
    // The flat's own offset comes out before it is normalised: its dark flat, else the lights' bias.
    const auto flatOffset = hasDarkFlat ? masters.DarkFlat : masters.Bias;
    // With neither a dark flat nor a bias the flat is normalised as it stands.
    if (!flatOffset.empty()) {
        for (std::size_t i = 0; i < n; ++i) {
            flat[i] -= flatOffset[i];
        }
        result.Notes.push_back(hasDarkFlat ? "dark flat: subtracted from master flat before normalisation"
                                           : "flat: bias subtracted before normalising (no dark flat given)");
    }
    // Must follow the subtraction: an offset left in the flat would raise both pixel and norm and
    // flatten their ratio.
    const auto norms = ComputeFlatNormalizations(flat, width, height, isMosaic);
    buffers.FlatReciprocal.resize(n);
    int vignetted = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
            // The index follows the order in which ComputeFlatNormalizations pushes its norms, row
            // by row in the 2 x 2 cell: y = 3, x = 2 gives 2 * 1 + 0 = 2, the second row's first
            // position.
            const double norm = isMosaic ? norms[static_cast<std::size_t>(2 * (y % 2) + x % 2)] : norms[0];
            // Written as negated comparisons so that NaN, in the pixel or in the norm, also lands
            // here. A reciprocal of 0 turns the multiplied pixel into 0, and such pixels are not
            // counted as vignetted.
            if (!(flat[i] > FlatFloor) || !(static_cast<float>(norm) > FlatFloor)) {
                buffers.FlatReciprocal[i] = 0.0f;
                continue;
            }
            // For a norm of 20000, a flat value of 12000 gives 0.6 and a reciprocal of about 1.67;
            // a value of 2000 gives 0.1, which is raised to 0.25 and stored as 4.
            auto gain = static_cast<float>(static_cast<double>(flat[i]) / norm);
            if (gain < VignettingFloor) {
                gain = VignettingFloor;
                ++vignetted;
            }
            buffers.FlatReciprocal[i] = 1.0f / gain;
        }
    }
    if (isMosaic) {
        std::vector<std::string> texts;
        for (const double norm : norms) {
            texts.push_back(Format(norm, "0.####"));
        }
        result.Notes.push_back(
            fmt::format("flat: reciprocal precomputed per CFA position (norms: {})", fmt::join(texts, ", ")));
    } else {
        result.Notes.push_back(fmt::format("flat: reciprocal precomputed (norm: {})", Format(norms[0], "0.####")));
    }
    if (vignetted > 0) {
        result.Notes.push_back(
            fmt::format("flat: {} vignetted pixels below {} clamped", vignetted, Format(VignettingFloor, "0.##")));
    }
    return result;
}

// Prepare runs while the delegated constructor's argument is built, so a bad master throws before
// the device is touched.
GpuCalibrationMasters::GpuCalibrationMasters(Accelerator& accelerator, int width, int height, const RawMasters& masters,
                                             const RawPreparation& preparation, std::vector<std::string> notes)
    : GpuCalibrationMasters(accelerator, Prepare(width, height, masters, preparation, std::move(notes))) {}

// Takes flags and buffers as given and has no dark exposure to report, so DarkExposure() is empty
// for objects made this way.
GpuCalibrationMasters::GpuCalibrationMasters(Accelerator& accelerator, int width, int height, const Flags& flags,
                                             std::vector<std::string> notes, const Prepared& prepared)
    : GpuCalibrationMasters(accelerator, Preparation{.Width = width,
                                                     .Height = height,
                                                     .MasterFlags = flags,
                                                     .Notes = std::move(notes),
                                                     .Buffers = prepared,
                                                     .DarkExposure = std::nullopt}) {}

// Members are initialised in the order the class declares them, and this relies on it: the sizes
// come first because the uploads use them, and m_given comes before the buffers so that
// CheckedMaster throws before the first allocation. Only the notes are moved out of preparation;
// its buffers stay whole for the uploads.
GpuCalibrationMasters::GpuCalibrationMasters(Accelerator& accelerator, Preparation preparation)
    : m_width(preparation.Width), m_height(preparation.Height), m_flags(preparation.MasterFlags),
      m_darkExposure(preparation.DarkExposure), m_notes(std::move(preparation.Notes)),
      m_given(GivenBits(CheckedMaster(preparation))), m_hasDefectMap(!preparation.Buffers.Defects.empty()),
      m_offset(Upload(accelerator, preparation.Buffers.Offset, PixelCount(m_width, m_height), 0.0f)),
      m_dark(Upload(accelerator, preparation.Buffers.Dark, PixelCount(m_width, m_height), 0.0f)),
      m_flatReciprocal(Upload(accelerator, preparation.Buffers.FlatReciprocal, PixelCount(m_width, m_height), 1.0f)),
      m_defects(Upload(accelerator, preparation.Buffers.Defects, PixelCount(m_width, m_height))) {}

// The reference points into the argument, so it is good only as long as preparation lives.
const GpuCalibrationMasters::Prepared& GpuCalibrationMasters::CheckedMaster(const Preparation& preparation) {
    const auto n = PixelCount(preparation.Width, preparation.Height);
    const auto& buffers = preparation.Buffers;
    if (!FitsFrame(buffers.Offset.size(), n) || !FitsFrame(buffers.Dark.size(), n) ||
        !FitsFrame(buffers.FlatReciprocal.size(), n) || !FitsFrame(buffers.Defects.size(), n)) {
        throw std::invalid_argument("Every prepared master must hold one value per frame pixel.");
    }
    return buffers;
}

GpuCalibrationMasters GpuCalibrationMasters::FromPreNormalized(Accelerator& accelerator, int width, int height,
                                                               bool isMosaic, const PreNormalized& masters,
                                                               std::vector<std::string> notes) {
    const std::span<const float> dark = masters.Dark, flat = masters.Flat;
    const std::span<const bool> defects = masters.Defects;
    const auto n = PixelCount(width, height);
    // Offset is never filled on this path, so the device gets a zero offset and GivenMasters()
    // lacks its bit, while the HasOffset flag still tells what the masters were made of.
    Prepared prepared;
    if (dark.size() == n) {
        prepared.Dark.assign(dark.begin(), dark.end());
    }
    if (flat.size() == n) {
        prepared.FlatReciprocal.resize(n);
        // The flat is already relative to its norm, so it is inverted directly: 0.8 becomes 1.25.
        // The vignetting floor is not applied here.
        for (std::size_t i = 0; i < n; ++i) {
            // A dead flat pixel is left uncorrected here: the processor calibration already dealt with it.
            prepared.FlatReciprocal[i] = flat[i] > FlatFloor ? 1.0f / flat[i] : 1.0f;
        }
    }
    int hot = 0;
    if (defects.size() == n) {
        prepared.Defects.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            prepared.Defects[i] = defects[i] ? 1 : 0;
            hot += defects[i] ? 1 : 0;
        }
    }
    const Flags flags{.IsMosaic = isMosaic,
                      .HasOffset = masters.HasOffset,
                      .HasDark = masters.HasDark,
                      .HasFlat = !flat.empty(),
                      .HasDarkFlat = masters.HasDarkFlat,
                      .HotPixelCount = hot};
    return GpuCalibrationMasters(accelerator, width, height, flags, std::move(notes), prepared);
}

std::vector<double> GpuCalibrationMasters::ComputeFlatNormalizations(std::span<const float> flat, int width, int height,
                                                                     bool isMosaic) {
    if (isMosaic) {
        std::vector<double> norms;
        for (int position = 0; position < 4; ++position) {
            // The row and column offsets pick one position of the 2 x 2 cell, and the even step of
            // 4 stays on it, so each median sees a single filter colour.
            norms.push_back(CentralMedian(flat, width, height, position / 2, position % 2, 4));
        }
        return norms;
    }
    double sum = 0;
    std::size_t count = 0;
    for (const float value : flat) {
        // One NaN would turn the whole sum into NaN. If no value is left, the norm is 1, which
        // avoids 0 / 0 and leaves the flat's scale alone.
        if (!std::isnan(value)) {
            sum += value;
            ++count;
        }
    }
    return {count == 0 ? 1.0 : sum / static_cast<double>(count)};
}

double GpuCalibrationMasters::CentralMedian(std::span<const float> data, int width, int height, int rowOffset,
                                            int columnOffset, int step) {
    std::vector<float> samples;
    // Doubling height / 8 keeps the start even, so rowOffset alone decides the row's parity. For
    // height 100 and offset 0 the rows run 24, 28, ... 72, as the end is 75. Frames too small to
    // have a central part give no samples.
    for (int y = rowOffset + 2 * (height / 8); y < 3 * height / 4; y += step) {
        for (int x = columnOffset + 2 * (width / 8); x < 3 * width / 4; x += step) {
            const float value =
                data[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
            // NaN has no place in an ordering, and nth_element needs a consistent one.
            if (!std::isnan(value)) {
                samples.push_back(value);
            }
        }
    }
    if (samples.empty()) {
        return 1;
    }
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    // Puts just the middle element in its sorted place, which is cheaper than a full sort. Index
    // size / 2 gives the upper median: 3 for the samples 1, 2, 3, 4.
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

int GpuCalibrationMasters::DetectHotPixelsInDark(std::span<const float> dark, int width, int height,
                                                 std::span<std::uint8_t> defects, std::vector<std::string>& notes,
                                                 double dataUnit) {
    const halvorn::DarkDefects found = halvorn::DarkDefects::Find(dark, width, height, HotPixelSpreadFloor * dataUnit);
    // The caller must supply defects with room for the whole mask, since std::copy does not check
    // the destination's size.
    std::copy(found.Mask.begin(), found.Mask.end(), defects.begin());
    if (found.Count > 0) {
        notes.push_back(fmt::format("dark: {} hot pixels (> {} ADU above median) flagged for GPU cosmetic replacement",
                                    found.Count, Format(found.Limit, "0.#")));
    }
    return static_cast<int>(found.Count);
}

} // namespace tarnwick
