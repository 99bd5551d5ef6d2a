/*
 * Runs compute kernels on the processor's own threads and hands out the memory they work on. A
 * launch finds its kernel by name, checks the extent, binds the arguments and spreads rows or
 * groups over oneTBB, returning when all are done. Device buffers are ordinary aligned memory, so
 * copies and fills are complete on return. Streams hold the accelerator's counters by reference
 * and must not outlive it.
 */
#include "ProcessorAccelerator.h"

#include "ComputeException.h"
#include "PinnedRange.h"
#include "ProcessorKernels.h"
#include "WorkItems.h"
#include "measure/FrameAnalyzer.h"

#include <cstring>
#include <fmt/format.h>
#include <new>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace tarnwick {

namespace {

constexpr std::align_val_t BufferAlignment{64};
// Reported by Device and enforced by CheckExtent: a group of 32 x 32 items just fits, one of 64 x
// 32 is refused.
constexpr std::uint64_t ProcessorMaxGroupSize = 1024;
constexpr std::uint64_t ProcessorLocalMemoryBytes = 64 * 1024;
constexpr double BytesPerMegabyte = 1024.0 * 1024.0;

std::byte* At(BufferView view) {
    return static_cast<std::byte*>(view.Buffer->Handle()) + view.OffsetBytes;
}

// Automatic grouping: each row of the extent is one group. Plane launches hand out whole rows, so no two threads
// write into the same cache line and each runs along memory; a one-row launch is cut into long runs instead.
constexpr std::size_t RunItems = 16 * 1024;

// Expects a non-empty extent, as Launch returns before running an empty one. The index functions
// read the state of the thread they run on, so each task fills it in before its first row: at 4000
// x 3000, row 7 has local size 4000 in x and group and global id 7 in y.
void RunAutomatic(const LaunchExtent& extent, const BoundKernel& kernel) {
    const auto start = [&](std::size_t y) {
        auto& item = CurrentWorkItem();
        item = WorkItem{};
        item.GlobalSize[0] = item.LocalSize[0] = extent.Global[0];
        item.GlobalSize[1] = extent.Global[1];
        item.GroupCount[1] = extent.Global[1];
        item.GlobalId[1] = item.GroupId[1] = y;
    };
    if (extent.Global[1] == 1) {
        // The grain size stops oneTBB from splitting runs of 16384 items or fewer: 20000 items may
        // become two runs of 10000, which are not split again.
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, extent.Global[0], RunItems),
                          [&](const tbb::blocked_range<std::size_t>& run) {
                              start(0);
                              kernel.Row(run.begin(), run.end());
                          });
        return;
    }
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, extent.Global[1]),
                      [&](const tbb::blocked_range<std::size_t>& rows) {
                          start(rows.begin());
                          auto& item = CurrentWorkItem();
                          for (auto y = rows.begin(); y != rows.end(); ++y) {
                              item.GlobalId[1] = item.GroupId[1] = y;
                              kernel.Row(0, extent.Global[0]);
                          }
                      });
}

// CheckExtent has made sure that the divisions are exact. Groups are numbered along x first: a 64
// x 32 extent in groups of 16 x 8 has 4 x 4 groups, and index 6 is group (2, 1), whose first item
// is (32, 8).
void RunGrouped(const LaunchExtent& extent, const BoundKernel& kernel) {
    const std::size_t groupsX = extent.Global[0] / extent.Group[0];
    const std::size_t groupsY = extent.Global[1] / extent.Group[1];
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, groupsX * groupsY), [&](const auto& groups) {
        WorkItem group;
        group.GlobalSize[0] = extent.Global[0];
        group.GlobalSize[1] = extent.Global[1];
        group.LocalSize[0] = extent.Group[0];
        group.LocalSize[1] = extent.Group[1];
        group.GroupCount[0] = groupsX;
        group.GroupCount[1] = groupsY;
        for (auto index = groups.begin(); index != groups.end(); ++index) {
            group.GroupId[0] = index % groupsX;
            group.GroupId[1] = index / groupsX;
            group.GlobalId[0] = group.GroupId[0] * extent.Group[0];
            group.GlobalId[1] = group.GroupId[1] * extent.Group[1];
            RunGroup(group, kernel.Once);
        }
    });
}

// Ordinary memory: the processor reads it where it is.
class ProcessorPinnedBuffer final : public PinnedHostBuffer {
public:
    // The base counts the bytes before the memory is requested; when operator new throws, the
    // base's destructor takes them off again. A request for 0 bytes still gets a one-byte block,
    // while the span stays empty.
    ProcessorPinnedBuffer(ComputeCounters& counters, std::size_t bytes)
        : PinnedHostBuffer(counters, bytes),
          m_memory(static_cast<std::byte*>(::operator new(std::max<std::size_t>(bytes, 1), BufferAlignment))) {
        m_bytes = {m_memory.get(), bytes};
    }

private:
    struct Delete {
        void operator()(std::byte* memory) const { ::operator delete(memory, BufferAlignment); }
    };
    std::unique_ptr<std::byte, Delete> m_memory;
};

class ProcessorStream final : public Stream {
public:
    explicit ProcessorStream(ComputeCounters& counters) : m_counters(counters) {}

    void CopyToDevice(std::span<const std::byte> host, BufferView target) override {
        CheckLength(host.size(), target);
        std::memcpy(At(target), host.data(), host.size());
        m_counters.CountToDevice(host.size());
    }

