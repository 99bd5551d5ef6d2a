/*
 * Wraps a working accelerator and makes one chosen launch or allocation throw, so that tests can
 * follow the error paths of the calling code. Calls pass through to the inner accelerator and its
 * streams, while launches from the default stream and from created ones add to a single count held
 * by the owner. The inner accelerator is held by reference and must outlive the wrapper.
 */
#pragma once

#include "gpu/Accelerator.h"
#include "gpu/ComputeException.h"

#include <atomic>
#include <memory>
#include <optional>

namespace tarnwick::testing {

// What a faulty accelerator gets wrong: a kernel launch and an allocation that fail (counted from 1 over all its
// streams; 0 for none), and the device it claims to be.
struct Faults {
    std::uint64_t FailingLaunch = 0;
    std::uint64_t FailingAllocation = 0;
    std::optional<DeviceInfo> Device{};
};

// Another accelerator (the processor back end in tests) that fails as a lost or full device would. Buffers belong
// to the inner accelerator, whose counters show what is still allocated.
class FaultyAccelerator final : public Accelerator {
public:
    // The default stream receives *this before construction has finished, which works because its
    // constructor only stores the reference.
    FaultyAccelerator(Accelerator& inner, const Faults& faults)
        : Accelerator(faults.Device.value_or(inner.Info())), m_inner(inner), m_faults(faults),
          m_default(std::make_unique<FaultyStream>(*this, inner.DefaultStream())) {}

    DeviceBuffer Allocate(std::size_t bytes) override {
        // The count is raised before the comparison, so the first allocation is 1 and a setting of
        // 0 never matches. Only the chosen allocation fails; the next one goes through again.
        if (++m_allocations == m_faults.FailingAllocation) {
            throw ComputeException("The device is out of memory (CL_MEM_OBJECT_ALLOCATION_FAILURE).");
        }
        return m_inner.Allocate(bytes);
    }
    // Pinned host memory is not counted, so it does not move the number of the failing allocation.
    std::unique_ptr<PinnedHostBuffer> AllocatePinned(std::size_t bytes) override {
        return m_inner.AllocatePinned(bytes);
    }
    std::unique_ptr<Stream> CreateStream() override {
        return std::make_unique<OwningStream>(*this, m_inner.CreateStream());
    }
    Stream& DefaultStream() override { return *m_default; }
    void Synchronize() override { m_inner.Synchronize(); }

    // Includes the launch that failed, as it is counted before the exception is thrown.
    std::uint64_t Launches() const { return m_launches.load(); }

private:
    class FaultyStream : public Stream {
    public:
        FaultyStream(FaultyAccelerator& owner, Stream& inner) : m_owner(owner), m_inner(inner) {}
        void CopyToDevice(std::span<const std::byte> host, BufferView target) override {
            m_inner.CopyToDevice(host, target);
        }
        void CopyToDeviceAsync(const PinnedHostBuffer& source, std::size_t offset, BufferView target) override {
            m_inner.CopyToDeviceAsync(source, offset, target);
        }
        void CopyToHost(BufferView source, std::span<std::byte> host) override { m_inner.CopyToHost(source, host); }
        void CopyOnDevice(BufferView source, BufferView target) override { m_inner.CopyOnDevice(source, target); }
        void Fill(BufferView target, std::byte value) override { m_inner.Fill(target, value); }
        void Launch(std::string_view kernel, const LaunchExtent& extent,
                    std::span<const KernelArgument> args) override {
            // Throws before forwarding, so the inner stream never sees the failed kernel. The
            // atomic increment gives each launch its own number, even when streams run on several
            // threads.
            if (++m_owner.m_launches == m_owner.m_faults.FailingLaunch) {
                throw ComputeException("The device was lost (CL_OUT_OF_RESOURCES).");
            }
            m_inner.Launch(kernel, extent, args);
        }
        void Synchronize() override { m_inner.Synchronize(); }

    private:
        FaultyAccelerator& m_owner;
        Stream& m_inner;
    };
    class OwningStream final : public FaultyStream {
    public:
        // The base class is initialised first and binds to the stream itself; moving the pointer
        // into m_own afterwards does not move the stream.
        OwningStream(FaultyAccelerator& owner, std::unique_ptr<Stream> inner)
            : FaultyStream(owner, *inner), m_own(std::move(inner)) {}

    private:
        std::unique_ptr<Stream> m_own;
    };

    // Nothing to release here: Allocate hands out the inner accelerator's buffers.
    void Free(void*, std::size_t) noexcept override {}

    Accelerator& m_inner;
    Faults m_faults;
    std::atomic<std::uint64_t> m_launches{0};
    std::atomic<std::uint64_t> m_allocations{0};
    std::unique_ptr<FaultyStream> m_default;
};

} // namespace tarnwick::testing
