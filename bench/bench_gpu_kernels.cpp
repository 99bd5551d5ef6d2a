// The compute layer's kernels on a 6000 x 4000 plane (the stages' kernels on a 16-bit field of 3,000 stars, read as
// mono or as an RGGB mosaic), on PoCL (standing in for a graphics card) and on the
// processor back end side by side, with a 96 MB device-to-device copy on PoCL as the bandwidth yardstick and the
// same plane written into device slabs.
// Memory-bound kernels should reach 30 % of that copy's bytes per second; the processor back end should stay within
// 3x of PoCL. Run with HALVORN_GPU_ALLOW_CPU_OPENCL unset or set: PoCL is opened directly here.

#include "gpu/ComputeContext.h"
#include "gpu/DeviceTypes.h"
#include "gpu/SlabScratchStore.h"
#include "gpu/Stage2StarDetector.h"
#include "gpu/Stage3GpuWarper.h"
#include "gpu/Stage4BackgroundAndWeighting.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using namespace tarnwick;

// Times compute kernels by launching them by name on the accelerator that the benchmark's first
// argument picks, and waits for the stream in every iteration so that finished work is measured.
// The plane operations and the slab integration set up their own buffers; most of the stages'
// kernels go through RunKernel, which builds a DeviceField, runs a preparation step, makes one
// untimed launch and then loops. The accelerators and the synthetic star field are made once and
// shared, while device buffers are made anew for each call. Speeds are reported as megapixels per
// second and, where a byte count is given, as bytes per second.
constexpr std::size_t Width = 6000;
constexpr std::size_t Height = 4000;
constexpr std::size_t Samples = Width * Height;
// 24,000,000 samples of four bytes, the 96 MB of the copy yardstick.
constexpr std::size_t PlaneBytes = Samples * sizeof(float);
constexpr std::size_t SumGroupSize = 256;
// Samples behind one partial sum. It is not passed to the kernel; here it only sets how many
// groups are launched and how large the result buffers are.
constexpr std::size_t SumRunSamples = 4096;
constexpr double Megapixels = Samples / 1e6;

// The accelerators of this run, opened once: 0 the processor back end, 1 PoCL (null without an OpenCL driver).
struct Devices {
    // Declared before the accelerators so that it is destroyed after them.
    ComputeContext Context;
    std::unique_ptr<Accelerator> Processor;
    std::unique_ptr<Accelerator> OpenCl;

    Devices() {
        for (const auto& device : Context.Devices()) {
            // The first device of each kind wins and later ones are ignored. A kind that is not
            // found leaves its pointer null, which Pick turns into a skipped run.
            if (device.Kind == AcceleratorKind::OpenCl && !OpenCl) {
                OpenCl = Context.Open(device);
            } else if (device.Kind == AcceleratorKind::Cpu && !Processor) {
                Processor = Context.Open(device);
            }
        }
    }
};

// Opens the devices at the first call, which comes from the first benchmark that picks one.
Devices& Shared() {
    static Devices devices;
    return devices;
}

// The accelerator of the benchmark's argument; null, with the run marked as skipped, when it is missing.
Accelerator* Pick(benchmark::State& state) {
    // 0 means the processor and any other value OpenCL. Callers must return at once on null,
    // before their timing loop.
    auto* accelerator = state.range(0) == 0 ? Shared().Processor.get() : Shared().OpenCl.get();
    if (accelerator == nullptr) {
        state.SkipWithError("no OpenCL device");
    }
    return accelerator;
}

// A plane with a rising ramp as content, for kernels whose work does not depend on what the pixels
// hold.
DeviceBuffer FilledPlane(Accelerator& accelerator) {
    std::vector<float> host(Samples);
    std::iota(host.begin(), host.end(), 0.0f);
    auto plane = accelerator.AllocateOf<float>(Samples);
    accelerator.DefaultStream().Upload(std::span<const float>(host), plane.View());
    return plane;
}

