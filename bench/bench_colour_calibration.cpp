// The star colour calibration of a 6000 x 4000 colour picture with 1,500 stars, its catalogue already in the cache:
// the star measurement, the catalogue fit against 1,800 projected stars, the stellar-locus fit and the scaling of
// the planes, each on its own and the whole calibration, next to a plain copy of the three planes.
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"
#include "support/GaussianStars.h"

#include "common/NumberCulture.h"
#include "process/GaiaCone.h"
#include "process/GaiaConeQuery.h"
#include "process/SpccGainFits.h"
#include "process/StarColourCalibrator.h"
#include "process/StarColourMeasure.h"
#include "process/StarColourScaling.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr std::size_t Samples = static_cast<std::size_t>(Width) * Height;
constexpr int StarCount = 1500;

halvorn::bench::BenchFolder& Folder() {
    static halvorn::bench::BenchFolder folder("colour-calibration");
    return folder;
}

// Null until Prepare has run, so the benchmarks here depend on it having been called first.
std::unique_ptr<halvorn::EditLayer>& Picture() {
    static std::unique_ptr<halvorn::EditLayer> layer;
    return layer;
}

// An unrotated plate of 1.5 arcseconds per pixel, about 7.27e-6 radians in the matrix terms. The
// field is 6000 x 1.5 / 3600 = 2.5 degrees wide and 1.67 high. The negative CdXX makes right
// ascension grow towards the left, as on the sky with north up.
halvorn::PlateSolution Plate() {
    halvorn::PlateSolution plate;
    plate.RaDeg = 150;
    plate.DecDeg = 20;
    plate.PixelScaleArcsec = 1.5;
    plate.FovWidthDeg = Width * 1.5 / 3600.0;
    plate.FovHeightDeg = Height * 1.5 / 3600.0;
    plate.SensorWidth = Width;
    plate.SensorHeight = Height;
    plate.CdXX = -1.5 * std::numbers::pi / (180.0 * 3600.0);
    plate.CdYY = 1.5 * std::numbers::pi / (180.0 * 3600.0);
    return plate;
}

std::vector<halvorn::StarColorSample>& Measured() {
    static std::vector<halvorn::StarColorSample> samples;
    return samples;
}

std::vector<halvorn::GaiaCatalogStar>& Catalogue() {
    static std::vector<halvorn::GaiaCatalogStar> stars;
    return stars;
}

// The steps build on each other: the picture is made first, its stars are measured, the catalogue
// is laid over their positions, and that catalogue is kept both in memory for FitCatalogue and as
// a cache file for Calibrate.
void Prepare() {
    std::vector<std::vector<float>> planes(3, std::vector<float>(Samples));
    // The fixed seed repeats the same noise and field stars on every run, so times can be compared
    // between runs.
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.1F, 0.002F);
    for (auto& plane : planes) {
        for (float& value : plane) {
            value = noise(random);
        }
    }
    halvorn::bench::AddGaussianStars(planes, Width, Height, StarCount, 0.05, 0.8);
    // Done after the stars are added, so the cast scales stars and sky alike: the sky of the first
    // plane goes from 0.1 to 0.11.
    for (float& value : planes[0]) {
        value *= 1.1F; // a red cast to take out
    }
    // The planes are moved into the layer, so from here on they must be read through Picture().
    Picture() = std::make_unique<halvorn::EditLayer>(std::move(planes), Width, Height, 1024, false);
    const auto sky = halvorn::StarColorCalibration::SkyOf(Picture()->Planes(), Width, Height);
    Measured() = *halvorn::StarColorCalibration::MeasureStarList(Picture()->Planes(), Width, Height, false, sky.Sky,
                                                                  sky.Noise, {});
    // The catalogue: the measured stars, then field stars elsewhere, up to the query's 1,800.
    const halvorn::PlateSolution plate = Plate();
    const halvorn::Wcs wcs = plate.ToWcs();
    std::uniform_real_distribution<double> x(10, Width - 10);
    std::uniform_real_distribution<double> y(10, Height - 10);
    // The radius is 0.55 of the field's diagonal, slightly more than the half that reaches the
    // corners: hypot(2.5, 1.67) is about 3.0 degrees, which gives 1.65. The same expression is
    // used for the file's path below, and the two must stay in step.
    std::string text = halvorn::GaiaCone::CacheHeader(plate.RaDeg, plate.DecDeg,
                                                      0.55 * std::hypot(plate.FovWidthDeg, plate.FovHeightDeg)) +
                       "\n";
    for (std::size_t i = 0; i < 1800; ++i) {
        // With 1,400 measured stars, entries 0 to 1399 sit exactly on them and the last 400 fall
        // at random places. Measured stars beyond 1,800 would get no entry.
        const bool measured = i < Measured().size();
        const auto sky = wcs.PixelToSky(measured ? Measured()[i].X : x(random), measured ? Measured()[i].Y : y(random));
        // PixelToSky answers in radians, while the catalogue holds degrees.
        Catalogue().push_back({sky.Ra * 180 / std::numbers::pi, sky.Dec * 180 / std::numbers::pi, 12, 0.9, {}, {}});
        // The same star as a line of the cache file. Nine decimals of a degree are a few
        // millionths of an arcsecond, far below a pixel, so rounding does not disturb the
        // matching. The trailing tabs leave two fields empty, like the two empty values above.
        text += fmt::format("{:.9f}\t{:.9f}\t12\t0.9\t\t\n", Catalogue().back().RaDeg, Catalogue().back().DecDeg);
    }
    const auto path = *halvorn::GaiaCone::CachePath(Folder().Path(), plate.RaDeg, plate.DecDeg,
                                                    halvorn::GaiaCone::ClampedRadius(
                                                        0.55 * std::hypot(plate.FovWidthDeg, plate.FovHeightDeg)));
    // An ofstream does not create folders, and without this it would fail without throwing.
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on file before a
    // benchmark reads it.
    std::ofstream(path) << text;
}

