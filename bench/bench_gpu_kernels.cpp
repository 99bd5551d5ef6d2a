// The compute layer's kernels on a 6000 x 4000 plane, on PoCL (standing in for a graphics card) and on the
// processor back end side by side, with a 96 MB device-to-device copy on PoCL as the bandwidth yardstick.
// Memory-bound kernels should reach 30 % of that copy's bytes per second; the processor back end should stay within
// 3x of PoCL. Run with HALVORN_GPU_ALLOW_CPU_OPENCL unset or set: PoCL is opened directly here.

#include "gpu/ComputeContext.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using namespace tarnwick;

constexpr std::size_t Width = 6000;
constexpr std::size_t Height = 4000;
constexpr std::size_t Samples = Width * Height;
constexpr std::size_t PlaneBytes = Samples * sizeof(float);
constexpr std::size_t SumGroupSize = 256;
constexpr std::size_t SumRunSamples = 4096;
constexpr double Megapixels = Samples / 1e6;

// The accelerators of this run, opened once: 0 the processor back end, 1 PoCL (null without an OpenCL driver).
struct Devices {
    ComputeContext Context;
    std::unique_ptr<Accelerator> Processor;
    std::unique_ptr<Accelerator> OpenCl;

    Devices() {
        for (const auto& device : Context.Devices()) {
            if (device.Kind == AcceleratorKind::OpenCl && !OpenCl) {
                OpenCl = Context.Open(device);
            } else if (device.Kind == AcceleratorKind::Cpu && !Processor) {
                Processor = Context.Open(device);
            }
        }
    }
};

Devices& Shared() {
    static Devices devices;
    return devices;
}

// The accelerator of the benchmark's argument; null, with the run marked as skipped, when it is missing.
Accelerator* Pick(benchmark::State& state) {
    auto* accelerator = state.range(0) == 0 ? Shared().Processor.get() : Shared().OpenCl.get();
    if (accelerator == nullptr) {
        state.SkipWithError("no OpenCL device");
    }
    return accelerator;
}

DeviceBuffer FilledPlane(Accelerator& accelerator) {
    std::vector<float> host(Samples);
    std::iota(host.begin(), host.end(), 0.0f);
    auto plane = accelerator.AllocateOf<float>(Samples);
    accelerator.DefaultStream().Upload(std::span<const float>(host), plane.View());
    return plane;
}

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
        stream.Synchronize();
    }
    // A copy reads and writes every byte.
    PerMegapixel(state, 2 * PlaneBytes);
}

void BM_ScaleOffsetPlane(benchmark::State& state) {
    auto* accelerator = Pick(state);
    if (accelerator == nullptr) {
        return;
    }
    const auto plane = FilledPlane(*accelerator);
    auto& stream = accelerator->DefaultStream();
    for (auto _ : state) {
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
    const std::size_t groups = (Samples + SumRunSamples - 1) / SumRunSamples;
    const auto sums = accelerator->AllocateOf<float>(groups);
    const auto counts = accelerator->AllocateOf<std::uint32_t>(groups);
    auto& stream = accelerator->DefaultStream();
    for (auto _ : state) {
        stream.Launch("SumPlaneGroups", LaunchExtent::LinearGroups(groups, SumGroupSize),
                      {plane.View(), static_cast<std::uint32_t>(Samples), sums.View(), counts.View()});
        stream.Synchronize();
    }
    PerMegapixel(state, PlaneBytes);
}

// Argument 0 is the processor back end, 1 PoCL.
BENCHMARK(BM_DeviceCopy)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleOffsetPlane)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SumPlaneGroups)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
