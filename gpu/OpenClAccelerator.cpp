/*
 * Runs the Accelerator and Stream interfaces on one OpenCL device. Opening it finds the device
 * again from its listed indices, makes a context, builds the embedded kernels and starts a default
 * stream; further streams share that context and program but have their own queue and kernel
 * objects. Copies and launches run in call order on a stream's queue, and a read back to the host
 * or Synchronize waits for them. Streams and pinned buffers borrow handles from the accelerator,
 * so they must be destroyed before it. A failed OpenCL call becomes a ComputeException, except
 * during clean-up and while fetching a build log.
 */
#include "OpenClBackEnd.h"

#include "ComputeException.h"
#include "EmbeddedKernels.h"
#include "OpenClCall.h"
#include "PinnedRange.h"

#include <fmt/format.h>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

namespace tarnwick {

namespace {

constexpr double BytesPerMegabyte = 1024.0 * 1024.0;

// The cl_ types are pointers to opaque structs, so a unique_ptr with a deleter like this one owns
// one OpenCL reference. A unique_ptr skips its deleter when null, so a failed create call leaves
// nothing to release.
struct ReleaseContext {
    void operator()(cl_context context) const { clReleaseContext(context); }
};
struct ReleaseQueue {
    void operator()(cl_command_queue queue) const { clReleaseCommandQueue(queue); }
};
struct ReleaseProgram {
    void operator()(cl_program program) const { clReleaseProgram(program); }
};
struct ReleaseKernel {
    void operator()(cl_kernel kernel) const { clReleaseKernel(kernel); }
};
struct ReleaseMemory {
    void operator()(cl_mem memory) const { clReleaseMemObject(memory); }
};
using ContextHandle = std::unique_ptr<std::remove_pointer_t<cl_context>, ReleaseContext>;
using QueueHandle = std::unique_ptr<std::remove_pointer_t<cl_command_queue>, ReleaseQueue>;
using ProgramHandle = std::unique_ptr<std::remove_pointer_t<cl_program>, ReleaseProgram>;
using KernelHandle = std::unique_ptr<std::remove_pointer_t<cl_kernel>, ReleaseKernel>;
using MemoryHandle = std::unique_ptr<std::remove_pointer_t<cl_mem>, ReleaseMemory>;

// Turns the indices stored in info back into a device id by repeating the listing's queries. Both
// sides must ask for CL_DEVICE_TYPE_ALL, or the same DeviceIndex would name another device.
cl_device_id FindDevice(const DeviceInfo& info) {
    cl_uint platformCount = 0;
    CheckOpenCl(clGetPlatformIDs(0, nullptr, &platformCount), "clGetPlatformIDs");
    std::vector<cl_platform_id> platforms(platformCount);
    CheckOpenCl(clGetPlatformIDs(platformCount, platforms.data(), nullptr), "clGetPlatformIDs");
    // The indices may date from an earlier listing: with PlatformIndex 1 and one platform left, 1
    // >= 1 throws here instead of reading past the vector.
    if (info.PlatformIndex < 0 || static_cast<cl_uint>(info.PlatformIndex) >= platformCount) {
        throw ComputeException(fmt::format("The OpenCL platform of {} is gone", info.Name));
    }
    cl_uint deviceCount = 0;
    const auto platform = platforms[static_cast<std::size_t>(info.PlatformIndex)];
    CheckOpenCl(clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 0, nullptr, &deviceCount), "clGetDeviceIDs");
    std::vector<cl_device_id> devices(deviceCount);
    CheckOpenCl(clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, deviceCount, devices.data(), nullptr), "clGetDeviceIDs");
    if (info.DeviceIndex < 0 || static_cast<cl_uint>(info.DeviceIndex) >= deviceCount) {
        throw ComputeException(fmt::format("The OpenCL device {} is gone", info.Name));
    }
    return devices[static_cast<std::size_t>(info.DeviceIndex)];
}

// The build keeps results identical to the processor back end: contraction off, correctly rounded division and
// square roots where the device offers them, and never the fast or finite-only maths options.
std::string BuildOptions(cl_device_id device) {
    cl_device_fp_config single = 0;
    CheckOpenCl(clGetDeviceInfo(device, CL_DEVICE_SINGLE_FP_CONFIG, sizeof(single), &single, nullptr),
                "clGetDeviceInfo");
    std::string options = "-cl-std=CL1.2";
    if ((single & CL_FP_CORRECTLY_ROUNDED_DIVIDE_SQRT) != 0) {
        options += " -cl-fp32-correctly-rounded-divide-sqrt";
    }
    return options;
}

