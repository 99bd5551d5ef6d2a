/*
 * Wraps an accelerator and its streams and passes the work on, except for one chosen kernel launch
 * that throws instead. Both the default stream and created streams add to one launch counter in
 * the accelerator, so the failing number does not depend on which stream launches. The inner
 * accelerator is held by reference and must outlive this one.
 */
#pragma once

#include "gpu/Accelerator.h"
#include "gpu/ComputeException.h"

#include <atomic>
#include <memory>

namespace tarnwick::testing {

// Another accelerator (the processor back end in tests) whose kernel launch number FailingLaunch, counted from 1
// over all its streams, fails as a lost device would. Buffers belong to the inner accelerator, whose counters show
// what is still allocated.
class FaultyAccelerator final : public Accelerator {
public:
    FaultyAccelerator(Accelerator& inner, std::uint64_t failingLaunch)
        : Accelerator(inner.Info()), m_inner(inner), m_failingLaunch(failingLaunch),
          m_default(std::make_unique<FaultyStream>(*this, inner.DefaultStream())) {}

    DeviceBuffer Allocate(std::size_t bytes) override { return m_inner.Allocate(bytes); }
    std::unique_ptr<PinnedHostBuffer> AllocatePinned(std::size_t bytes) override {
        return m_inner.AllocatePinned(bytes);
    }
    std::unique_ptr<Stream> CreateStream() override {
        return std::make_unique<OwningStream>(*this, m_inner.CreateStream());
    }
    Stream& DefaultStream() override { return *m_default; }
    void Synchronize() override { m_inner.Synchronize(); }

    // Includes the launch that failed, since the counter goes up before the check.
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
            // Increment and comparison use one atomic result, so exactly one launch gets the
            // number even with several threads. With 3, launches 1 and 2 pass, the third throws
            // without reaching the inner stream, and the fourth passes again. With 0 no launch
            // fails.
            if (++m_owner.m_launches == m_owner.m_failingLaunch) {
                throw ComputeException("The device was lost (CL_OUT_OF_RESOURCES).");
            }
            m_inner.Launch(kernel, extent, args);
        }
        void Synchronize() override { m_inner.Synchronize(); }

    private:
        FaultyAccelerator& m_owner;
        Stream& m_inner;
    };
    // For created streams, which nobody else owns; the default stream stays with the inner
    // accelerator.
    class OwningStream final : public FaultyStream {
    public:
        OwningStream(FaultyAccelerator& owner, std::unique_ptr<Stream> inner)
            : FaultyStream(owner, *inner), m_own(std::move(inner)) {}

    private:
        std::unique_ptr<Stream> m_own;
    };

    // Nothing to release: Allocate hands out buffers of the inner accelerator.
    void Free(void*, std::size_t) noexcept override {}

    Accelerator& m_inner;
    std::uint64_t m_failingLaunch;
    std::atomic<std::uint64_t> m_launches{0};
    std::unique_ptr<FaultyStream> m_default;
};

} // namespace tarnwick::testing
