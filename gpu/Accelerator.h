#pragma once

#include "ComputeCounters.h"
#include "DeviceBuffer.h"
#include "DeviceInfo.h"
#include "PinnedHostBuffer.h"
#include "Stream.h"

#include <cstddef>
#include <memory>

namespace tarnwick {

// One opened device with the kernel program built for it. Buffers and streams made here must go before it does.
class Accelerator {
public:
    virtual ~Accelerator() = default;

    const DeviceInfo& Info() const { return m_info; }
    CounterSnapshot Counters() const { return m_counters.Snapshot(); }
    void RestartPeakCounts() { m_counters.RestartPeaks(); }

    // Allocates now: a buffer the device cannot hold fails here, not at its first use.
    virtual DeviceBuffer Allocate(std::size_t bytes) = 0;
    // Host memory for copies that do not block the host (Stream::CopyToDeviceAsync).
    virtual std::unique_ptr<PinnedHostBuffer> AllocatePinned(std::size_t bytes) = 0;
    virtual std::unique_ptr<Stream> CreateStream() = 0;
    // The stream that work goes to when no other is named.
    virtual Stream& DefaultStream() = 0;
    // Waits for every stream of the accelerator.
    virtual void Synchronize() = 0;

    template <class T> DeviceBuffer AllocateOf(std::size_t count) { return Allocate(count * sizeof(T)); }

protected:
    explicit Accelerator(DeviceInfo info) : m_info(std::move(info)) {}

    friend class DeviceBuffer;
    // Gives a buffer's memory back; called once per buffer by its owner.
    virtual void Free(void* handle, std::size_t bytes) noexcept = 0;

    DeviceInfo m_info;
    ComputeCounters m_counters;
};

} // namespace tarnwick