ProgramHandle BuildProgram(cl_context context, cl_device_id device, const DeviceInfo& info) {
    // Checked before compiling, so that the user gets this reason rather than a build log full of
    // errors about double.
    if (!info.Fp64) {
        throw ComputeException(fmt::format("{} has no double precision arithmetic, which the warp needs", info.Name));
    }
    const std::string source = "#pragma OPENCL FP_CONTRACT OFF\n#pragma OPENCL EXTENSION cl_khr_fp64 : enable\n" +
                               std::string(EmbeddedKernelSource());
    const char* text = source.c_str();
    const std::size_t length = source.size();
    cl_int status = CL_SUCCESS;
    ProgramHandle program(clCreateProgramWithSource(context, 1, &text, &length, &status));
    CheckOpenCl(status, "clCreateProgramWithSource");
    const std::string options = BuildOptions(device);
    status = clBuildProgram(program.get(), 1, &device, options.c_str(), nullptr, nullptr);
    // The log queries go unchecked because the build error is what must be reported; if the size
    // query fails, bytes stays 0 and the message ends with an empty log.
    if (status != CL_SUCCESS) {
        std::size_t bytes = 0;
        clGetProgramBuildInfo(program.get(), device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &bytes);
        std::string log(bytes, '\0');
        clGetProgramBuildInfo(program.get(), device, CL_PROGRAM_BUILD_LOG, bytes, log.data(), nullptr);
        throw ComputeException(fmt::format("The kernels did not build for {} ({}): {}", info.Name,
                                           OpenClErrorName(status), log.substr(0, log.find('\0'))));
    }
    return program;
}

// Handle() is an untyped pointer that holds a cl_mem only for buffers made by Allocate below. The
// processor kernels read the same field as a host address, so a view must come from this back end.
cl_mem Memory(BufferView view) { return static_cast<cl_mem>(view.Buffer->Handle()); }

// Host memory the driver allocates and maps (CL_MEM_ALLOC_HOST_PTR), which drivers of cards keep page-locked so
// that a copy from it runs by DMA while the host goes on.
class OpenClPinnedBuffer final : public PinnedHostBuffer {
public:
    OpenClPinnedBuffer(ComputeCounters& counters, cl_context context, cl_command_queue queue, std::size_t bytes)
        : PinnedHostBuffer(counters, bytes), m_queue(queue) {
        cl_int status = CL_SUCCESS;
        // OpenCL refuses a buffer of zero bytes, so at least one is allocated and mapped, while
        // m_bytes keeps the requested size and is empty for a request of 0.
        m_memory.reset(clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_ALLOC_HOST_PTR,
                                      std::max<std::size_t>(bytes, 1), nullptr, &status));
        CheckOpenCl(status, "clCreateBuffer");
        // The map call blocks, so the pointer is usable at once. If it fails, the destructor does
        // not run, but the m_memory member still releases the buffer.
        void* mapped = clEnqueueMapBuffer(queue, m_memory.get(), CL_TRUE, CL_MAP_READ | CL_MAP_WRITE, 0,
                                          std::max<std::size_t>(bytes, 1), 0, nullptr, nullptr, &status);
        CheckOpenCl(status, "clEnqueueMapBuffer");
        m_bytes = {static_cast<std::byte*>(mapped), bytes};
    }

    // Unmapping is only queued, so clFinish waits for it before m_memory lets the buffer go. It
    // waits on this one queue alone: a copy from this memory on another stream must have finished
    // earlier.
    ~OpenClPinnedBuffer() override {
        clEnqueueUnmapMemObject(m_queue, m_memory.get(), m_bytes.data(), 0, nullptr, nullptr);
        clFinish(m_queue);
    }

private:
    cl_command_queue m_queue;
    MemoryHandle m_memory;
};

class OpenClStream final : public Stream {
public:
    OpenClStream(cl_context context, cl_device_id device, cl_program program, ComputeCounters& counters)
        : m_program(program), m_counters(counters) {
        cl_int status = CL_SUCCESS;
        // Properties of 0 give an in-order queue. That is why no command here passes or returns an
        // event: each one starts after those queued before it.
        m_queue.reset(clCreateCommandQueue(context, device, 0, &status));
        CheckOpenCl(status, "clCreateCommandQueue");
    }