    void CopyToDeviceAsync(const PinnedHostBuffer& source, std::size_t offsetBytes, BufferView target) override {
        CopyToDevice(PinnedRange(source, offsetBytes, target.LengthBytes), target);
    }

    void CopyToHost(BufferView source, std::span<std::byte> host) override {
        CheckLength(host.size(), source);
        std::memcpy(host.data(), At(source), host.size());
        m_counters.CountToHost(host.size());
    }

    void CopyOnDevice(BufferView source, BufferView target) override {
        CheckLength(source.LengthBytes, target);
        // Source and target may overlap in one buffer, which memmove allows and memcpy does not.
        std::memmove(At(target), At(source), source.LengthBytes);
        m_counters.BytesOnDevice += source.LengthBytes;
    }

    void Fill(BufferView target, std::byte value) override {
        std::memset(At(target), std::to_integer<int>(value), target.LengthBytes);
    }

    void Launch(std::string_view name, const LaunchExtent& extent, std::span<const KernelArgument> args) override {
        const auto binder = FindProcessorKernel(name);
        if (binder == nullptr) {
            throw ComputeException(fmt::format("There is no kernel named {}", name));
        }
        // The checks and the binding come before the count, so a launch that throws in them is not
        // counted, while an empty extent still has its arguments bound and counts as a launch.
        CheckExtent(name, extent);
        const BoundKernel kernel = binder(name, args);
        ++m_counters.Launches;
        if (extent.Count() == 0) {
            return;
        }
        if (extent.Grouped()) {
            RunGrouped(extent, kernel);
        } else {
            RunAutomatic(extent, kernel);
        }
    }

    void Synchronize() override {}

private:
    static void CheckLength(std::size_t bytes, BufferView view) {
        if (bytes != view.LengthBytes) {
            throw ComputeException(
                fmt::format("A copy of {} bytes does not fit a device view of {} bytes", bytes, view.LengthBytes));
        }
    }

    static void CheckExtent(std::string_view name, const LaunchExtent& extent) {
        if (!extent.Grouped()) {
            return;
        }
        const std::size_t groupItems = extent.Group[0] * extent.Group[1];
        // Group[1] is compared with zero before it divides. A row of 100 items in groups of 16
        // leaves 4 over and is refused; 96 items make 6 groups.
        if (extent.Group[1] == 0 || groupItems > ProcessorMaxGroupSize || extent.Global[0] % extent.Group[0] != 0 ||
            extent.Global[1] % extent.Group[1] != 0) {
            throw ComputeException(fmt::format("Kernel {} was launched with groups that do not tile its extent", name));
        }
    }

    ComputeCounters& m_counters;
};

} // namespace

ProcessorAccelerator::ProcessorAccelerator(DeviceInfo info)
    : Accelerator(std::move(info)), m_defaultStream(std::make_unique<ProcessorStream>(m_counters)) {}

ProcessorAccelerator::~ProcessorAccelerator() = default;

DeviceInfo ProcessorAccelerator::Device() {
    // A negative figure becomes 0 before the cast, which would otherwise turn -1 into the largest
    // 64-bit value. At 0, Allocate refuses every buffer but an empty one.
    const auto memory =
        static_cast<std::uint64_t>(std::max<std::int64_t>(halvorn::MachineFigures::OfThisProcess().AvailableMemory, 0));
    return {.Kind = AcceleratorKind::Cpu,
            .Platform = "Processor",
            .Name = "Processor back end",
            .Type = "CPU",
            .MemoryBytes = memory,
            .MaxAllocationBytes = memory,
            .Fp64 = true,
            .MaxGroupSize = ProcessorMaxGroupSize,
            .LocalMemoryBytes = ProcessorLocalMemoryBytes};
}

// The limit holds for each buffer alone, not for their sum. Both failures leave as a
// ComputeException, which is why operator new is asked to return null rather than throw, and the
// bytes are counted only once the memory is there.
DeviceBuffer ProcessorAccelerator::Allocate(std::size_t bytes) {
    if (bytes > m_info.MaxAllocationBytes) {
        throw ComputeException(fmt::format("Out of memory: a buffer of {:.0f} MB is larger than the {:.0f} MB "
                                           "this process may use",
                                           bytes / BytesPerMegabyte, m_info.MaxAllocationBytes / BytesPerMegabyte));
    }
    void* memory = ::operator new(std::max<std::size_t>(bytes, 1), BufferAlignment, std::nothrow);
    if (memory == nullptr) {
        throw ComputeException(
            fmt::format("Out of memory: a buffer of {:.0f} MB could not be allocated", bytes / BytesPerMegabyte));
    }
    m_counters.CountAllocation(bytes);
    return DeviceBuffer(*this, memory, bytes);
}

std::unique_ptr<PinnedHostBuffer> ProcessorAccelerator::AllocatePinned(std::size_t bytes) {
    return std::make_unique<ProcessorPinnedBuffer>(m_counters, bytes);
}

std::unique_ptr<Stream> ProcessorAccelerator::CreateStream() {
    return std::make_unique<ProcessorStream>(m_counters);
}

Stream& ProcessorAccelerator::DefaultStream() {
    return *m_defaultStream;
}

// The alignment must be the one Allocate used, as aligned operator new and delete have to match,
// and so must the byte count, or the counters would not balance.
void ProcessorAccelerator::Free(void* handle, std::size_t bytes) noexcept {
    ::operator delete(handle, BufferAlignment);
    m_counters.CountRelease(bytes);
}

} // namespace tarnwick
