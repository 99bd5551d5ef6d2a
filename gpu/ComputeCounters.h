#pragma once

#include <atomic>
#include <cstdint>

namespace tarnwick {

// What an accelerator has done since it was opened: bytes copied each way, kernel launches, the allocations still
// alive and the most ever alive at once, on the device and in pinned host memory. Used to check that a frame's
// pixels stay on the device and that a stack's memory stays within its buffers.
struct CounterSnapshot {
    std::uint64_t BytesToDevice = 0;
    std::uint64_t BytesToHost = 0;
    std::uint64_t CopiesToDevice = 0;
    std::uint64_t CopiesToHost = 0;
    std::uint64_t BytesOnDevice = 0;
    std::uint64_t Launches = 0;
    std::uint64_t Allocations = 0;
    std::uint64_t AllocatedBytes = 0;
    std::int64_t LiveAllocations = 0;
    std::int64_t LiveBytes = 0;
    std::int64_t PeakLiveBytes = 0;
    std::int64_t LivePinnedBytes = 0;
    std::int64_t PeakPinnedBytes = 0;
};

// The live counters, updated by the streams and the allocator of one accelerator from any thread.
struct ComputeCounters {
    std::atomic<std::uint64_t> BytesToDevice{0};
    std::atomic<std::uint64_t> BytesToHost{0};
    std::atomic<std::uint64_t> CopiesToDevice{0};
    std::atomic<std::uint64_t> CopiesToHost{0};
    std::atomic<std::uint64_t> BytesOnDevice{0};
    std::atomic<std::uint64_t> Launches{0};
    std::atomic<std::uint64_t> Allocations{0};
    std::atomic<std::uint64_t> AllocatedBytes{0};
    std::atomic<std::int64_t> LiveAllocations{0};
    std::atomic<std::int64_t> LiveBytes{0};
    std::atomic<std::int64_t> PeakLiveBytes{0};
    std::atomic<std::int64_t> LivePinnedBytes{0};
    std::atomic<std::int64_t> PeakPinnedBytes{0};

    void CountAllocation(std::uint64_t bytes) {
        ++Allocations;
        AllocatedBytes += bytes;
        ++LiveAllocations;
        RaisePeak(PeakLiveBytes, LiveBytes += static_cast<std::int64_t>(bytes));
    }
    void CountRelease(std::uint64_t bytes) {
        --LiveAllocations;
        LiveBytes -= static_cast<std::int64_t>(bytes);
    }
    void CountToDevice(std::uint64_t bytes) {
        BytesToDevice += bytes;
        ++CopiesToDevice;
    }
    void CountToHost(std::uint64_t bytes) {
        BytesToHost += bytes;
        ++CopiesToHost;
    }
    void CountPinned(std::int64_t bytes) { RaisePeak(PeakPinnedBytes, LivePinnedBytes += bytes); }
    // The peaks start again from what is alive now, so that one piece of work's own peak can be read.
    void RestartPeaks() {
        PeakLiveBytes = LiveBytes.load();
        PeakPinnedBytes = LivePinnedBytes.load();
    }

    CounterSnapshot Snapshot() const {
        return {BytesToDevice.load(),  BytesToHost.load(),     CopiesToDevice.load(),  CopiesToHost.load(),
                BytesOnDevice.load(),  Launches.load(),        Allocations.load(),     AllocatedBytes.load(),
                LiveAllocations.load(), LiveBytes.load(),      PeakLiveBytes.load(),   LivePinnedBytes.load(),
                PeakPinnedBytes.load()};
    }

private:
    static void RaisePeak(std::atomic<std::int64_t>& peak, std::int64_t live) {
        std::int64_t seen = peak.load();
        while (seen < live && !peak.compare_exchange_weak(seen, live)) {
        }
    }
};

} // namespace tarnwick
