#pragma once

#include <cstddef>

namespace tarnwick {

class Accelerator;

// A range of a device buffer's bytes. Views share the buffer's memory and must not outlive it.
struct BufferView {
    const class DeviceBuffer* Buffer = nullptr;
    std::size_t OffsetBytes = 0;
    std::size_t LengthBytes = 0;
};

// A block of device memory, released when the owner goes. The accelerator that made it must outlive it.
class DeviceBuffer {
public:
    DeviceBuffer(Accelerator& owner, void* handle, std::size_t bytes);
    DeviceBuffer(DeviceBuffer&& other) noexcept;
    DeviceBuffer& operator=(DeviceBuffer&& other) noexcept;
    DeviceBuffer(const DeviceBuffer&) = delete;
    DeviceBuffer& operator=(const DeviceBuffer&) = delete;
    ~DeviceBuffer();

    std::size_t Bytes() const { return m_bytes; }
    // The back end's own handle: a cl_mem for OpenCL, the first byte for the processor.
    void* Handle() const { return m_handle; }

    BufferView View() const { return {this, 0, m_bytes}; }
    // Throws std::out_of_range when the range leaves the buffer.
    BufferView View(std::size_t offsetBytes, std::size_t lengthBytes) const;

private:
    void Release() noexcept;

    Accelerator* m_owner;
    void* m_handle;
    std::size_t m_bytes;
};

} // namespace tarnwick
