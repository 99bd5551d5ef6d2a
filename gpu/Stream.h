#pragma once

#include "DeviceBuffer.h"
#include "KernelArgument.h"
#include "LaunchExtent.h"
#include "PinnedHostBuffer.h"

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tarnwick {

// An in-order queue of copies and launches on one accelerator. Copies to and from the host return when the host
// memory may be reused or read; launches and device copies may still run until Synchronize, which reports any
// failure of the queued work.
class Stream {
public:
    virtual ~Stream() = default;

    virtual void CopyToDevice(std::span<const std::byte> host, BufferView target) = 0;
    // Queues a copy from pinned host memory and returns at once; the bytes must stay unchanged until the stream
    // is synchronised.
    virtual void CopyToDeviceAsync(const PinnedHostBuffer& source, std::size_t offsetBytes, BufferView target) = 0;
    virtual void CopyToHost(BufferView source, std::span<std::byte> host) = 0;
    virtual void CopyOnDevice(BufferView source, BufferView target) = 0;
    virtual void Fill(BufferView target, std::byte value) = 0;
    // Runs the named kernel of the accelerator's program once per index of the extent.
    virtual void Launch(std::string_view kernel, const LaunchExtent& extent, std::span<const KernelArgument> args) = 0;
    virtual void Synchronize() = 0;

    void Launch(std::string_view kernel, const LaunchExtent& extent, std::initializer_list<KernelArgument> args) {
        Launch(kernel, extent, std::span<const KernelArgument>(args.begin(), args.size()));
    }

    template <class T> void Upload(std::span<const T> host, BufferView target) {
        static_assert(std::is_trivially_copyable_v<T>);
        CopyToDevice(std::as_bytes(host), target);
    }
    template <class T> void Download(BufferView source, std::span<T> host) {
        static_assert(std::is_trivially_copyable_v<T>);
        CopyToHost(source, std::as_writable_bytes(host));
    }
    // Reads a whole view into a new host array; the view's length must be a whole number of elements.
    template <class T> std::vector<T> Read(BufferView source) {
        std::vector<T> host(source.LengthBytes / sizeof(T));
        Download(source, std::span<T>(host));
        return host;
    }
};

} // namespace tarnwick
