#include "Stage3GpuWarper.h"

#include "Stream.h"

#include "common/Lanczos3.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tarnwick {
namespace {

constexpr int LanczosReach = halvorn::Lanczos3Reach;
// The Lanczos launch's items per row come in whole eights. A driver left to group the items itself (PoCL) then
// takes groups along a row, which read neighbouring source samples, where for a row of runs of another count it
// may stack single items of a thousand rows into a group, each item reading its own cache lines. The items past
// the row's end draw nothing.
constexpr std::size_t LanczosRowItemMultiple = 8;

} // namespace

Stage3GpuWarper::Stage3GpuWarper(Accelerator& accelerator)
    : m_table(accelerator.AllocateOf<float>(static_cast<std::size_t>((LanczosPhases + 1) * LanczosTaps))) {
    const auto table = BuildNormalizedLanczos3Table();
    accelerator.DefaultStream().Upload(std::span<const float>(table), m_table.View());
    accelerator.DefaultStream().Synchronize();
}

std::vector<float> Stage3GpuWarper::BuildNormalizedLanczos3Table() {
    constexpr int sampleCount = 2 * LanczosReach * LanczosPhases + 1;
    std::vector<float> samples(sampleCount);
    for (int i = 0; i < sampleCount; ++i) {
        samples[static_cast<std::size_t>(i)] =
            static_cast<float>(halvorn::Lanczos3(static_cast<double>(i) / LanczosPhases - LanczosReach));
    }
    std::vector<float> table(static_cast<std::size_t>((LanczosPhases + 1) * LanczosTaps));
    for (int phase = 0; phase <= LanczosPhases; ++phase) {
        double sum = 0;
        float weights[LanczosTaps];
        for (int k = 0; k < LanczosTaps; ++k) {
            weights[k] = samples[static_cast<std::size_t>(phase - LanczosPhases * k + 5 * LanczosPhases)];
            sum += weights[k];
        }
        for (int k = 0; k < LanczosTaps; ++k) {
            table[static_cast<std::size_t>(phase * LanczosTaps + k)] = static_cast<float>(weights[k] / sum);
        }
    }
    return table;
}

LaunchExtent Stage3GpuWarper::LanczosExtent(int width, int height) {
    const auto runs = (static_cast<std::size_t>(std::max(width, 0)) + kernels::LanczosRun - 1) / kernels::LanczosRun;
    const auto items = (runs + LanczosRowItemMultiple - 1) / LanczosRowItemMultiple * LanczosRowItemMultiple;
    return LaunchExtent::Plane(items, static_cast<std::size_t>(std::max(height, 0)));
}

void Stage3GpuWarper::Warp(Stream& stream, BufferView input, BufferView output, int width, int height,
                           const kernels::SimilarityTransform& source, bool bicubic, float undershootLimit) const {
    // The kernels read and write whole planes: a smaller view would be read or written past its end.
    const std::size_t planeBytes =
        static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) * sizeof(float);
    if (width < 0 || height < 0 || input.LengthBytes < planeBytes || output.LengthBytes < planeBytes) {
        throw std::invalid_argument(fmt::format("A warp of {} x {} pixels needs input and output planes of {} bytes.",
                                                width, height, planeBytes));
    }
    if (bicubic) {
        stream.Launch("BicubicWarpKernel",
                      LaunchExtent::Plane(static_cast<std::size_t>(width), static_cast<std::size_t>(height)),
                      {input, output, width, height, StructArgument::Of(source)});
    } else {
        stream.Launch("Lanczos3WarpKernel", LanczosExtent(width, height),
                      {input, m_table.View(), output, width, height, StructArgument::Of(source), undershootLimit});
    }
}

void Stage3GpuWarper::ShareGaps3Planes(Stream& stream, BufferView red, BufferView green, BufferView blue,
                                       std::size_t count) {
    stream.Launch("ShareGaps3PlanesKernel",
                  LaunchExtent::Linear((count + kernels::ShareGapsLanes - 1) / kernels::ShareGapsLanes),
                  {red, green, blue, static_cast<std::uint32_t>(count)});
}

} // namespace tarnwick
