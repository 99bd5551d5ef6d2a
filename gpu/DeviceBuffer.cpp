/*
 * Each block of device memory has one owning buffer: a move empties the source's handle, and a
 * null handle tells Release that there is nothing to free.
 */
#include "DeviceBuffer.h"

#include "Accelerator.h"

#include <fmt/format.h>
#include <stdexcept>
#include <utility>

namespace tarnwick {

DeviceBuffer::DeviceBuffer(Accelerator& owner, void* handle, std::size_t bytes)
    : m_owner(&owner), m_handle(handle), m_bytes(bytes) {}

DeviceBuffer::DeviceBuffer(DeviceBuffer&& other) noexcept
    : m_owner(other.m_owner), m_handle(std::exchange(other.m_handle, nullptr)), m_bytes(std::exchange(other.m_bytes, 0)) {}

DeviceBuffer& DeviceBuffer::operator=(DeviceBuffer&& other) noexcept {
    if (this != &other) {
        // Must come before the members are overwritten, since the old handle has to go back to the
        // accelerator that made it.
        Release();
        m_owner = other.m_owner;
        m_handle = std::exchange(other.m_handle, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

DeviceBuffer::~DeviceBuffer() { Release(); }

BufferView DeviceBuffer::View(std::size_t offsetBytes, std::size_t lengthBytes) const {
    // Subtracting instead of adding the two arguments avoids wrap-around. With 100 bytes, offset
    // 90 and length 20 fail because 20 > 10, while offset 100 with length 0 passes.
    if (offsetBytes > m_bytes || lengthBytes > m_bytes - offsetBytes) {
        throw std::out_of_range(fmt::format("A view of {} bytes at offset {} leaves a device buffer of {} bytes",
                                            lengthBytes, offsetBytes, m_bytes));
    }
    return {this, offsetBytes, lengthBytes};
}

void DeviceBuffer::Release() noexcept {
    if (m_handle != nullptr) {
        m_owner->Free(m_handle, m_bytes);
        m_handle = nullptr;
    }
}

} // namespace tarnwick
