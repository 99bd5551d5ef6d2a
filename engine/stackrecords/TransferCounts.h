#pragma once

#include <cstdint>

namespace halvorn {

// The copies between host and device memory over a piece of a GPU stack: bytes and copies each way.
struct TransferCounts {
    std::uint64_t BytesToDevice = 0;
    std::uint64_t BytesToHost = 0;
    std::uint64_t CopiesToDevice = 0;
    std::uint64_t CopiesToHost = 0;

    bool operator==(const TransferCounts&) const = default;
};

} // namespace halvorn
