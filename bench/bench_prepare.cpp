// The stacker's preparation of a 6000 x 4000 16-bit mosaic (processor::Prepare: calibration with a dark and a
// flat, the search for lone hot and cold pixels, the super-pixel debayer and the luminance), against reading the
// same mosaic from the page cache as the stacker reads it (processor::Open), in the same run. The goal is at most
// 1.5 times the read's time for the frames after a stack's first; the first frame, whose pattern is also judged on
// its cleaned mosaic, is timed beside them.
#include "support/FrameReadPeer.h"
#include "support/GaussianStars.h"

#include "pictures/FrameBuffers.h"
#include "stacking/CalibrationMasters.h"
#include "stacking/FrameStacker.h"
#include "stacking/processor/DefectSearch.h"
#include "stacking/processor/FrameOpening.h"
#include "stacking/processor/FrameStackerLoaded.h"
#include "stacking/processor/FrameStackerOpening.h"

#include <optional>

namespace {

using namespace halvorn;

struct Data {
    bench::BenchFolder Folder{"prepare-mosaic"};
    std::filesystem::path Mosaic = Folder / "mosaic.fits";
    CalibrationMasters Masters;

    Data() {
        std::vector<std::vector<float>> planes(1, std::vector<float>(bench::PeerSamples));
        FloatBuffer noisy = bench::NoisyPlane(5);
        std::copy(noisy.begin(), noisy.end(), planes[0].begin());
        bench::AddGaussianStars(planes, bench::PeerWidth, bench::PeerHeight, 3000, 300, 30000);
        FitsImage image;
        image.Header = MakeCaseInsensitiveHeader();
        image.Header["BAYERPAT"] = "RGGB";
        image.RawWidth = bench::PeerWidth;
        image.Width = bench::PeerWidth / 2;
        image.Height = bench::PeerHeight / 2;
        image.Raw = FloatBuffer(planes[0].begin(), planes[0].end());
        // A thousand hot pixels for the search to find.
        for (std::size_t i = 0; i < 1000; ++i) {
            image.Raw[(i * 2654435761u) % bench::PeerSamples] = 60000;
        }
        testing::WriteSyntheticFits(Mosaic, image, testing::FitsSamples::UnsignedShort);
        Masters.Width = bench::PeerWidth;
        Masters.Height = bench::PeerHeight;
        Masters.Mosaic = true;
        Masters.Dark = std::make_shared<const FloatBuffer>(bench::PeerSamples, 100.0f);
        Masters.Flat = std::make_shared<const FloatBuffer>(bench::PeerSamples, 1.0f);
        Masters.HasDark = true;
    }
};

Data& TheData() {
    static Data data;
    return data;
}

// Prepares the mosaic again and again with the layout as given: none for the stack's first frame, whose pattern is
// judged on its cleaned mosaic, else the stack's layout, as every later frame is prepared.
void PrepareWith(benchmark::State& state, const std::optional<BayerLayout>& stackLayout) {
    const Data& data = TheData();
    for (auto _ : state) {
        state.PauseTiming();
        processor::Opening opening = processor::Open(data.Mosaic.string(), true);
        std::optional<BayerLayout> layout = stackLayout;
        state.ResumeTiming();
        processor::Loaded loaded = processor::Prepare(opening.Image, true, &data.Masters, layout, nullptr, false);
        benchmark::DoNotOptimize(loaded.Luminance->data());
        state.PauseTiming();
        loaded.Release();
        opening.Image->Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * bench::PeerSamples);
}

// Every frame of a stack but its first, with the layout the first one set: the cost a stack pays per frame.
void Prepare(benchmark::State& state) {
    const Data& data = TheData();
    std::optional<BayerLayout> layout;
    processor::Opening first = processor::Open(data.Mosaic.string(), true);
    processor::Prepare(first.Image, true, &data.Masters, layout, nullptr, false).Release();
    first.Image->Release();
    PrepareWith(state, layout);
}

// The stack's first frame, once a stack.
void PrepareFirstFrame(benchmark::State& state) {
    PrepareWith(state, std::nullopt);
}

void CleanDefects(benchmark::State& state) {
    FloatBuffer mosaic = bench::NoisyPlane(9);
    for (auto _ : state) {
        benchmark::DoNotOptimize(processor::CleanIsolatedDefectsCpu(mosaic, bench::PeerWidth, bench::PeerHeight, 2, 6));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * bench::PeerSamples);
}

// The search alone on one thread, over the 16 rows of one band of the mosaic with the two rows it reads above and
// below, as Prepare searches a band in its scratch: the arithmetic per pixel, without the memory of a whole frame.
void SearchBand(benchmark::State& state) {
    constexpr int BandRows = 16;
    constexpr int Margin = 2;
    const FloatBuffer mosaic = bench::NoisyPlane(9);
    const std::span<const float> band(mosaic.data(),
                                      static_cast<std::size_t>(bench::PeerWidth) * (BandRows + 2 * Margin));
    std::vector<std::pair<std::size_t, float>> found;
    for (auto _ : state) {
        found.clear();
        processor::FindIsolatedDefects({.Data = band, .Width = bench::PeerWidth, .Step = 2, .Threshold = 6}, Margin,
                                       Margin + BandRows, found);
        benchmark::DoNotOptimize(found.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * bench::PeerWidth * BandRows);
}

void ReadFrame(benchmark::State& state) {
    const Data& data = TheData();
    for (auto _ : state) {
        processor::Opening opening = processor::Open(data.Mosaic.string(), true);
        benchmark::DoNotOptimize(opening.Image->Raw.data());
        opening.Image->Release();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * bench::PeerSamples);
}

BENCHMARK(Prepare)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PrepareFirstFrame)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CleanDefects)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SearchBand)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReadFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunAgainstRead(argc, argv, [] { TheData(); }, {{"Prepare/real_time", 1.5}});
}
