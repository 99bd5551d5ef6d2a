#include "pictures/FrameBuffers.h"

#include "common/ReaderErrors.h"
#include "pictures/FrameAllocation.h"

#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace halvorn {

namespace {

struct PooledBuffer {
    std::thread::id ReturnedBy; // a thread renting again gets its own buffer back first: it is likely still cached
    FloatBuffer Buffer;
};

struct Pool {
    std::mutex Lock;
    std::map<std::int64_t, std::vector<PooledBuffer>> Bags; // exact length -> free buffers of that length
    std::atomic<int> Held{0};
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

// Takes a buffer of the given length out of its bag, preferring one the calling thread returned.
std::optional<FloatBuffer> TakePooled(Pool& pool, std::int64_t length) {
    const std::lock_guard guard(pool.Lock);
    const auto bag = pool.Bags.find(length);
    if (bag == pool.Bags.end() || bag->second.empty()) {
        return std::nullopt;
    }
    auto& buffers = bag->second;
    auto chosen = buffers.end() - 1;
    const auto self = std::this_thread::get_id();
    for (auto it = buffers.begin(); it != buffers.end(); ++it) {
        if (it->ReturnedBy == self) {
            chosen = it;
            break;
        }
    }
    FloatBuffer buffer = std::move(chosen->Buffer);
    buffers.erase(chosen);
    pool.Held.fetch_sub(1);
    return buffer;
}

} // namespace

FloatBuffer FrameBuffers::Rent(std::int64_t length) {
    if (length < 0) {
        throw std::invalid_argument("a buffer length cannot be negative");
    }
    if (length > std::numeric_limits<std::int32_t>::max()) {
        throw NotSupportedException("Frame too large");
    }
    if (auto pooled = TakePooled(ThePool(), length)) {
        return std::move(*pooled);
    }
    const auto size = static_cast<std::size_t>(length);
    return length < ZeroFilledBelow ? FloatBuffer(size, 0.0f) : AllocateFrame(size);
}

void FrameBuffers::Return(FloatBuffer&& buffer) {
    FloatBuffer taken = std::move(buffer);
    buffer.clear();
    auto& pool = ThePool();
    const auto length = static_cast<std::int64_t>(taken.size());
    // The limit is tested before the push, as a separate step: concurrent returns may leave a few more pooled.
    if (length < SmallestPooled || pool.Held.load() >= MostHeld) {
        return;
    }
    {
        const std::lock_guard guard(pool.Lock);
        pool.Bags[length].push_back({std::this_thread::get_id(), std::move(taken)});
        pool.Held.fetch_add(1);
    }
}

void FrameBuffers::Clear() {
    auto& pool = ThePool();
    std::map<std::int64_t, std::vector<PooledBuffer>> dropped;
    {
        const std::lock_guard guard(pool.Lock);
        dropped.swap(pool.Bags);
        pool.Held.store(0);
    }
    // `dropped` frees the buffers here, outside the lock.
}

int FrameBuffers::HeldCount() {
    return ThePool().Held.load();
}

} // namespace halvorn
