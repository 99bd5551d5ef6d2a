#pragma once

#include "Accelerator.h"
#include "ComputeContext.h"
#include "DeviceChoice.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace tarnwick {

// The device a process stacks on: the compute layer's devices, the working accelerator chosen and verified among
// them, and the two streams that serve the two read slots of a staged run.
class GpuDeviceContext {
public:
    static constexpr int StreamCount = 2;

    explicit GpuDeviceContext(std::optional<AcceleratorKind> requested = std::nullopt,
                              const DeviceChoiceOptions& options = DeviceChoiceOptions::FromEnvironment());
    // A context on an accelerator opened elsewhere (a test's device); it has no device list of its own.
    explicit GpuDeviceContext(std::unique_ptr<tarnwick::Accelerator> accelerator);
    ~GpuDeviceContext();

    // The layer's device list; none for a context made on a given accelerator.
    const ComputeContext* Context() const { return m_context.get(); }
    tarnwick::Accelerator& Accelerator() const { return *m_accelerator; }
    Stream& Streams(int index) const { return *m_streams.at(static_cast<std::size_t>(index)); }

    // Rows per integration slab for frames of the given size on a device of memoryBytes, using that fraction.
    static int ComputeOptimalSlabRows(std::uint64_t memoryBytes, int width, int height, int frameCount,
                                      double memoryFraction);
    int ComputeOptimalSlabRows(int width, int height, int frameCount, double memoryFraction) const;
    // Rows (at least 1) cut so that a slab of every frame fits one allocation of largestAllocationBytes (0: no
    // limit) and its values can be counted in 32 bits, as the integration kernel counts them.
    static int FitSlabRows(int rows, int width, int frameCount, std::uint64_t largestAllocationBytes);

private:
    // Members go in reverse: the streams, then the accelerator, then the context.
    std::unique_ptr<ComputeContext> m_context;
    std::unique_ptr<tarnwick::Accelerator> m_accelerator;
    std::array<std::unique_ptr<Stream>, StreamCount> m_streams;
};

} // namespace tarnwick