    cl_command_queue Queue() const { return m_queue.get(); }

    // Blocks until the host bytes have been taken, so the caller may reuse or free them on return.
    void CopyToDevice(std::span<const std::byte> host, BufferView target) override {
        CheckLength(host.size(), target);
        CheckOpenCl(clEnqueueWriteBuffer(Queue(), Memory(target), CL_TRUE, target.OffsetBytes, host.size(),
                                         host.data(), 0, nullptr, nullptr),
                    "clEnqueueWriteBuffer");
        m_counters.CountToDevice(host.size());
    }

    // Returns as soon as the copy is queued. The source must stay alive and unchanged until this
    // stream has been synchronised, or the device may receive later contents. The length comes
    // from the target view.
    void CopyToDeviceAsync(const PinnedHostBuffer& source, std::size_t offsetBytes, BufferView target) override {
        const auto bytes = PinnedRange(source, offsetBytes, target.LengthBytes);
        CheckOpenCl(clEnqueueWriteBuffer(Queue(), Memory(target), CL_FALSE, target.OffsetBytes, bytes.size(),
                                         bytes.data(), 0, nullptr, nullptr),
                    "clEnqueueWriteBuffer");
        m_counters.CountToDevice(bytes.size());
    }

    // The blocking read comes after everything queued earlier on this stream, so the results of a
    // launch can be read without calling Synchronize first. Work on other streams is not waited
    // for.
    void CopyToHost(BufferView source, std::span<std::byte> host) override {
        CheckLength(host.size(), source);
        CheckOpenCl(clEnqueueReadBuffer(Queue(), Memory(source), CL_TRUE, source.OffsetBytes, host.size(),
                                        host.data(), 0, nullptr, nullptr),
                    "clEnqueueReadBuffer");
        m_counters.CountToHost(host.size());
    }

    // Both views may lie in the same buffer, but OpenCL refuses the copy when their ranges
    // overlap.
    void CopyOnDevice(BufferView source, BufferView target) override {
        CheckLength(source.LengthBytes, target);
        CheckOpenCl(clEnqueueCopyBuffer(Queue(), Memory(source), Memory(target), source.OffsetBytes,
                                        target.OffsetBytes, source.LengthBytes, 0, nullptr, nullptr),
                    "clEnqueueCopyBuffer");
        m_counters.BytesOnDevice += source.LengthBytes;
    }

    // The pattern is a single byte, so any offset and length are allowed. Wider elements repeat
    // it: a value of 1 turns each 32-bit integer into 0x01010101, which is 16843009.
    void Fill(BufferView target, std::byte value) override {
        CheckOpenCl(clEnqueueFillBuffer(Queue(), Memory(target), &value, 1, target.OffsetBytes, target.LengthBytes,
                                        0, nullptr, nullptr),
                    "clEnqueueFillBuffer");
    }

