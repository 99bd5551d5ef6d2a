// A workflow's spill of a 6000 x 4000 colour picture (its thumbnail, the sky numbers and the cache file), timed next
// to writing the same planes as a FITS file alone (what the cache file costs without the thumbnail); and a fully
// fresh re-run of a 40-step workflow, which only compares stamps.
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"

#include "common/PartFile.h"
#include "pictures/FitsWriter.h"
#include "workflow/graph/StepTools.h"
#include "workflow/graph/Workflow.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <random>
#include <span>
#include <vector>

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr std::size_t Samples = static_cast<std::size_t>(Width) * Height;
constexpr int ChainLength = 40;

// Refuses to run any tool and reports none missing. The chain below gives each node its own Run
// function instead.
class NoTools : public halvorn::StepTools {
public:
    bool CanRun(std::string_view) const override { return false; }
    std::string NameOf(std::string_view id) const override { return std::string(id); }
    std::string Missing(std::string_view) const override { return {}; }
};

// The folder is made on the first call and removed when the static is destroyed at normal exit.
halvorn::bench::BenchFolder& Folder() {
    static halvorn::bench::BenchFolder folder("workflow");
    return folder;
}

// Filled once by MakePicture and read by both SpillColour and WriteFitsAlone, so the two timings
// are of the same samples.
std::vector<std::vector<float>>& Planes() {
    static std::vector<std::vector<float>> planes;
    return planes;
}

void MakePicture() {
    std::mt19937 random(3);
    for (float sky : {0.12F, 0.10F, 0.08F}) {
        std::normal_distribution<float> noise(sky, 0.004F);
        std::vector<float> plane(Samples);
        for (float& value : plane) {
            value = noise(random);
        }
        // Sets 2,407 single bright samples a plane, at the same indices in all three. As 9973 is
        // not a multiple of the width, they fall in different columns: index 9973 is column 3973
        // of row 1.
        for (std::size_t i = 0; i < Samples; i += 9973) {
            plane[i] = 0.9F;
        }
        Planes().push_back(std::move(plane));
    }
}

void SpillColour(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass spills a newly made picture. Making it and deleting its cache both happen with
        // the clock paused, which leaves Spill alone in the timing.
        auto picture = halvorn::WorkPicture::Of("bench", Planes(), Width, Height, false);
        state.ResumeTiming();
        picture->Spill(Folder().Path(), std::nullopt);
        state.PauseTiming();
        picture->DeleteCache();
        state.ResumeTiming();
    }
    // Counts the float samples, 24,000,000 * 3 * 4 = 288,000,000 bytes a pass, whatever the size
    // on disk. WriteFitsAlone uses the same figure, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Samples * 3 * sizeof(float)));
}

void WriteFitsAlone(benchmark::State& state) {
    const std::vector<std::span<const float>> spans(Planes().begin(), Planes().end());
    const auto path = Folder() / "peer.fits";
    for (auto _ : state) {
        // The lambda writes to the path it is handed, not to the final one, and the timing covers
        // all of WriteThroughPart, not just the FITS writing.
        halvorn::WriteThroughPart(path, [&](const std::filesystem::path& part) {
            halvorn::FitsWriter::WritePlanes(part, spans, Width, Height);
        });
        state.PauseTiming();
        // Removed off the clock, so each pass starts without the file.
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Samples * 3 * sizeof(float)));
}

// The doubled braces print as single ones, so the default reads "Blur { Amount = 0.5 }". Each node
// of the chain gets these same options.
struct Blur {
    double Amount = 0.5;
    std::string ToString() const { return fmt::format("Blur {{ Amount = {} }}", Amount); }
};

void FreshRerun(benchmark::State& state) {
    NoTools tools;
    halvorn::Workflow workflow(tools);
    workflow.Folder = Folder() / "chain";
    for (int i = 0; i < ChainLength; ++i) {
        halvorn::WorkNode node;
        node.Id = fmt::format("s{}", i);
        node.Title = node.Id;
        node.Kind = i == 0 ? halvorn::NodeKind::Input : halvorn::NodeKind::Process;
        node.Options = halvorn::StepOptions::Of(Blur{});
        // Node s0 has no input; each later one reads the node before it, so s39 depends on the
        // whole chain. The port must match the "main" key of the map that Run returns.
        if (i > 0) {
            node.SetInput("in", halvorn::Edge{.From = fmt::format("s{}", i - 1), .Port = "main"});
        }
        node.Run = [](halvorn::NodeRun&, const halvorn::StepOptions&) {
            return halvorn::PictureMap{
                {"main", halvorn::WorkPicture::Of("p", {std::vector<float>(64 * 64, 0.1F)}, 64, 64, false)}};
        };
        workflow.Nodes.push_back(std::move(node));
    }
    const std::string target = fmt::format("s{}", ChainLength - 1);
    // This call comes before the timing loop, so the timed calls repeat a request already made,
    // with the nodes, options and target unchanged.
    workflow.RunAsync(target, {}, {}, {}, false);
    for (auto _ : state) {
        workflow.RunAsync(target, {}, {}, {}, false);
    }
    // Counts steps, 40 a call, so the reported rate is steps a second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ChainLength));
}

// Prints nothing unless both runs have a time, as when the command line picks just one. A spill of
// 300 ms against 200 ms for the file gives 1.50.
void Summarise(const halvorn::bench::BenchTimes& times) {
    const auto mine = halvorn::bench::TimeOf(times, "SpillColour");
    const auto peer = halvorn::bench::TimeOf(times, "WriteFitsAlone");
    if (mine && peer) {
        fmt::print("spill: {:.0f} ms, the FITS file alone: {:.0f} ms: {:.2f} times the file\n", *mine, *peer,
                   *mine / *peer);
    }
}

} // namespace

int main(int argc, char** argv) {
    // This and WriteFitsAlone must keep the same unit, since Summarise divides their times as
    // reported and labels them ms.
    benchmark::RegisterBenchmark("SpillColour", SpillColour)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("WriteFitsAlone", WriteFitsAlone)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    // Has no fixed iteration count, so the library chooses one.
    benchmark::RegisterBenchmark("FreshRerun", FreshRerun)->UseRealTime()->Unit(benchmark::kMicrosecond);
    // MakePicture runs whichever benchmarks are chosen, even for FreshRerun alone, which does not
    // use the planes.
    return halvorn::bench::RunAndSummarise(argc, argv, MakePicture, Summarise);
}
