// Reading the shared camera RAW samples through the RAW decoder program, as the program does, next to decoding them
// inside this process as it was done before the decoder had a process of its own. The goal: the decoder program
// costs at most 1.2 times the in-process read, for full and header-only reads. seestar_m94_cfa.dng is the sample
// with real pixels; the others are camera files with their image data stripped. A decoder process pays for its start
// (a few milliseconds, all of a header-only read) and for the first touch of LibRaw's buffers, which a process that
// decodes file after file reuses.
#include "pictures/raw/LibRawNative.h"
#include "pictures/raw/RawReader.h"

#include "support/BenchTimes.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* Samples[] = {"seestar_m94_cfa.dng", "exiftool/CanonRaw.cr3", "exiftool/DNG.dng",
                                   "exiftool/Nikon.nef"};

std::filesystem::path SampleFolder() {
    return std::filesystem::path(HALVORN_SHARED_DATA) / "raw";
}

std::string Mode(bool pixels) {
    return pixels ? "pixels" : "header";
}

void ReadInProcess(benchmark::State& state, const std::filesystem::path& path, bool pixels) {
    for (auto _ : state) {
        std::vector<std::uint16_t> mosaic;
        const auto info = halvorn::LibRawNative::Decode(path, pixels, [&](std::size_t count) {
            mosaic.resize(count);
            return std::span(mosaic);
        });
        const auto picture = halvorn::RawReader::FromMosaic(info, mosaic, path);
        benchmark::DoNotOptimize(picture.Data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void ReadThroughDecoder(benchmark::State& state, const std::filesystem::path& path, bool pixels) {
    for (auto _ : state) {
        const auto picture = halvorn::RawReader::Load(path, pixels);
        benchmark::DoNotOptimize(picture.Data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void Register() {
    for (const char* sample : Samples) {
        const auto path = SampleFolder() / sample;
        for (const bool pixels : {true, false}) {
            const auto name = fmt::format("{}/{}", sample, Mode(pixels));
            benchmark::RegisterBenchmark(("InProcess/" + name).c_str(), ReadInProcess, path, pixels)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("ThroughDecoder/" + name).c_str(), ReadThroughDecoder, path, pixels)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

// Each sample's decoder time over its in-process time, then the same over all samples together.
void PrintRatios(const halvorn::bench::BenchTimes& times) {
    for (const bool pixels : {true, false}) {
        double inProcess = 0;
        double throughDecoder = 0;
        for (const char* sample : Samples) {
            const auto name = fmt::format("{}/{}/real_time", sample, Mode(pixels));
            const auto mine = times.find("ThroughDecoder/" + name);
            const auto peer = times.find("InProcess/" + name);
            if (mine == times.end() || peer == times.end()) {
                continue;
            }
            inProcess += peer->second;
            throughDecoder += mine->second;
            fmt::print("{:<24} {}: {:8.2f} ms in process, {:8.2f} ms through the decoder: {:.2f} of in-process\n",
                       sample, Mode(pixels), peer->second, mine->second, mine->second / peer->second);
        }
        if (inProcess > 0) {
            fmt::print("all samples {}: the decoder takes {:.2f} of the in-process time\n", Mode(pixels),
                       throughDecoder / inProcess);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!std::filesystem::exists(SampleFolder())) {
        fmt::print("The shared RAW samples are absent ({}): nothing to time.\n", SampleFolder().string());
        return 0;
    }
    if (const auto& reason = halvorn::LibRawNative::Unavailable()) {
        fmt::print("RAW files cannot be read in this build: {}.\n", *reason);
        return 0;
    }
    Register();
    return halvorn::bench::RunAndSummarise(
        argc, argv, [] {}, PrintRatios);
}