    // Sets every argument afresh, then queues the kernel and returns without waiting. Errors found
    // while queuing throw here; the results are ready only after a read or Synchronize.
    void Launch(std::string_view name, const LaunchExtent& extent, std::span<const KernelArgument> args) override {
        const cl_kernel kernel = Kernel(name);
        // A kernel object keeps the arguments of its last launch, so a short list would silently reuse them.
        cl_uint expected = 0;
        CheckOpenCl(clGetKernelInfo(kernel, CL_KERNEL_NUM_ARGS, sizeof(expected), &expected, nullptr),
                    "clGetKernelInfo");
        if (args.size() != expected) {
            throw ComputeException(fmt::format("Kernel {} takes {} arguments, not {}", name, expected, args.size()));
        }
        // Views that start inside their buffer are passed as sub-buffers, kept until the launch is queued.
        std::vector<MemoryHandle> subBuffers;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const auto index = static_cast<cl_uint>(i);
            const cl_int status = std::visit(
                [&](const auto& value) -> cl_int {
                    using T = std::decay_t<decltype(value)>;
                    // A view at offset 0 passes its whole buffer, so LengthBytes does not bound
                    // what the kernel can reach.
                    if constexpr (std::is_same_v<T, BufferView>) {
                        cl_mem memory = Memory(value);
                        if (value.OffsetBytes != 0) {
                            // With an offset of 4096 and a length of 1024 the kernel's pointer
                            // starts at byte 4096. The offset must be a multiple of the device's
                            // base address alignment, otherwise the creation fails and the launch
                            // throws.
                            const cl_buffer_region region{value.OffsetBytes, value.LengthBytes};
                            cl_int created = CL_SUCCESS;
                            memory = clCreateSubBuffer(memory, CL_MEM_READ_WRITE, CL_BUFFER_CREATE_TYPE_REGION,
                                                       &region, &created);
                            CheckOpenCl(created, "clCreateSubBuffer");
                            subBuffers.emplace_back(memory);
                        }
                        return clSetKernelArg(kernel, index, sizeof(cl_mem), &memory);
                    } else if constexpr (std::is_same_v<T, StructArgument>) {
                        // The size must equal that of the kernel's struct, padding included, or
                        // the argument is refused.
                        return clSetKernelArg(kernel, index, value.Bytes.size(), value.Bytes.data());
                    } else {
                        // Scalars are passed as raw bytes and OpenCL compares sizes, not types. A
                        // std::int32_t given for a float parameter has the same 4 bytes and is
                        // accepted with its bits reread, so the caller must choose the exact type.
                        return clSetKernelArg(kernel, index, sizeof(T), &value);
                    }
                },
                args[i]);
            if (status != CL_SUCCESS) {
                throw ComputeException(fmt::format("Argument {} of kernel {} was refused with {}", i, name,
                                                   OpenClErrorName(status)));
            }
        }
        // An empty extent still has its arguments checked and is counted as a launch, but is not
        // queued, because OpenCL 1.2 rejects a global size of zero.
        ++m_counters.Launches;
        if (extent.Count() == 0) {
            return;
        }
        const std::size_t global[2] = {extent.Global[0], extent.Global[1]};
        const std::size_t group[2] = {extent.Group[0], extent.Group[1]};
        // For one dimension only the first entry of each array is read. LinearGroups(10, 64) gives
        // a global size of 640 in groups of 64; without grouping, the null pointer leaves the
        // group size to the driver.
        CheckOpenCl(clEnqueueNDRangeKernel(Queue(), kernel, static_cast<cl_uint>(extent.Dimensions), nullptr,
                                           global, extent.Grouped() ? group : nullptr, 0, nullptr, nullptr),
                    fmt::format("clEnqueueNDRangeKernel({})", name));
    }

    void Synchronize() override { CheckOpenCl(clFinish(Queue()), "clFinish"); }

private:
    // The lengths must be equal; a copy shorter than the view is refused too, so partial copies
    // need a narrower view.
    static void CheckLength(std::size_t bytes, BufferView view) {
        if (bytes != view.LengthBytes) {
            throw ComputeException(
                fmt::format("A copy of {} bytes does not fit a device view of {} bytes", bytes, view.LengthBytes));
        }
    }

    // Each stream keeps its own kernel objects, so arguments set for one launch never race with another stream's.
    cl_kernel Kernel(std::string_view name) {
        // clCreateKernel needs a zero-terminated name, which a string_view does not promise. Each
        // kernel is created at its first launch and then reused; the map has no lock, so a stream
        // belongs to one thread at a time.
        const std::string key(name);
        auto found = m_kernels.find(key);
        if (found == m_kernels.end()) {
            cl_int status = CL_SUCCESS;
            KernelHandle kernel(clCreateKernel(m_program, key.c_str(), &status));
            // Tested before the general check so that the message names the missing kernel.
            if (status == CL_INVALID_KERNEL_NAME) {
                throw ComputeException(fmt::format("There is no kernel named {}", name));
            }
            CheckOpenCl(status, "clCreateKernel");
            found = m_kernels.emplace(key, std::move(kernel)).first;
        }
        return found->second.get();
    }

    // Borrowed from the accelerator without a reference of its own.
    cl_program m_program;
    ComputeCounters& m_counters;
    QueueHandle m_queue;
    std::map<std::string, KernelHandle> m_kernels;
};

class OpenClAccelerator final : public Accelerator {
public:
    // The order matters: the context needs the device, the program needs the context and the
    // stream needs both. If a step throws, the members already set release what they hold.
    explicit OpenClAccelerator(const DeviceInfo& info) : Accelerator(info), m_device(FindDevice(info)) {
        cl_int status = CL_SUCCESS;
        m_context.reset(clCreateContext(nullptr, 1, &m_device, nullptr, nullptr, &status));
        CheckOpenCl(status, "clCreateContext");
        m_program = BuildProgram(m_context.get(), m_device, m_info);
        m_defaultStream = MakeStream();
    }

