#pragma once

#include "ComputeException.h"
#include "PinnedHostBuffer.h"

#include <fmt/format.h>

namespace tarnwick {

// The bytes of a pinned buffer an asynchronous copy reads; throws when they leave the buffer.
inline std::span<const std::byte> PinnedRange(const PinnedHostBuffer& source, std::size_t offsetBytes,
                                              std::size_t lengthBytes) {
    const auto bytes = source.Bytes();
    if (offsetBytes > bytes.size() || lengthBytes > bytes.size() - offsetBytes) {
        throw ComputeException(fmt::format("A copy of {} bytes at offset {} leaves a pinned buffer of {} bytes",
                                           lengthBytes, offsetBytes, bytes.size()));
    }
    return bytes.subspan(offsetBytes, lengthBytes);
}

} // namespace tarnwick