// bytesPerIteration counts the traffic of one pass, reads and writes together: a plane copy passes
// 192 MB. The megapixel figure takes one pass as the full 24 megapixels, so work on a smaller area
// needs its own counter.
void PerMegapixel(benchmark::State& state, std::size_t bytesPerIteration) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytesPerIteration));
    state.counters["Megapixels/s"] =
        benchmark::Counter(Megapixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DeviceCopy(benchmark::State& state) {
    auto* accelerator = Pick(state);
    if (accelerator == nullptr) {
        return;
    }
    const auto source = FilledPlane(*accelerator);
    const auto target = accelerator->AllocateOf<float>(Samples);
    auto& stream = accelerator->DefaultStream();
    for (auto _ : state) {
        stream.CopyOnDevice(source.View(), target.View());
        // Waiting inside the loop makes the iteration cover the finished copy and not just its
        // submission.
        stream.Synchronize();
    }
    // A copy reads and writes every byte.
    PerMegapixel(state, 2 * PlaneBytes);
}

// One warped plane written into its frame block of the device slabs (four frames, slabs of 1,000 rows), as the
// staged run does after each warp: one row-copy launch per slab, at least as fast as BM_DeviceCopy.
void BM_SlabWrite(benchmark::State& state) {
    auto* accelerator = Pick(state);
    if (accelerator == nullptr) {
        return;
    }
    constexpr int Frames = 4;
    const auto plane = FilledPlane(*accelerator);
    // Four frames of one channel, 4 x 96 MB = 384 MB in all; 4,000 rows in slabs of 1,000 make
    // four slabs.
    SlabScratchStore store(Frames, 1, static_cast<int>(Width), static_cast<int>(Height), 1000, accelerator, 0,
                           std::uint64_t{1} << 40);
    // In another storage tier the write would take a different path, and its time could not be set
    // against the device copy.
    if (store.StorageTier() != SlabScratchStore::Tier::Device) {
        state.SkipWithError("the slabs do not fit the device");
        return;
    }
    auto& stream = accelerator->DefaultStream();
    int slot = 0;
    for (auto _ : state) {
        store.WriteAlignedFramePlaneFromGpu(stream, slot, 0, plane.View(), {});
        stream.Synchronize();
        // Goes round the frame blocks 0, 1, 2, 3, 0, so successive writes do not hit the same
        // memory.
        slot = (slot + 1) % Frames;
    }
    PerMegapixel(state, 2 * PlaneBytes);
}

// The slab write's launch on its own, on both back ends: the plane's rows into the second of two frame blocks.
void BM_CopyPlaneRows(benchmark::State& state) {
    auto* accelerator = Pick(state);
    if (accelerator == nullptr) {
        return;
    }
    const auto plane = FilledPlane(*accelerator);
    // Room for two whole planes, so the second frame block ends exactly at the buffer's end.
    const auto target = accelerator->AllocateOf<float>(2 * Samples);
    auto& stream = accelerator->DefaultStream();
    for (auto _ : state) {
        stream.Launch("CopyPlaneRows", LaunchExtent::Plane(Width, Height),
                      {plane.View(), 0U, target.View(), static_cast<std::int32_t>(Width),
                       static_cast<std::int32_t>(Height), 0, static_cast<std::uint32_t>(Height)});
        stream.Synchronize();
    }
    PerMegapixel(state, 2 * PlaneBytes);
}

// The neutral calibration masters are set on the device, one plane each.
void BM_FillPlane(benchmark::State& state) {
    auto* accelerator = Pick(state);
    if (accelerator == nullptr) {
        return;
    }
    const auto plane = accelerator->AllocateOf<float>(Samples);
    auto& stream = accelerator->DefaultStream();
    for (auto _ : state) {
        stream.Launch("FillPlane", LaunchExtent::Linear(Samples),
                      {plane.View(), static_cast<std::uint32_t>(Samples), 1.0f});
        stream.Synchronize();
    }
    // Counted once, since a fill only writes.
    PerMegapixel(state, PlaneBytes);
}

void BM_ScaleOffsetPlane(benchmark::State& state) {
    auto* accelerator = Pick(state);
    if (accelerator == nullptr) {
        return;
    }
    const auto plane = FilledPlane(*accelerator);
    auto& stream = accelerator->DefaultStream();
    for (auto _ : state) {
        // Factor 1 and offset 0 leave the plane as it is, so the in-place launches can repeat
        // without the values drifting.
        stream.Launch("ScaleOffsetPlane", LaunchExtent::Linear(Samples),
                      {plane.View(), static_cast<std::uint32_t>(Samples), 1.0f, 0.0f});
        stream.Synchronize();
    }
    PerMegapixel(state, 2 * PlaneBytes);
}

void BM_SumPlaneGroups(benchmark::State& state) {
    auto* accelerator = Pick(state);
    if (accelerator == nullptr) {
        return;
    }
    const auto plane = FilledPlane(*accelerator);
    // Rounds up: 24,000,000 / 4,096 is 5,859.4, so 5,860 groups, the last with only 1,536 samples.
    const std::size_t groups = (Samples + SumRunSamples - 1) / SumRunSamples;
    const auto sums = accelerator->AllocateOf<float>(groups);
    const auto counts = accelerator->AllocateOf<std::uint32_t>(groups);
    auto& stream = accelerator->DefaultStream();
    for (auto _ : state) {
        stream.Launch("SumPlaneGroups", LaunchExtent::LinearGroups(groups, SumGroupSize),
                      {plane.View(), static_cast<std::uint32_t>(Samples), sums.View(), counts.View()});
        stream.Synchronize();
    }
    // Only the plane read is counted; the 5,860 sums and counts come to about 47 KB.
    PerMegapixel(state, PlaneBytes);
}

// A 16-bit frame of the benchmark size as a camera writes it: sky 1000 ADU with noise, 3,000 Gaussian stars, stored
// big-endian with BZERO 32768; also as calibrated floats and as big-endian 32-bit floats.
struct HostField {
    std::vector<float> Calibrated;
    std::vector<std::byte> Payload16;
    std::vector<std::byte> Payload32;

    // The steps build on each other: sky first, then stars added on top, then rounding and
    // encoding. Both payloads therefore hold exactly the values left in Calibrated.
    HostField() : Calibrated(Samples), Payload16(Samples * 2), Payload32(Samples * 4) {
        // A fixed start value makes the field the same in every run and on both back ends.
        std::uint32_t state = 12345;
        const auto uniform = [&state] {
            // The state wraps modulo 2^32. Its upper 24 bits divided by 2^24 fit a float exactly,
            // so the result is at least 0 and always below 1.
            state = state * 1664525u + 1013904223u;
            return static_cast<float>(state >> 8) / 16777216.0f;
        };
        for (auto& value : Calibrated) {
            // Three uniform draws less 1.5 span -1.5 to 1.5; times 20 that is sky between 970 and
            // 1030 with a standard deviation of 10, the noise level BM_DetectStars gives the
            // detector.
            value = 1000.0f + 10.0f * (uniform() + uniform() + uniform() - 1.5f) * 2.0f;
        }
        for (int star = 0; star < 3000; ++star) {
            // The margin of 20 pixels exceeds the window's reach of 7, so the loops below need no
            // bounds test: x stays between 13 and 5986.
            const float cx = 20 + uniform() * (Width - 40);
            const float cy = 20 + uniform() * (Height - 40);
            const float peak = 200 + uniform() * 20000;
            for (int y = static_cast<int>(cy) - 7; y <= static_cast<int>(cy) + 7; ++y) {
                for (int x = static_cast<int>(cx) - 7; x <= static_cast<int>(cx) + 7; ++x) {
                    // Divided by 4.5 below, which is twice the square of a sigma of 1.5 pixels.
                    const float r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                    Calibrated[static_cast<std::size_t>(y) * Width + static_cast<std::size_t>(x)] +=
                        peak * std::exp(-r2 / 4.5f);
                }
            }
        }
        for (std::size_t i = 0; i < Samples; ++i) {
            // Only the upper end needs a limit, for bright or overlapping stars; the sky never
            // falls below 970.
            const float value = std::min(65535.0f, std::round(Calibrated[i]));
            Calibrated[i] = value;
            // Removes BZERO and keeps the two's complement pattern: 1000 becomes -31768, stored as
            // 0x83E8 with byte 83 first.
            const auto stored = static_cast<std::uint16_t>(static_cast<int>(value) - 32768);
            Payload16[2 * i] = static_cast<std::byte>(stored >> 8);
            Payload16[2 * i + 1] = static_cast<std::byte>(stored & 0xFF);
            const auto bits = std::bit_cast<std::uint32_t>(value);
            for (int k = 0; k < 4; ++k) {
                // The highest byte goes first: 1000.0f has the bits 0x447A0000 and is stored as 44
                // 7A 00 00.
                Payload32[4 * i + static_cast<std::size_t>(k)] = static_cast<std::byte>(bits >> (24 - 8 * k));
            }
        }
    }
};

// Built at the first call and read-only from then on, so the benchmarks can share it without
// affecting one another.
const HostField& Field() {
    static const HostField field;
    return field;
}

// Device buffers of one benchmark: the field's calibrated plane, its payloads, neutral masters and outputs.
struct DeviceField {
    DeviceBuffer Plane;
    // Four bytes per sample, enough for either payload; the 16-bit one fills only the first half.
    DeviceBuffer Raw;
    DeviceBuffer Offset;
    DeviceBuffer Dark;
    DeviceBuffer FlatReciprocal;
    DeviceBuffer Defects;
    // As many full float planes as the benchmark asks for. Some benchmarks also keep small inputs
    // at the start of one, such as filter weights or tile values.
    std::vector<DeviceBuffer> Outputs;

    // Allocates everything at full plane size and loads neutral masters, so calibration does its
    // full work without changing the sky level.
    DeviceField(Accelerator& accelerator, int outputs)
        : Plane(accelerator.AllocateOf<float>(Samples)),
          Raw(accelerator.AllocateOf<std::uint32_t>(Samples)),
          Offset(accelerator.AllocateOf<float>(Samples)),
          Dark(accelerator.AllocateOf<float>(Samples)),
          FlatReciprocal(accelerator.AllocateOf<float>(Samples)),
          Defects(accelerator.AllocateOf<std::uint8_t>(Samples)) {
        auto& stream = accelerator.DefaultStream();
        stream.Upload(std::span<const float>(Field().Calibrated), Plane.View());
        // All bits zero is 0.0f, so a byte fill is enough for the offset and the dark.
        stream.Fill(Offset.View(), std::byte{0});
        stream.Fill(Dark.View(), std::byte{0});
        // The flat's neutral value is 1.0f, whose four bytes differ, so a byte fill cannot produce
        // it and a plane of ones is uploaded.
        stream.Upload(std::span<const float>(std::vector<float>(Samples, 1.0f)), FlatReciprocal.View());
        // Zero marks no pixel as a defect.
        stream.Fill(Defects.View(), std::byte{0});
        for (int k = 0; k < outputs; ++k) {
            Outputs.push_back(accelerator.AllocateOf<float>(Samples));
        }
        // Finishes the setup here so that none of it runs into the timed launches.
        stream.Synchronize();
    }
};

// Runs one launch per iteration on the benchmark's accelerator; bytesPerPixel counts what the kernel reads and
// writes, for the bandwidth figure of the memory-bound kernels.
void RunKernel(benchmark::State& state, int outputs, double bytesPerPixel,
               const std::function<void(Stream&, DeviceField&)>& prepare,
               const std::function<void(Stream&, DeviceField&)>& launch) {
    auto* accelerator = Pick(state);
    if (accelerator == nullptr) {
        return;
    }
    // The library may call a benchmark several times while it settles on an iteration count, and
    // each call starts from fresh buffers. Within one call they are reused, so a kernel that works
    // in place gets its own earlier result as input.
    DeviceField field(*accelerator, outputs);
    auto& stream = accelerator->DefaultStream();
    // Runs after the field is loaded, so it may overwrite any of the buffers, and only once, so
    // whatever a launch uses up must be reset in the launch step.
    prepare(stream, field);
    // One launch before timing: PoCL compiles a kernel for its group size at the first launch.
    launch(stream, field);
    stream.Synchronize();
    for (auto _ : state) {
        launch(stream, field);
        stream.Synchronize();
    }
    // Benchmarks that pass 0 bytes per pixel report no meaningful bandwidth, only megapixels per
    // second.
    PerMegapixel(state, static_cast<std::size_t>(bytesPerPixel * static_cast<double>(Samples)));
}

// Stands in where nothing needs preparing: RunKernel always calls its preparation, and calling an
// empty std::function would throw.
void NoPreparation(Stream&, DeviceField&) {}

const kernels::BayerKernelParams Rggb{static_cast<int>(Width), static_cast<int>(Height), static_cast<int>(Width / 2),
                                      0, 0, 1, 1, 0, 1, 1, 0};

// The calibrations read every master, as a stack with bias, dark and flat does.
constexpr std::uint32_t AllMasters = kernels::CalibrateOffset | kernels::CalibrateDark | kernels::CalibrateFlat;

// 18 bytes per pixel: 2 of payload, 12 from the three float masters and 4 written.
void BM_Calibrate16(benchmark::State& state) {
    RunKernel(
        state, 0, 2 + 12 + 4,
        [](Stream& stream, DeviceField& field) {
            // The view ends after Samples * 2 bytes, because Raw is twice as large as this
            // payload.
            stream.Upload(std::span<const std::byte>(Field().Payload16), field.Raw.View(0, Samples * 2));
        },
        [](Stream& stream, DeviceField& field) {
            // Each work item handles CalibrateLanes samples. The division rounds down, so the lane
            // count has to divide 24,000,000 for the last samples to be covered. Scale 1 and zero
            // point 32768 undo the storage shift: -31768 becomes 1000 again.
            stream.Launch("FusedFits16CalibrateVec2Kernel", LaunchExtent::Linear(Samples / kernels::CalibrateLanes),
                          {field.Raw.View(), field.Plane.View(), field.Offset.View(), field.Dark.View(),
                           field.FlatReciprocal.View(), static_cast<std::uint32_t>(Samples), 1.0f, 32768.0f,
                           1.0f, 0.0f, 0, AllMasters});
        });
}

// 20 bytes per pixel, as the payload is now four bytes wide. The floats were stored without a
// shift, so the zero point is 0 where the 16-bit kernel has 32768.
void BM_Calibrate32(benchmark::State& state) {
    RunKernel(
        state, 0, 4 + 12 + 4,
        [](Stream& stream, DeviceField& field) {
            stream.Upload(std::span<const std::byte>(Field().Payload32), field.Raw.View());
        },
        [](Stream& stream, DeviceField& field) {
            stream.Launch("FusedFits32FloatCalibrateKernel", LaunchExtent::Linear(Samples / kernels::CalibrateLanes),
                          {field.Raw.View(), field.Plane.View(), field.Offset.View(), field.Dark.View(),
                           field.FlatReciprocal.View(), static_cast<std::uint32_t>(Samples), 1.0f, 0.0f, 1.0f, 0.0f,
                           0, AllMasters});
        });
}

// step 2 for a mosaic, 1 for a mono frame.
void Cosmetic(benchmark::State& state, int step) {
    // Counts the plane read, one defect byte and the plane written. In a mosaic the nearest pixels
    // of the same colour lie two apart, hence the step of 2.
    RunKernel(state, 1, 4 + 1 + 4, NoPreparation, [=](Stream& stream, DeviceField& field) {
        // The row is rounded up to whole groups of CosmeticLanes pixels, so a width that is no
        // multiple still gets its last pixels handled.
        stream.Launch("CosmeticCorrection3x3SharedKernel",
                      LaunchExtent::Plane((Width + kernels::CosmeticLanes - 1) / kernels::CosmeticLanes, Height),
                      {field.Plane.View(), field.Outputs[0].View(), field.Defects.View(), static_cast<int>(Width),
                       static_cast<int>(Height), step, 6.0f, 1.0f, 1});
    });
}
void BM_Cosmetic(benchmark::State& state) { Cosmetic(state, 2); }
void BM_CosmeticMono(benchmark::State& state) { Cosmetic(state, 1); }

// Stage 1's copy of a 16-bit payload from a pinned host slot to the device, which comes before its calibration.
void BM_PayloadToDevice(benchmark::State& state) {
    auto* accelerator = Pick(state);
    if (accelerator == nullptr) {
        return;
    }
    constexpr std::size_t bytes = Samples * sizeof(std::uint16_t);
    const auto host = accelerator->AllocatePinned(bytes);
    // The pinned slot is filled before the timing starts, so the loop measures the transfer alone.
    std::ranges::copy(Field().Payload16, host->Bytes().begin());
    const auto raw = accelerator->AllocateOf<std::uint16_t>(Samples);
    auto& stream = accelerator->DefaultStream();
    for (auto _ : state) {
        stream.CopyToDeviceAsync(*host, 0, raw.View());
        stream.Synchronize();
    }
    // The 48,000,000 payload bytes are counted once, as what crosses to the device, unlike the
    // on-device copy, which counts reads and writes.
    PerMegapixel(state, bytes);
}

// width and height are the launch's extent in work items, not the picture's size, which the kernel
// gets through Rggb. All four outputs are allocated at full size even when a kernel fills only a
// quarter of each.
void Debayer(benchmark::State& state, const char* kernel, std::size_t width, std::size_t height, double bytes) {
    RunKernel(state, 4, bytes, NoPreparation, [=](Stream& stream, DeviceField& field) {
        stream.Launch(kernel, LaunchExtent::Plane(width, height),
                      {field.Plane.View(), field.Outputs[0].View(), field.Outputs[1].View(), field.Outputs[2].View(),
                       field.Outputs[3].View(), StructArgument::Of(Rggb)});
    });
}

// A super-pixel reads every mosaic pixel once and writes four quarter-size planes.
void BM_SuperPixelDebayer(benchmark::State& state) { Debayer(state, "SuperPixelDebayerKernel", Width / 2, Height / 2, 4 + 4); }
// Four bytes read and four full float planes written per pixel, 20 in all. One work item covers
// DebayerLanes pixels of a row, so the lane count must divide 6,000.
void BM_BilinearDebayer(benchmark::State& state) {
    Debayer(state, "BilinearDebayerKernel", Width / kernels::DebayerLanes, Height, 4 + 16);
}
void BM_MalvarHeCutlerDebayer(benchmark::State& state) {
    Debayer(state, "MalvarHeCutlerDebayerKernel", Width / kernels::DebayerLanes, Height, 4 + 16);
}

void BM_TileBackground(benchmark::State& state) {
    constexpr std::size_t tile = 64;
    // Rounds up to 94 columns and 63 rows, 5,922 tiles. The edge tiles are partial: the last
    // column is 48 pixels wide and the last row 32 high.
    constexpr std::size_t cols = (Width + tile - 1) / tile;
    constexpr std::size_t rows = (Height + tile - 1) / tile;
    // TileLaunch shapes the launch by the kind of device, so this must follow the same reading of
    // the argument as Pick: 0 is the processor.
    const AcceleratorKind kind = state.range(0) == 0 ? AcceleratorKind::Cpu : AcceleratorKind::OpenCl;
    RunKernel(state, 2, 0, NoPreparation, [kind](Stream& stream, DeviceField& field) {
        stream.Launch("TileMedianAndMadBitonicKernel",
                      Stage4BackgroundAndWeighting::TileLaunch(kind, static_cast<int>(cols), static_cast<int>(rows)),
                      {field.Plane.View(), field.Outputs[0].View(), field.Outputs[1].View(), static_cast<int>(Width),
                       static_cast<int>(Height), static_cast<int>(cols), static_cast<int>(tile)});
    });
}

// 8 bytes per pixel because the kernel works in place: four read and four written back.
void BM_NormalizePlane(benchmark::State& state) {
    RunKernel(state, 0, 8, NoPreparation, [](Stream& stream, DeviceField& field) {
        stream.Launch("NormalizePlaneInPlaceKernel", Stage4BackgroundAndWeighting::NormalizeLaunch(Samples),
                      {field.Plane.View(), static_cast<std::uint32_t>(Samples), 0.0f, 1.0f});
    });
}

void BM_SubtractPolynomial(benchmark::State& state) {
    // The last two factors scale pixel positions to a span of 2: column 5999 times 2 / 5999 gives
    // 2.
    const kernels::SkyPolynomial2D sky{0.5f, 0.25f, -0.25f, 0.125f, 0.0f, -0.125f, static_cast<int>(Width),
                                       static_cast<int>(Height), 2.0f / (Width - 1), 2.0f / (Height - 1)};
    RunKernel(state, 0, 8, NoPreparation, [sky](Stream& stream, DeviceField& field) {
        // Each launch subtracts the same surface again from the same plane. The coefficients are
        // small, so the values shift only a little per pass while the work stays the same.
        stream.Launch("SubtractPolynomialGradientInPlaceKernel", LaunchExtent::Plane(Width, Height),
                      {field.Plane.View(), StructArgument::Of(sky)});
    });
}

void Smooth(benchmark::State& state, const char* kernel) {
    RunKernel(
        state, 2,
        8,
        [](Stream& stream, DeviceField& field) {
            // The seven weights lie at the start of the second output plane, which holds no result
            // here. The launch reads them back through a view of 28 bytes, seven floats, so a
            // filter of another length needs both places changed.
            const auto weights = Stage2StarDetector::BuildGaussianKernel7(3.5);
            stream.Upload(std::span<const float>(weights), field.Outputs[1].View(0, sizeof(weights)));
        },
        [kernel](Stream& stream, DeviceField& field) {
            // The row is rounded up to whole groups of SmoothLanes pixels. Both directions use
            // this same extent, split along x, so their times compare directly.
            stream.Launch(kernel,
                          LaunchExtent::Plane((Width + kernels::SmoothLanes - 1) / kernels::SmoothLanes, Height),
                          {field.Plane.View(), field.Outputs[0].View(), field.Outputs[1].View(0, 28),
                           static_cast<int>(Width), static_cast<int>(Height)});
        });
}
void BM_GaussianHorizontal(benchmark::State& state) { Smooth(state, "GaussianHorizontalSharedKernel"); }
void BM_GaussianVertical(benchmark::State& state) { Smooth(state, "GaussianVerticalSharedKernel"); }

// The 3,000-star field's detection over a flat tile grid of sky 1000 and noise 10.
constexpr int DetectTile = 64;
// 94 x 63 = 5,922 tiles, each with one sky value and one noise value in the buffers below.
constexpr std::size_t DetectTiles = ((Width + DetectTile - 1) / DetectTile) * ((Height + DetectTile - 1) / DetectTile);

void BM_DetectStars(benchmark::State& state) {
    constexpr int tile = DetectTile;
    constexpr std::size_t tiles = DetectTiles;
    RunKernel(
        state, 4, 0,
        [](Stream& stream, DeviceField& field) {
            // The output planes serve as the detector's tables: the second holds the sky level per
            // tile, the third the noise, the fourth the star counter and the first the star list.
            stream.Upload(std::span<const float>(std::vector<float>(tiles, 1000.0f)),
                          field.Outputs[1].View(0, tiles * 4));
            stream.Upload(std::span<const float>(std::vector<float>(tiles, 10.0f)),
                          field.Outputs[2].View(0, tiles * 4));
        },
        [](Stream& stream, DeviceField& field) {
            // The counter must return to zero before every launch, or the stars of earlier
            // iterations would still be counted. The fill is therefore part of the timed work.
            stream.Fill(field.Outputs[3].View(0, 4), std::byte{0});
            // The same plane is bound to both of the first two arguments. The list has room for
            // 8,192 stars, well above the 3,000 in the field; that number sizes the view and is
            // also passed to the kernel, so the two must change together.
            stream.Launch("DetectAndExtractStarsKernel",
                          Stage2StarDetector::DetectionLaunch(static_cast<int>(Width), static_cast<int>(Height)),
                          {field.Plane.View(), field.Plane.View(), field.Outputs[1].View(0, tiles * 4),
                           field.Outputs[2].View(0, tiles * 4), static_cast<int>((Width + tile - 1) / tile),
                           static_cast<int>((Height + tile - 1) / tile), DetectTile, static_cast<int>(Width),
                           static_cast<int>(Height), 5.0f, 59000.0f, 8.0f, 4, field.Outputs[3].View(0, 4),
                           field.Outputs[0].View(0, 8192 * sizeof(kernels::GpuStar)), std::uint32_t{8192}});
        });
}

// Taken as cosine and sine, 0.9998 and 0.0175 are a turn of about one degree. Along one output row
// the source position then drifts by about 105 rows, so the warps do not simply read along rows,
// and positions fall between pixels.
const kernels::SimilarityTransform Turn{0.9998, 0.0175, 3.25, -2.5, 0, 0};

void BM_Lanczos3Warp(benchmark::State& state) {
    RunKernel(
        state, 2, 0,
        [](Stream& stream, DeviceField& field) {
            // The weight table goes to the start of the second output plane. The upload takes its
            // length from the table, but the launch names 6150 floats outright, so a table of
            // another size needs that number changed as well.
            const auto table = Stage3GpuWarper::BuildNormalizedLanczos3Table();
            stream.Upload(std::span<const float>(table), field.Outputs[1].View(0, table.size() * 4));
        },
        [](Stream& stream, DeviceField& field) {
            stream.Launch("Lanczos3WarpKernel",
                          Stage3GpuWarper::LanczosExtent(static_cast<int>(Width), static_cast<int>(Height)),
                          {field.Plane.View(), field.Outputs[1].View(0, 6150 * 4), field.Outputs[0].View(),
                           static_cast<int>(Width), static_cast<int>(Height), StructArgument::Of(Turn), 50.0f});
        });
}

// Needs no weight table, so one output is enough; one work item makes one output pixel.
void BM_BicubicWarp(benchmark::State& state) {
    RunKernel(state, 1, 0, NoPreparation, [](Stream& stream, DeviceField& field) {
        stream.Launch("BicubicWarpKernel", LaunchExtent::Plane(Width, Height),
                      {field.Plane.View(), field.Outputs[0].View(), static_cast<int>(Width), static_cast<int>(Height),
                       StructArgument::Of(Turn)});
    });
}

// 12 bytes per pixel count each of the three float planes once. The warper's own helper makes the
// launch, so the timing includes whatever it does around it.
void BM_ShareGaps3Planes(benchmark::State& state) {
    RunKernel(state, 2, 12, NoPreparation, [](Stream& stream, DeviceField& field) {
        Stage3GpuWarper::ShareGaps3Planes(stream, field.Plane.View(), field.Outputs[0].View(), field.Outputs[1].View(),
                                          Samples);
    });
}

// Stage 5 on a slab of 30 frames of 6000 x 200 pixels: sky 1000 with noise, a bright outlier in about one value
// in fifty and a missing value in about one in a hundred, as warped frames with satellite trails and edges give.
constexpr int SlabFrames = 30;
// 1,200,000 output pixels; with 30 frames that is 36,000,000 input values, 144 MB.
constexpr std::size_t SlabPixels = Width * 200;

// The fixed start value gives every device and mode the same data, so their times differ only by
// the work done.
std::vector<float> SlabValues() {
    std::vector<float> values(SlabPixels * SlabFrames);
    std::uint32_t state = 777;
    const auto uniform = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    for (auto& value : values) {
        // One draw decides the kind of value: below 0.01 it is missing, above 0.98 an outlier,
        // otherwise plain sky. The ranges do not overlap, so a missing value never becomes an
        // outlier.
        const float draw = uniform();
        value = draw < 0.01f ? std::nanf("") : 1000.0f + 20.0f * (uniform() + uniform() - 1.0f);
        // Lifts a sky value of about 1000 to about 6000, far outside the noise of at most 20
        // either way. Adding 0 leaves NaN as NaN.
        value += draw > 0.98f ? 5000.0f : 0.0f;
    }
    return values;
}

// Arguments: the device, then the kernel's mode (1 winsorised clipping, 2 leave-one-out, 0 the plain mean).
void BM_IntegrateSlab(benchmark::State& state) {
    auto* accelerator = Pick(state);
    if (accelerator == nullptr) {
        return;
    }
    const auto values = SlabValues();
    const auto data = accelerator->AllocateOf<float>(values.size());
    const auto weights = accelerator->AllocateOf<float>(SlabFrames);
    const auto output = accelerator->AllocateOf<float>(SlabPixels);
    const auto coverage = accelerator->AllocateOf<std::uint8_t>(SlabPixels);
    // Rejections are counted per run of RejectionCountSpan pixels and per frame; rounding up gives
    // a shorter last run its own counters.
    const std::size_t runs = (SlabPixels + kernels::RejectionCountSpan - 1) / kernels::RejectionCountSpan;
    const auto rejected = accelerator->AllocateOf<std::uint32_t>(runs * SlabFrames);
    auto& stream = accelerator->DefaultStream();
    stream.Upload(std::span<const float>(values), data.View());
    std::vector<float> frameWeights(SlabFrames);
    for (int f = 0; f < SlabFrames; ++f) {
        // Weights rise from 0.5 to 1.37 over the 30 frames, so no two frames count alike.
        frameWeights[static_cast<std::size_t>(f)] = 0.5f + 0.03f * static_cast<float>(f);
    }
    stream.Upload(std::span<const float>(frameWeights), weights.View());
    // The counters are cleared once, before the untimed launch, and not between iterations, which
    // keeps the fill out of the timing.
    stream.Fill(rejected.View(), std::byte{0});
    const auto launch = [&] {
        stream.Launch("IntegrateSlabProductionKernel",
                      LaunchExtent::Linear((SlabPixels + kernels::IntegrateLanes - 1) / kernels::IntegrateLanes),
                      {data.View(), weights.View(), output.View(), coverage.View(), rejected.View(), SlabFrames,
                       static_cast<int>(SlabPixels), 2.5f, 2.0f, 0.0f, 5.0f, 3, static_cast<int>(state.range(1))});
        stream.Synchronize();
    };
    // An untimed first launch, for the same reason as in RunKernel.
    launch();
    for (auto _ : state) {
        launch();
    }
    // Has its own counter because a pass makes 1.2 megapixels of output; PerMegapixel would count
    // 24 and report twenty times the speed.
    state.counters["Megapixels/s"] = benchmark::Counter(
        static_cast<double>(SlabPixels) / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Argument 0 is the processor back end, 1 PoCL.
BENCHMARK(BM_DeviceCopy)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SlabWrite)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// The arguments run in the order given, PoCL first. Real time is used because the kernels' work
// need not run on the calling thread, whose CPU time could miss it.
BENCHMARK(BM_CopyPlaneRows)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillPlane)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleOffsetPlane)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SumPlaneGroups)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Calibrate16)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Calibrate32)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cosmetic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CosmeticMono)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PayloadToDevice)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SuperPixelDebayer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BilinearDebayer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MalvarHeCutlerDebayer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TileBackground)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NormalizePlane)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SubtractPolynomial)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GaussianHorizontal)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GaussianVertical)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DetectStars)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lanczos3Warp)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BicubicWarp)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShareGaps3Planes)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// Every pairing of the two devices with the three modes, six runs in all.
BENCHMARK(BM_IntegrateSlab)
    ->ArgsProduct({{1, 0}, {1, 2, 0}})
    ->ArgNames({"device", "mode"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
