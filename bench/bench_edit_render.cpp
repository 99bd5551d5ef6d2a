// The editor's renders of a 6000 x 4000 colour stack with a stars layer: the 1600-wide preview with the default
// looks and with local tone, multiscale compression and star reduction on, a 1600 x 1000 window at 1:1, the full
// 16-bit picture, and its TIFF file; each printed next to reading the stack from FITS in the same run, and the TIFF
// file next to writing the same bytes with one plain write call. The screen renders are timed twice: again with the
// same look (the pipeline keeps their maps, as after a change of colour or curves) and with the maps made again
// (a change of tone or star reduction: "...NewMaps").
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/GaussianStars.h"
#include "support/StackReadPeer.h"

#include "edit/EditPipeline.h"
#include "edit/TiffWriter.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using namespace halvorn;

constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr std::size_t Samples = static_cast<std::size_t>(Width) * Height;
constexpr int PreviewSize = 1600;
constexpr int StarCount = 3000;

EditLayer::PlaneList SkyPlanes() {
    EditLayer::PlaneList planes(3, std::vector<float>(Samples));
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.0f, 0.002f);
    const float skies[3] = {0.052f, 0.05f, 0.047f};
    for (std::size_t i = 0; i < Samples; ++i) {
        const float y = static_cast<float>(i / Width) / Height;
        for (std::size_t c = 0; c < 3; ++c) {
            planes[c][i] = skies[c] + 0.01f * y + noise(random);
        }
    }
    bench::AddGaussianStars(planes, Width, Height, StarCount / 10, 0.01, 0.2);
    return planes;
}

EditLayer::PlaneList StarPlanes() {
    EditLayer::PlaneList planes(3, std::vector<float>(Samples));
    bench::AddGaussianStars(planes, Width, Height, StarCount, 0.02, 0.9);
    for (std::size_t i = 0; i < Samples; ++i) {
        planes[0][i] *= 1.1f;
        planes[2][i] *= 0.8f;
    }
    return planes;
}

std::unique_ptr<EditPipeline> Pipeline(const EditLayer::PlaneList& sky, const EditLayer::PlaneList& stars, bool heavy) {
    auto pipeline = std::make_unique<EditPipeline>(std::make_shared<EditLayer>(sky, Width, Height, PreviewSize, false));
    pipeline->SetStars(std::make_shared<EditLayer>(stars, Width, Height, PreviewSize, true));
    if (heavy) {
        LayerLook look = pipeline->Look();
        look.Shadows = 0.4;
        look.Highlights = -0.3;
        look.FineDetail = 0.3;
        look.DarkStructures = 0.3;
        look.HighlightCompress = 0.6;
        pipeline->SetLook(look);
        LayerLook starsLook = pipeline->StarsLook();
        starsLook.StarReduce = 0.5;
        pipeline->SetStarsLook(starsLook);
    }
    pipeline->RenderPreview(); // the fits and the tone mask are made once, as in the editor
    return pipeline;
}

struct Data {
    bench::BenchFolder Folder{"edit-render"};
    std::unique_ptr<EditPipeline> Plain;
    std::unique_ptr<EditPipeline> Heavy;

    Data() {
        const EditLayer::PlaneList sky = SkyPlanes();
        const EditLayer::PlaneList stars = StarPlanes();
        const std::vector<std::span<const float>> spans(sky.begin(), sky.end());
        FitsWriter::WritePlanes(StackPath(), spans, Width, Height);
        Plain = Pipeline(sky, stars, false);
        Heavy = Pipeline(sky, stars, true);
    }

    std::filesystem::path StackPath() const { return Folder / "stack.fits"; }

    // The full picture the TIFF benchmarks write, rendered when first asked for.
    const StretchedImage& Full() {
        if (!m_full) {
            m_full = Plain->RenderFull();
        }
        return *m_full;
    }

private:
    std::optional<StretchedImage> m_full;
};

Data& TheData() {
    static Data data;
    return data;
}

void Preview(benchmark::State& state) {
    EditPipeline& pipeline = *TheData().Plain;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pipeline.RenderPreview().Pixels.data());
    }
}

void PreviewHeavy(benchmark::State& state) {
    EditPipeline& pipeline = *TheData().Heavy;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pipeline.RenderPreview().Pixels.data());
    }
}

void Crop(benchmark::State& state) {
    EditPipeline& pipeline = *TheData().Plain;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pipeline.RenderCrop(2200, 1500, 1600, 1000).Pixels.data());
    }
}

