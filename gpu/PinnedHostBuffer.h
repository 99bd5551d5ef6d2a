#pragma once

#include <cstddef>
#include <span>

namespace tarnwick {

// Host memory the device can read directly, so a copy from it to the device may run while the host goes on (a
// frame's payload is read from its file straight into one). Made by an accelerator, which must outlive it.
class PinnedHostBuffer {
public:
    virtual ~PinnedHostBuffer() = default;
    PinnedHostBuffer(const PinnedHostBuffer&) = delete;
    PinnedHostBuffer& operator=(const PinnedHostBuffer&) = delete;

    std::span<std::byte> Bytes() const { return m_bytes; }

protected:
    PinnedHostBuffer() = default;
    std::span<std::byte> m_bytes;
};

} // namespace tarnwick
