/*
 * Runs five small kernels on an accelerator and compares their results with values known
 * beforehand. The checks share one pattern: upload an input where one is needed, launch on the
 * default stream, synchronise, read back and pass the comparison to Expect, which throws on a
 * mismatch. The inputs are chosen so that the results are exact in single precision or round in a
 * known way, which lets the comparisons use plain equality.
 */
#include "VerifyAccelerator.h"

#include "Accelerator.h"
#include "ComputeException.h"
#include "DeviceTypes.h"

#include <algorithm>
#include <cstdint>
#include <fmt/format.h>
#include <numeric>
#include <string_view>
#include <vector>

namespace tarnwick {

namespace {

// The expected sum and count in VerifyGroupSum are literals worked out for 256; a change here
// means working them out again.
constexpr std::size_t SumGroupSize = 256;
constexpr std::size_t TileSize = 16;
// Two tiles a side, so that groups with a non-zero origin are tested in both directions.
constexpr std::size_t TilePlaneWidth = 2 * TileSize;

// The host vector may be a temporary, since the stream's upload returns once that memory may be
// reused. The caller owns the buffer and keeps it alive until the launch using it has finished.
template <class T> DeviceBuffer Upload(Accelerator& accelerator, const std::vector<T>& host) {
    auto buffer = accelerator.AllocateOf<T>(host.size());
    accelerator.DefaultStream().Upload(std::span<const T>(host), buffer.View());
    return buffer;
}

void Expect(bool correct, const DeviceInfo& device, std::string_view check) {
    if (!correct) {
        throw ComputeException(fmt::format("{} computed wrong results in its {} check", device.Name, check));
    }
}

void VerifyIndexKernel(Accelerator& accelerator) {
    auto& stream = accelerator.DefaultStream();
    const auto view = accelerator.AllocateOf<float>(4);
    stream.Launch("VerifyKernel", LaunchExtent::Linear(4), {view.View()});
    accelerator.Synchronize();
    Expect(stream.Read<float>(view.View()) == std::vector<float>{0, 2, 4, 6}, accelerator.Info(), "index");
}

// A group of 256 items takes 512 samples, so the first group uses up the whole plane and the
// second must report 0 for both sum and count. Sample 0 adds nothing to the sum; only the count
// shows whether it was read.
void VerifyGroupSum(Accelerator& accelerator) {
    auto& stream = accelerator.DefaultStream();
    std::vector<float> samples(2 * SumGroupSize);
    std::iota(samples.begin(), samples.end(), 0.0f);
    const auto plane = Upload(accelerator, samples);
    const auto sums = accelerator.AllocateOf<float>(2);
    const auto counts = accelerator.AllocateOf<std::uint32_t>(2);
    stream.Launch("SumPlaneGroups", LaunchExtent::LinearGroups(2, SumGroupSize),
                  {plane.View(), static_cast<std::uint32_t>(samples.size()), sums.View(), counts.View()});
    accelerator.Synchronize();
    // The first run holds 0..511, a sum exact in single precision; the second run is past the end.
    Expect(stream.Read<float>(sums.View()) == std::vector<float>{130816, 0} &&
               stream.Read<std::uint32_t>(counts.View()) == std::vector<std::uint32_t>{512, 0},
           accelerator.Info(), "256-thread group");
}

void VerifyTile(Accelerator& accelerator) {
    auto& stream = accelerator.DefaultStream();
    std::vector<float> samples(TilePlaneWidth * TilePlaneWidth);
    // All 1024 samples differ, so an element that lands in the wrong place cannot pass by chance.
    std::iota(samples.begin(), samples.end(), 0.0f);
    const auto input = Upload(accelerator, samples);
    const auto output = accelerator.AllocateOf<float>(samples.size());
    stream.Launch("VerifyTileTranspose", LaunchExtent::PlaneGroups(2, 2, TileSize, TileSize),
                  {input.View(), output.View(), static_cast<std::int32_t>(TilePlaneWidth)});
    accelerator.Synchronize();
    const auto result = stream.Read<float>(output.View());
    bool correct = true;
    for (std::size_t y = 0; y < TilePlaneWidth; ++y) {
        for (std::size_t x = 0; x < TilePlaneWidth; ++x) {
            // Integer division rounds down to the tile's origin; the offsets within the tile then
            // swap axes. For x = 18, y = 5 the origin is (16, 0) and the source (21, 2), so the
            // expected value is 2 x 32 + 21 = 85.
            const std::size_t originX = x / TileSize * TileSize;
            const std::size_t originY = y / TileSize * TileSize;
            const std::size_t sourceX = originX + (y - originY);
            const std::size_t sourceY = originY + (x - originX);
            correct = correct && result[y * TilePlaneWidth + x] == samples[sourceY * TilePlaneWidth + sourceX];
        }
    }
    Expect(correct, accelerator.Info(), "16 x 16 group");
}

void VerifyDouble(Accelerator& accelerator) {
    auto& stream = accelerator.DefaultStream();
    // The offset is not a float: in single precision the first result would be 0, in double it is 0.5.
    constexpr double Offset = -16777215.5;
    const std::vector<float> samples{16777216.0f, 3.0f};
    const auto input = Upload(accelerator, samples);
    const auto output = accelerator.AllocateOf<float>(samples.size());
    // With Ar at 1 and the other terms at 0, the expected result is just the sample plus Br.
    // Passing the struct also tests how a structure argument reaches the kernel.
    const kernels::SimilarityTransform shift{.Ar = 1, .Ai = 0, .Br = Offset, .Bi = 0, .Sx = 0, .Sy = 0};
    stream.Launch("VerifyDouble", LaunchExtent::Linear(samples.size()),
                  {input.View(), output.View(), StructArgument::Of(shift)});
    accelerator.Synchronize();
    const auto result = stream.Read<float>(output.View());
    // The second sample tells the precisions apart as well: the double sum -16777212.5 rounds to
    // -16777212 as a float, while single precision throughout would give -16777213.
    Expect(result[0] == 0.5f && result[1] == static_cast<float>(3.0 + Offset), accelerator.Info(),
           "double precision");
}

void VerifyAppend(Accelerator& accelerator) {
    auto& stream = accelerator.DefaultStream();
    const std::vector<float> samples{1, 0, 1, 1, 0, 0, 1, 0};
    const auto input = Upload(accelerator, samples);
    // The shared counter starts at 0, so the first append goes to the first slot of the list.
    const auto count = Upload(accelerator, std::vector<std::uint32_t>{0});
    const auto list = accelerator.AllocateOf<std::uint32_t>(samples.size());
    stream.Launch("VerifyAppend", LaunchExtent::Linear(samples.size()),
                  {input.View(), count.View(), list.View(), static_cast<std::uint32_t>(samples.size())});
    accelerator.Synchronize();
    auto appended = stream.Read<std::uint32_t>(list.View());
    // The count comes from the device under test and may be wrong, so it can only shorten the
    // list, never grow it. A count of 5 would keep five entries and fail the comparison with four.
    appended.resize(std::min<std::size_t>(stream.Read<std::uint32_t>(count.View())[0], appended.size()));
    // Items append in no fixed order, so the indices of the non-zero samples are sorted before
    // they are compared.
    std::sort(appended.begin(), appended.end());
    Expect(appended == std::vector<std::uint32_t>{0, 2, 3, 6}, accelerator.Info(), "atomic append");
}

} // namespace

// The first failed check throws past the remaining ones, so the exception names that check alone.
void VerifyAccelerator(Accelerator& accelerator) {
    VerifyIndexKernel(accelerator);
    VerifyGroupSum(accelerator);
    VerifyTile(accelerator);
    VerifyDouble(accelerator);
    VerifyAppend(accelerator);
}

} // namespace tarnwick