// Renders with both layers' maps made again each time: the picture's multiscale compression (the heavy look's
// shadows) and the stars' core softness (star reduction) step by a hair, as a slider moves them. The looks are put
// back at the end.
template <typename Render>
void WithNewMaps(benchmark::State& state, EditPipeline& pipeline, bool heavy, const Render& render) {
    const LayerLook look = pipeline.Look();
    const LayerLook starsLook = pipeline.StarsLook();
    int step = 0;
    for (auto _ : state) {
        const double hair = 0.0001 * (++step % 2);
        LayerLook moved = look;
        LayerLook starsMoved = starsLook;
        (heavy ? moved.Shadows : moved.HighlightCompress) += hair;
        (heavy ? starsMoved.StarReduce : starsMoved.CoreSoftness) += hair;
        pipeline.SetLook(moved);
        pipeline.SetStarsLook(starsMoved);
        benchmark::DoNotOptimize(render(pipeline).Pixels.data());
    }
    pipeline.SetLook(look);
    pipeline.SetStarsLook(starsLook);
}

void PreviewNewMaps(benchmark::State& state) {
    WithNewMaps(state, *TheData().Plain, false, [](EditPipeline& pipeline) { return pipeline.RenderPreview(); });
}

void PreviewHeavyNewMaps(benchmark::State& state) {
    WithNewMaps(state, *TheData().Heavy, true, [](EditPipeline& pipeline) { return pipeline.RenderPreview(); });
}

void CropNewMaps(benchmark::State& state) {
    WithNewMaps(state, *TheData().Plain, false,
                [](EditPipeline& pipeline) { return pipeline.RenderCrop(2200, 1500, 1600, 1000); });
}

void Full(benchmark::State& state) {
    EditPipeline& pipeline = *TheData().Plain;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pipeline.RenderFull().Pixels.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Samples));
}

void WriteTiff(benchmark::State& state) {
    Data& data = TheData();
    const StretchedImage& full = data.Full();
    for (auto _ : state) {
        TiffWriter::Write(data.Folder / "full.tif", full);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(full.Pixels.size() * 2));
}

// The peer of the TIFF file: the same bytes in one write call.
void WritePlain(benchmark::State& state) {
    Data& data = TheData();
    const StretchedImage& full = data.Full();
    const std::size_t bytes = full.Pixels.size() * 2;
    for (auto _ : state) {
        const int file = ::open((data.Folder / "plain.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (file < 0 || ::write(file, full.Pixels.data(), bytes) != static_cast<ssize_t>(bytes)) {
            throw std::runtime_error("cannot write the plain file");
        }
        ::close(file);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void ReadStack(benchmark::State& state) {
    halvorn::bench::TimeStackRead(state, TheData().StackPath(), static_cast<std::int64_t>(Samples));
}

BENCHMARK(Preview)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewHeavy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Crop)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewNewMaps)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewHeavyNewMaps)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CropNewMaps)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Full)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WriteTiff)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WritePlain)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadStack)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunAndSummarise(
        argc, argv, [] { TheData(); },
        [](const bench::BenchTimes& times) {
            const auto time = [&](const char* name) {
                const auto found = times.find(fmt::format("{}/real_time", name));
                return found == times.end() ? -1.0 : found->second;
            };
            const double read = time("ReadStack");
            fmt::print("ReadStack {:.0f} ms (the peer)\n", read);
            fmt::print("Maps kept: Preview {:.1f} ms (target 30), heavy {:.1f} ms (target 60), Crop {:.1f} ms (target "
                       "30)\n",
                       time("Preview"), time("PreviewHeavy"), time("Crop"));
            fmt::print("Maps made again: Preview {:.1f} ms (target 30), heavy {:.1f} ms (target 60), Crop {:.1f} ms "
                       "(target 30)\n",
                       time("PreviewNewMaps"), time("PreviewHeavyNewMaps"), time("CropNewMaps"));
            fmt::print("Full {:.0f} ms (target 1500), {:.2f} of the read's time (target at most 4)\n", time("Full"),
                       time("Full") / read);
            fmt::print("WriteTiff {:.0f} ms, {:.2f} of one plain write of the same bytes ({:.0f} ms; target at most "
                       "1)\n",
                       time("WriteTiff"), time("WriteTiff") / time("WritePlain"), time("WritePlain"));
        });
}
