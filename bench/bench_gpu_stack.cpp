// The staged GPU stack of 30 generated 16-bit frames of 6000 x 4000 (mono and RGGB) on PoCL, standing in for a
// graphics card, beside the processor stack of the same frames in the same run: frames per second of both, each
// stage's seconds per frame, the bytes copied each way and launches, and the peak memory of each slab tier (device,
// host, files). Targets: the staged run on PoCL at most 1.5 x the processor stack's time (the summary after the
// table gives the ratio for each tier); the read-ahead wait under 10 % of the frame loop with the files cached; in
// the device tier no plane crosses to the host but the reference's and the result's; in the file tier the peak
// stays within the fixed buffers and one slab. HALVORN_BENCH_STACK_FRAMES, _WIDTH and _HEIGHT make the set smaller
// on a busy machine.

#include "support/BenchFolder.h"
#include "support/SyntheticSession.h"

#include "gpu/ComputeContext.h"
#include "gpu/GpuFrameStacker.h"
#include "stacking/FrameStacker.h"
#include "stackrecords/StackOptions.h"
#include "stackrecords/StackResult.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

using namespace tarnwick;

int Setting(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::max(1, std::atoi(value)) : fallback;
}

const int Frames = Setting("HALVORN_BENCH_STACK_FRAMES", 30);
const int Width = Setting("HALVORN_BENCH_STACK_WIDTH", 6000);
const int Height = Setting("HALVORN_BENCH_STACK_HEIGHT", 4000);

