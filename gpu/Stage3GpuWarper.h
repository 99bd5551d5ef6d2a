#pragma once

#include "Accelerator.h"
#include "DeviceTypes.h"
#include "LaunchExtent.h"

#include <vector>

namespace tarnwick {

// Stage 3's warp: each output (reference) pixel sampled at its source position in the frame, by Lanczos-3 from a
// normalised table of 1,025 phases or by cubic convolution; a pixel whose support leaves the frame is NaN. For
// colour frames the planes then share their gaps.
class Stage3GpuWarper {
public:
    static constexpr int LanczosPhases = 1024;
    static constexpr int LanczosTaps = 6;

    explicit Stage3GpuWarper(Accelerator& accelerator);

    // 1,025 phases x 6 taps, phase-major, each phase summing to 1.
    static std::vector<float> BuildNormalizedLanczos3Table();

    // The Lanczos kernel's index space: one item for each run of kernels::LanczosRun output pixels of a row, rounded
    // up to a whole number of eights per row.
    static LaunchExtent LanczosExtent(int width, int height);

    // Queues the warp of input into output (both width x height); source maps output pixels to input positions.
    // undershootLimit guards the Lanczos kernel's ringing (plane units); bicubic ignores it. Throws
    // std::invalid_argument for a negative size or a view smaller than a plane.
    void Warp(Stream& stream, BufferView input, BufferView output, int width, int height,
              const kernels::SimilarityTransform& source, bool bicubic, float undershootLimit) const;
    // Queues the gap sharing of three colour planes of count pixels.
    static void ShareGaps3Planes(Stream& stream, BufferView red, BufferView green, BufferView blue, std::size_t count);

    BufferView Table() const { return m_table.View(); }

private:
    DeviceBuffer m_table;
};

} // namespace tarnwick
