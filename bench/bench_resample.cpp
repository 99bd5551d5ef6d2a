// One 6000 x 4000 float plane through a small rotation and a sub-pixel shift with Lanczos-3, against reading the
// same size of frame from a 16-bit FITS file in the same run.
#include "support/FrameReadPeer.h"

#include "stacking/Resampler.h"

#include <cmath>
#include <numbers>

namespace {

using namespace halvorn;

// Times resampling a noisy plane through a small turn and shift next to reading a frame of the
// same size. Both benchmarks share one Data object, made on first use, so each timed resampling
// writes into the same output buffer.
struct Data {
    bench::FrameReadPeer Peer{"resample"};
    FloatBuffer Plane = bench::NoisyPlane(11);
    FloatBuffer Output = FloatBuffer(bench::PeerSamples);
};

Data& TheData() {
    static Data data;
    return data;
}

void Resample(benchmark::State& state) {
    Data& data = TheData();
    const double radians = 0.4 * std::numbers::pi / 180;
    // The scale is 1, as cos² + sin² = 1. The sine of 0.4 degrees is about 0.007, so over 6,000
    // pixels the source drifts by some 42 rows.
    const SimilarityTransform turn{
        .Ar = std::cos(radians), .Ai = std::sin(radians), .Br = 12.37, .Bi = -8.61, .Sx = 0, .Sy = 0};
    const SimilarityTransform map = Resampler::SourceOf(turn, 0, 0);
    for (auto _ : state) {
        Resampler::ResampleRows({.Samples = data.Plane,
                                 .Width = bench::PeerWidth,
                                 .Height = bench::PeerHeight,
                                 .Map = map,
                                 .Undershoot = 50.0f},
                                0, bench::PeerHeight, 0, bench::PeerWidth, data.Output);
        benchmark::DoNotOptimize(data.Output.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * bench::PeerSamples);
}

void ReadFrame(benchmark::State& state) {
    TheData().Peer.Time(state);
}

BENCHMARK(Resample)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // UseRealTime adds "/real_time" to the benchmark's name, so the key here must carry it too.
    return bench::RunAgainstRead(argc, argv, [] { TheData(); }, {{"Resample/real_time", 1.5}});
}
