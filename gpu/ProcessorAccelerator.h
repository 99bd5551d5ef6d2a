#pragma once

#include "Accelerator.h"

#include <memory>

namespace tarnwick {

// The processor back end: the kernels compiled as C++, each launch spread over oneTBB's threads, grouped kernels
// group by group. Work runs when it is queued, so every stream is always synchronised.
class ProcessorAccelerator final : public Accelerator {
public:
    explicit ProcessorAccelerator(DeviceInfo info);
    ~ProcessorAccelerator() override;

    // The processor as the layer's device list shows it, with the memory this process may use.
    static DeviceInfo Device();

    DeviceBuffer Allocate(std::size_t bytes) override;
    std::unique_ptr<PinnedHostBuffer> AllocatePinned(std::size_t bytes) override;
    std::unique_ptr<Stream> CreateStream() override;
    Stream& DefaultStream() override;
    void Synchronize() override {}

private:
    void Free(void* handle, std::size_t bytes) noexcept override;

    std::unique_ptr<Stream> m_defaultStream;
};

} // namespace tarnwick
