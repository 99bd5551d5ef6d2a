#pragma once

#include "ComputeCounters.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarnwick {

// Host memory the device can read directly, so a copy from it to the device may run while the host goes on (a
// frame's payload is read from its file straight into one). Made by an accelerator, which must outlive it, and
// counted in its pinned bytes while it lives.
class PinnedHostBuffer {
public:
    virtual ~PinnedHostBuffer() { m_counters.CountPinned(-static_cast<std::int64_t>(m_countedBytes)); }
    PinnedHostBuffer(const PinnedHostBuffer&) = delete;
    PinnedHostBuffer& operator=(const PinnedHostBuffer&) = delete;

    std::span<std::byte> Bytes() const { return m_bytes; }

protected:
    PinnedHostBuffer(ComputeCounters& counters, std::size_t bytes) : m_counters(counters), m_countedBytes(bytes) {
        m_counters.CountPinned(static_cast<std::int64_t>(bytes));
    }
    std::span<std::byte> m_bytes;

private:
    ComputeCounters& m_counters;
    std::size_t m_countedBytes;
};

} // namespace tarnwick