// The process's peak resident memory since the last reset, bytes.
std::uint64_t PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Fixture {
    halvorn::bench::BenchFolder Folder{"gpu-stack"};
    std::vector<std::string> Mono;
    std::vector<std::string> Mosaic;
    ComputeContext Context;
    std::unique_ptr<Accelerator> OpenCl;

    Fixture() {
        const auto write = [&](const std::string& name, std::optional<std::string> bayer) {
            const auto folder = Folder / name;
            const auto truth = halvorn::testing::WriteSynthSession(
                folder, {.Light = {.Width = Width, .Height = Height, .Bayer = bayer, .Stars = 3000}, .Frames = Frames});
            std::vector<std::string> paths;
            for (const auto& file : truth["Files"]) {
                paths.push_back((folder / file["File"].get<std::string>()).string());
            }
            return paths;
        };
        Mono = write("mono", std::nullopt);
        Mosaic = write("rggb", "RGGB");
        for (const auto& device : Context.Devices()) {
            if (device.Kind == AcceleratorKind::OpenCl && !OpenCl) {
                OpenCl = Context.Open(device);
            }
        }
        if (OpenCl && Mono.size() >= 2) {
            // The driver builds each kernel on its first use (the colour set has kernels of its own); that is not
            // what is timed.
            for (const auto* set : {&Mono, &Mosaic}) {
                const std::vector<std::string> two(set->begin(), set->begin() + 2);
                GpuFrameStacker(*OpenCl, OpenCl->DefaultStream()).Stack(two, nullptr, nullptr, {}, {});
            }
        }
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// Seconds of one stack, by colour kind (0 mono, 1 RGGB) and stacker ("processor", or the GPU tier's name).
std::map<std::pair<int, std::string>, double>& Seconds() {
    static std::map<std::pair<int, std::string>, double> seconds;
    return seconds;
}

const char* TierName(std::int64_t tier) {
    return tier == 0 ? "device tier" : tier == 1 ? "host tier" : "file tier";
}

// Runs the iterations of a stack benchmark, keeping the mean seconds of one stack for the summary.
template <class StackOnce>
auto TimeStacks(benchmark::State& state, const std::pair<int, std::string>& key, StackOnce&& stackOnce) {
    decltype(stackOnce()) result;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        result = stackOnce();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Seconds()[key] = total / static_cast<double>(state.iterations());
    return result;
}

// Arguments: 0 mono or 1 RGGB; tier 0 device, 1 host, 2 files.
void BM_GpuStack(benchmark::State& state) {
    Fixture& fixture = Shared();
    if (!fixture.OpenCl) {
        state.SkipWithError("no OpenCL device");
        return;
    }
    Accelerator& device = *fixture.OpenCl;
    const auto& paths = state.range(0) == 0 ? fixture.Mono : fixture.Mosaic;
    GpuStackOptions options;
    switch (state.range(1)) {
    case 0:
        options.Stack.GpuSlabDeviceBudget = std::uint64_t{1} << 40;
        break;
    case 1:
        options.Stack.GpuSlabDeviceBudget = 0;
        options.Stack.GpuSlabHostLimit = std::uint64_t{1} << 40;
        break;
    default:
        options.Stack.GpuSlabDeviceBudget = 0;
        options.Stack.GpuSlabHostLimit = 0;
        break;
    }
    device.RestartPeakCounts();
    const CounterSnapshot before = device.Counters();
    ResetPeakResident();
    halvorn::StackResult result = TimeStacks(state, {static_cast<int>(state.range(0)), TierName(state.range(1))}, [&] {
        return GpuFrameStacker(device, device.DefaultStream()).Stack(paths, nullptr, &options, {}, {});
    });
    const CounterSnapshot after = device.Counters();
    const double runs = static_cast<double>(state.iterations());
    state.counters["Frames/s"] = benchmark::Counter(Frames * runs, benchmark::Counter::kIsRate);
    state.counters["UsedFrames"] = result.UsedFrames();
    for (const auto& [key, seconds] : result.Timings) {
        state.counters[key + "/frame"] = seconds / Frames;
    }
    double loop = 0;
    for (const auto& [key, seconds] : result.Timings) {
        loop += key.starts_with("Stage") && key != "Stage5_SlabIntegration" ? seconds : 0;
    }
    state.counters["ReadWaitShare"] = loop > 0 ? result.Timings["Stage0_DiskReadWait"] / loop : 0;
    state.counters["ToDeviceMB"] = static_cast<double>(after.BytesToDevice - before.BytesToDevice) / runs / 1e6;
    state.counters["ToHostMB"] = static_cast<double>(after.BytesToHost - before.BytesToHost) / runs / 1e6;
    state.counters["Launches"] = static_cast<double>(after.Launches - before.Launches) / runs;
    state.counters["PeakResidentMB"] = static_cast<double>(PeakResidentBytes()) / 1e6;
    // The tier's own buffers: on the device, and pinned on the host for the copies.
    state.counters["PeakDeviceMB"] = static_cast<double>(after.PeakLiveBytes) / 1e6;
    state.counters["PeakPinnedMB"] = static_cast<double>(after.PeakPinnedBytes) / 1e6;
    state.SetLabel(result.Notes.size() > 1 ? result.Notes[1] : "");
}

// The peer: the same frames through the processor stack, which reads every frame twice (measure, then combine).
// Argument: 0 mono or 1 RGGB.
void BM_ProcessorStack(benchmark::State& state) {
    Fixture& fixture = Shared();
    const auto& paths = state.range(0) == 0 ? fixture.Mono : fixture.Mosaic;
    const halvorn::StackOptions options{.UseGpu = false};
    ResetPeakResident();
    const auto result = TimeStacks(state, {static_cast<int>(state.range(0)), "processor"},
                                   [&] { return halvorn::FrameStacker::Stack(paths, {.Options = options}, {}); });
    state.counters["Frames/s"] =
        benchmark::Counter(Frames * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["UsedFrames"] = result.UsedFrames();
    state.counters["PeakResidentMB"] = static_cast<double>(PeakResidentBytes()) / 1e6;
}

// Each GPU tier's time over the processor stack's, measured in this run.
void PrintRatios() {
    for (const int kind : {0, 1}) {
        const auto peer = Seconds().find({kind, "processor"});
        if (peer == Seconds().end()) {
            continue;
        }
        for (const std::int64_t tier : {0, 1, 2}) {
            const auto gpu = Seconds().find({kind, TierName(tier)});
            if (gpu != Seconds().end()) {
                fmt::print("{} {} frames of {}x{}: staged run on PoCL ({}) {:.2f} s, processor stack {:.2f} s, "
                           "ratio {:.2f} (target at most 1.5)\n",
                           Frames, kind == 0 ? "mono" : "RGGB", Width, Height, TierName(tier), gpu->second,
                           peer->second, gpu->second / peer->second);
            }
        }
    }
}

BENCHMARK(BM_ProcessorStack)->Arg(0)->Arg(1)->ArgName("rggb")->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_GpuStack)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"rggb", "tier"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    return 0;
}