void SetPixels(benchmark::State& state) {
    // Counts picture positions, 24 million per iteration, not the samples of all three planes.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Samples));
}

void Calibrate(benchmark::State& state) {
    // With no hosts listed, the stars have to come from the cache file that Prepare wrote.
    const halvorn::GaiaConeQuery catalogue({.Hosts = {}, .DataFolder = Folder().Path()});
    const halvorn::StarColourCalibrator calibrator(nullptr, catalogue, halvorn::NumberCulture::Invariant());
    for (auto _ : state) {
        const auto result = calibrator.Calibrate(*Picture(), nullptr, 1024, Plate(), std::nullopt, {}, {});
        // Zero when the calibration gave no result or no matches. Look at this counter before
        // trusting the time, since a run that stopped early would look fast.
        state.counters["Matches"] = result && result->Matches ? static_cast<double>(result->Matches->size()) : 0;
    }
    SetPixels(state);
}

void MeasureStars(benchmark::State& state) {
    // The sky is found once, outside the loop, so only the star measurement is timed.
    const auto sky = halvorn::StarColorCalibration::SkyOf(Picture()->Planes(), Width, Height);
    for (auto _ : state) {
        benchmark::DoNotOptimize(halvorn::StarColorCalibration::MeasureStarList(Picture()->Planes(), Width, Height,
                                                                                 false, sky.Sky, sky.Noise, {}));
    }
    SetPixels(state);
}

void FitCatalogue(benchmark::State& state) {
    for (auto _ : state) {
        // Works on the lists in memory, so no file reading is in this time.
        benchmark::DoNotOptimize(halvorn::SpccCalibration::FitCatalogGains(Measured(), Plate(), Catalogue(), Width,
                                                                            Height, {}));
    }
}

void FitLocus(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(halvorn::SpccCalibration::FitStellarLocusGains(Measured(), {}));
    }
}

void Scale(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(halvorn::StarColorCalibration::Scaled(*Picture(), 0.9, 1.05, 1024, true));
    }
    SetPixels(state);
}

void CopyPlanes(benchmark::State& state) {
    for (auto _ : state) {
        // Allocating and freeing the copy is part of the time, as it happens inside the loop.
        halvorn::EditLayer::PlaneList copy = Picture()->Planes();
        benchmark::DoNotOptimize(copy);
    }
    SetPixels(state);
}

void Summarise(const halvorn::bench::BenchTimes& times) {
    // These names must match those registered in main. If either has no time, for example because
    // a filter left it out, nothing is printed.
    const auto mine = halvorn::bench::TimeOf(times, "Calibrate");
    const auto peer = halvorn::bench::TimeOf(times, "CopyPlanes");
    if (mine && peer) {
        fmt::print("colour calibration: {:.0f} ms, plane copy: {:.0f} ms ({:.1f} times)\n", *mine, *peer,
                   *mine / *peer);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Real time is used because CPU time would by default count the calling thread alone and miss
    // work done on others.
    benchmark::RegisterBenchmark("Calibrate", Calibrate)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CopyPlanes", CopyPlanes)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MeasureStars", MeasureStars)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FitCatalogue", FitCatalogue)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FitLocus", FitLocus)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Scale", Scale)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
    return halvorn::bench::RunAndSummarise(argc, argv, Prepare, Summarise);
}
