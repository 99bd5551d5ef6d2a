#include "pictures/FrameAllocation.h"

#include <cstdint>
#include <sys/mman.h>

namespace halvorn {

namespace {

constexpr std::uintptr_t HugePageBytes = std::uintptr_t{2} << 20;

} // namespace

FloatBuffer AllocateFrame(std::size_t length) {
    FloatBuffer buffer(length);
    AdviseHugePages(buffer.data(), length * sizeof(float));
    return buffer;
}

void AdviseHugePages(void* data, std::size_t bytes) {
    // Only whole huge pages inside the block are advised; nothing has touched them yet, so the first write to
    // each faults in one huge page. The advice is a hint: where it is refused the block works the same.
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const auto end = begin + bytes;
    const std::uintptr_t first = (begin + HugePageBytes - 1) & ~(HugePageBytes - 1);
    const std::uintptr_t last = end & ~(HugePageBytes - 1);
    if (last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

} // namespace halvorn