    // The default stream goes first, with its kernels and its own queue reference; then the
    // references taken by MakeStream are dropped. The program and context follow as members, in
    // reverse order of declaration.
    ~OpenClAccelerator() override {
        m_defaultStream.reset();
        for (const auto queue : m_queues) {
            clReleaseCommandQueue(queue);
        }
    }

    DeviceBuffer Allocate(std::size_t bytes) override {
        // Tested here so that the message can give both sizes: 3221225472 bytes are shown as 3072
        // MB.
        if (bytes > m_info.MaxAllocationBytes) {
            throw ComputeException(fmt::format(
                "Out of device memory: a buffer of {:.0f} MB is larger than {} allows in one piece ({:.0f} MB)",
                bytes / BytesPerMegabyte, m_info.Name, m_info.MaxAllocationBytes / BytesPerMegabyte));
        }
        cl_int status = CL_SUCCESS;
        MemoryHandle memory(
            clCreateBuffer(m_context.get(), CL_MEM_READ_WRITE, std::max<std::size_t>(bytes, 1), nullptr, &status));
        CheckOpenCl(status, "clCreateBuffer");
        // Drivers reserve the memory lazily; moving the (undefined) contents to the device makes it real now.
        cl_mem handle = memory.get();
        CheckOpenCl(clEnqueueMigrateMemObjects(m_defaultStream->Queue(), 1, &handle,
                                               CL_MIGRATE_MEM_OBJECT_CONTENT_UNDEFINED, 0, nullptr, nullptr),
                    "clEnqueueMigrateMemObjects");
        // Waits for the migration, so a lack of memory can show up here rather than in a later
        // launch. It also waits for all work already queued on the default stream.
        CheckOpenCl(clFinish(m_defaultStream->Queue()), "clFinish");
        m_counters.CountAllocation(bytes);
        // Ownership passes to the DeviceBuffer only now; until then a throw releases the memory
        // through its handle. The size recorded is the requested one, even when 0 was rounded up
        // to 1.
        return DeviceBuffer(*this, memory.release(), bytes);
    }

    std::unique_ptr<PinnedHostBuffer> AllocatePinned(std::size_t bytes) override {
        return std::make_unique<OpenClPinnedBuffer>(m_counters, m_context.get(), m_defaultStream->Queue(), bytes);
    }

    std::unique_ptr<Stream> CreateStream() override { return MakeStream(); }

    Stream& DefaultStream() override { return *m_defaultStream; }

    // Waits for the queues one after another while holding the lock, so a CreateStream on another
    // thread blocks until this is done.
    void Synchronize() override {
        const std::lock_guard lock(m_queuesLock);
        for (const auto queue : m_queues) {
            CheckOpenCl(clFinish(queue), "clFinish");
        }
    }

private:
    // The queue ends up with two references, one held by the stream and one by m_queues, so
    // destroying the stream leaves a valid handle in the list. The lock lets several threads
    // create streams at once.
    std::unique_ptr<OpenClStream> MakeStream() {
        auto stream = std::make_unique<OpenClStream>(m_context.get(), m_device, m_program.get(), m_counters);
        const std::lock_guard lock(m_queuesLock);
        CheckOpenCl(clRetainCommandQueue(stream->Queue()), "clRetainCommandQueue");
        m_queues.push_back(stream->Queue());
        return stream;
    }

    // Queued commands may still use the memory: OpenCL deletes it only once they have finished.
    // bytes must be the size counted in Allocate, or the counters drift.
    void Free(void* handle, std::size_t bytes) noexcept override {
        clReleaseMemObject(static_cast<cl_mem>(handle));
        m_counters.CountRelease(bytes);
    }

    cl_device_id m_device;
    ContextHandle m_context;
    ProgramHandle m_program;
    std::unique_ptr<OpenClStream> m_defaultStream;
    std::mutex m_queuesLock;
    // Every queue of the accelerator, retained so that Synchronize may wait on them after their stream is gone.
    std::vector<cl_command_queue> m_queues;
};

} // namespace

// The class is local to its source file, so callers reach it only through this function and work
// with the Accelerator interface.
std::unique_ptr<Accelerator> OpenOpenClAccelerator(const DeviceInfo& device) {
    return std::make_unique<OpenClAccelerator>(device);
}

} // namespace tarnwick
