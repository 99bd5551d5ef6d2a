#pragma once

#include <atomic>
#include <cstdint>

namespace tarnwick {

// What an accelerator has done since it was opened: bytes copied each way, kernel launches and the allocations
// still alive. Used to check that a frame's pixels stay on the device.
struct CounterSnapshot {
    std::uint64_t BytesToDevice = 0;
    std::uint64_t BytesToHost = 0;
    std::uint64_t BytesOnDevice = 0;
    std::uint64_t Launches = 0;
    std::uint64_t Allocations = 0;
    std::uint64_t AllocatedBytes = 0;
    std::int64_t LiveAllocations = 0;
    std::int64_t LiveBytes = 0;
};

// The live counters, updated by the streams and the allocator of one accelerator from any thread.
struct ComputeCounters {
    std::atomic<std::uint64_t> BytesToDevice{0};
    std::atomic<std::uint64_t> BytesToHost{0};
    std::atomic<std::uint64_t> BytesOnDevice{0};
    std::atomic<std::uint64_t> Launches{0};
    std::atomic<std::uint64_t> Allocations{0};
    std::atomic<std::uint64_t> AllocatedBytes{0};
    std::atomic<std::int64_t> LiveAllocations{0};
    std::atomic<std::int64_t> LiveBytes{0};

    CounterSnapshot Snapshot() const {
        return {BytesToDevice.load(), BytesToHost.load(), BytesOnDevice.load(), Launches.load(),
                Allocations.load(),   AllocatedBytes.load(), LiveAllocations.load(), LiveBytes.load()};
    }
};

} // namespace tarnwick
