// Calibrating a 6000 x 4000 frame with a dark, a flat and 5,000 hot pixels, against reading the same size of frame
// from a 16-bit FITS file in the same run.
#include "support/FrameReadPeer.h"

#include "stacking/CalibrationMasters.h"

#include <algorithm>

namespace {

using namespace halvorn;

constexpr std::size_t HotPixels = 5000;

CalibrationMasters MakeMasters() {
    FloatBuffer flat = bench::NoisyPlane(17);
    for (float& value : flat) {
        value /= 1000.0f;
    }
    auto defects = std::make_shared<std::vector<std::uint8_t>>(bench::PeerSamples, 0);
    for (std::size_t k = 0; k < HotPixels; ++k) {
        (*defects)[(k * 2654435761u) % bench::PeerSamples] = 1;
    }
    return CalibrationMasters{.Dark = std::make_shared<const FloatBuffer>(bench::NoisyPlane(19)),
                              .Flat = std::make_shared<const FloatBuffer>(std::move(flat)),
                              .Defects = std::move(defects),
                              .Notes = {},
                              .Width = bench::PeerWidth,
                              .Height = bench::PeerHeight,
                              .HasDark = true};
}

struct Data {
    bench::FrameReadPeer Peer{"calibrate"};
    CalibrationMasters Masters = MakeMasters();
    FloatBuffer Light = bench::NoisyPlane(23);
    FloatBuffer Frame = FloatBuffer(bench::PeerSamples);
};

Data& TheData() {
    static Data data;
    return data;
}

void Apply(benchmark::State& state) {
    Data& data = TheData();
    for (auto _ : state) {
        // The copy of the light is part of the cost a stacker does not pay, so it is kept out of the timing.
        state.PauseTiming();
        std::copy(data.Light.begin(), data.Light.end(), data.Frame.begin());
        state.ResumeTiming();
        data.Masters.Apply(data.Frame, bench::PeerWidth, bench::PeerHeight);
        benchmark::DoNotOptimize(data.Frame.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * bench::PeerSamples);
}

void ReadFrame(benchmark::State& state) {
    TheData().Peer.Time(state);
}

BENCHMARK(Apply)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunAgainstRead(argc, argv, [] { TheData(); }, {{"Apply/real_time", 1.0}});
}
