// Super-pixel and bilinear debayering of a 6000 x 4000 mosaic, against reading the same size of frame from a
// 16-bit FITS file in the same run.
#include "support/FrameReadPeer.h"

#include "pictures/Debayer.h"
#include "pictures/FrameBuffers.h"

namespace {

using namespace halvorn;

struct Data {
    bench::FrameReadPeer Peer{"debayer"};
    FloatBuffer Mosaic = bench::NoisyPlane(13);
};

Data& TheData() {
    static Data data;
    return data;
}

// The plain form of a debayer: planes only.
using PlanesOnly = std::vector<FloatBuffer> (*)(std::span<const float>, int, int, const BayerLayout&);

template <PlanesOnly Method> void Debayered(benchmark::State& state) {
    const Data& data = TheData();
    for (auto _ : state) {
        auto planes = Method(data.Mosaic, bench::PeerWidth, bench::PeerHeight, BayerLayout{});
        benchmark::DoNotOptimize(planes[0].data());
        for (auto& plane : planes) {
            FrameBuffers::Return(std::move(plane));
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * bench::PeerSamples);
}

void SuperPixel(benchmark::State& state) {
    Debayered<&Debayer::SuperPixel>(state);
}

void Bilinear(benchmark::State& state) {
    Debayered<&Debayer::Bilinear>(state);
}

void ReadFrame(benchmark::State& state) {
    TheData().Peer.Time(state);
}

BENCHMARK(SuperPixel)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Bilinear)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunAgainstRead(argc, argv, [] { TheData(); },
                                 {{"SuperPixel/real_time", 1.0}, {"Bilinear/real_time", 1.0}});
}
