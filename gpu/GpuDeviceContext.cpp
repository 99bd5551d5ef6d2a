/*
 * Holds the accelerator and its streams, and works out how many rows of all frames to integrate at
 * once. ComputeOptimalSlabRows sizes a slab from a memory budget, while FitSlabRows cuts a row
 * count to what a single allocation and a 32-bit index allow.
 */
#include "GpuDeviceContext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarnwick {

namespace {

// Budgets are raised to this even when the requested fraction of memory is smaller.
constexpr std::int64_t SmallestSlabBudget = 256LL * 1024 * 1024;
constexpr std::int64_t LargestSlabBudget = 2048LL * 1024 * 1024;
constexpr int SlabRowStep = 16;
constexpr std::int64_t BytesPerSample = 4;

// A double converted to a 64-bit integer, saturating at the ends and 0 for NaN.
std::int64_t SaturatingInteger(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // The largest int64 rounds up to 2^63 as a double, which no longer fits, so equality must
    // saturate too. Casting a value out of range is undefined.
    if (value >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<std::int64_t>::min())) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

} // namespace

GpuDeviceContext::GpuDeviceContext(std::optional<AcceleratorKind> requested, const DeviceChoiceOptions& options)
    : m_context(std::make_unique<ComputeContext>()),
      m_accelerator(SelectWorkingAccelerator(m_context->Devices(), requested, *m_context, options)) {
    // Runs after the initialisers, as streams are created from the chosen accelerator.
    for (auto& stream : m_streams) {
        stream = m_accelerator->CreateStream();
    }
}

GpuDeviceContext::GpuDeviceContext(std::unique_ptr<tarnwick::Accelerator> accelerator)
    : m_accelerator(std::move(accelerator)) {
    for (auto& stream : m_streams) {
        stream = m_accelerator->CreateStream();
    }
}

GpuDeviceContext::~GpuDeviceContext() = default;

// With 8 GiB, a fraction of 0.5, width 6000 and 100 frames, the 4 GiB is cut to 2 GiB, a row takes
// 2400000 bytes, and 894 rows round down to 880.
int GpuDeviceContext::ComputeOptimalSlabRows(std::uint64_t memoryBytes, int width, int height, int frameCount,
                                             double memoryFraction) {
    const std::int64_t budget = std::clamp(SaturatingInteger(static_cast<double>(memoryBytes) * memoryFraction),
                                           SmallestSlabBudget, LargestSlabBudget);
    const std::int64_t bytesPerRow =
        std::max<std::int64_t>(static_cast<std::int64_t>(width) * std::max(frameCount, 1) * BytesPerSample, 1);
    std::int64_t rows = std::max<std::int64_t>(budget / bytesPerRow, SlabRowStep);
    rows = std::max<std::int64_t>(rows / SlabRowStep * SlabRowStep, SlabRowStep);
    // The frame height comes last, so the result need not be a multiple of 16.
    return static_cast<int>(std::min<std::int64_t>(rows, height));
}

int GpuDeviceContext::FitSlabRows(int rows, int width, int frameCount, std::uint64_t largestAllocationBytes) {
    constexpr std::uint64_t indexableBytes =
        static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) * BytesPerSample;
    const std::uint64_t limit =
        largestAllocationBytes > 0 ? std::min(largestAllocationBytes, indexableBytes) : indexableBytes;
    const std::uint64_t bytesPerRow =
        std::max<std::uint64_t>(static_cast<std::uint64_t>(std::max(width, 1)) * std::max(frameCount, 1), 1) *
        BytesPerSample;
    // For the same 2400000-byte rows, a limit of 1 GiB cuts 880 rows to 447, with no rounding to
    // 16.
    return static_cast<int>(
        std::clamp<std::uint64_t>(limit / bytesPerRow, 1, static_cast<std::uint64_t>(std::max(rows, 1))));
}

int GpuDeviceContext::ComputeOptimalSlabRows(int width, int height, int frameCount, double memoryFraction) const {
    return ComputeOptimalSlabRows(m_accelerator->Info().MemoryBytes, width, height, frameCount, memoryFraction);
}

} // namespace tarnwick
