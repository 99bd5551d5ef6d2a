/*
 * Combines the frames of a slab store into one output image per plane, a coverage map and a count
 * of rejected values per frame. The device buffers are sized once for a full slab and reused by
 * the slabs of all planes, so a slab's results are downloaded before the next launch overwrites
 * them. The rejection counters are the exception: they are zeroed once, build up over the whole
 * run and are summed at the end.
 */
#include "Stage5SlabIntegrator.h"

#include "DeviceTypes.h"
#include "Stream.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

namespace tarnwick {

namespace {

// Keeps the sigma floor above zero when the noise is zero or tiny: noise 0 gives 0.0001, noise
// 0.004 gives 0.002.
constexpr float SmallestSigmaFloor = 0.0001f;

// Turns the rejection mode into the integer handed to the kernel, so these numbers must agree with
// the kernel's own. A mode without a case here becomes 0.
std::int32_t KernelMode(OutlierRejectionMode mode) {
    switch (mode) {
    case OutlierRejectionMode::WinsorizedSigmaClip:
        return 1;
    case OutlierRejectionMode::LeaveOneOut:
        return 2;
    default:
        return 0;
    }
}

} // namespace

Stage5SlabIntegrator::Result Stage5SlabIntegrator::IntegrateAllSlabs(Stream& stream, const SlabScratchStore& store,
                                                                     std::span<const float> frameWeights,
                                                                     std::span<const double> planeOffsets, double noise,
                                                                     const Clipping& clipping) const {
    const OutlierRejectionMode mode = clipping.Mode;
    const float kappaLow = clipping.KappaLow, kappaHigh = clipping.KappaHigh;
    const int iterations = clipping.Iterations;
    const int frames = store.ActiveFrameCount();
    const int planes = store.Planes();
    const int width = store.Width();
    const std::int64_t pixels = static_cast<std::int64_t>(width) * store.Height();
    // The kernel takes its pixel count as a 32-bit integer. A slab has no more pixels than its
    // plane, so this one check covers the narrowing cast at the launch.
    if (pixels > std::numeric_limits<std::int32_t>::max()) {
        throw std::overflow_error("The stack has more pixels than stage 5 can integrate.");
    }
    if (frameWeights.size() < static_cast<std::size_t>(frames)) {
        throw std::invalid_argument("Stage 5 needs a weight for every frame.");
    }
    // The size of a full slab. The last one may have fewer rows, so the loop works out its own n
    // for the pixels really there.
    const auto slabPixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(store.SlabRows());
    const bool onDevice = store.StorageTier() == SlabScratchStore::Tier::Device;

    Result result;
    for (int p = 0; p < planes; ++p) {
        result.Planes.emplace_back(static_cast<std::size_t>(pixels));
    }
    result.Coverage.assign(static_cast<std::size_t>(pixels), 0);
    const DeviceBuffer weights = m_accelerator.AllocateOf<float>(std::max(frames, 1));
    const DeviceBuffer output = m_accelerator.AllocateOf<float>(std::max<std::size_t>(slabPixels, 1));
    const DeviceBuffer coverage = m_accelerator.AllocateOf<std::uint8_t>(std::max<std::size_t>(slabPixels, 1));
    // The counters are split into runs of RejectionCountSpan pixels within a slab, rounded up: a
    // slab one pixel longer than two spans gets three runs. Each run has one counter per frame.
    const std::size_t runs = std::max<std::size_t>((slabPixels + kernels::RejectionCountSpan - 1) /
                                                       kernels::RejectionCountSpan, 1);
    const std::size_t counterCount = runs * static_cast<std::size_t>(std::max(frames, 1));
    const DeviceBuffer counters = m_accelerator.AllocateOf<std::uint32_t>(counterCount);
    // Slabs of the host and file tiers go up one frame's block at a time, so that the host holds no more than one
    // block beside the store: in the file tier the peak stays at the fixed buffers and one slab, whatever the frame
    // count.
    const std::size_t slabValues = slabPixels * static_cast<std::size_t>(frames);
    // Both stay empty in the device tier; the loop below tests the same onDevice flag before it
    // touches them.
    std::optional<DeviceBuffer> upload;
    std::unique_ptr<PinnedHostBuffer> staging;
    if (!onDevice) {
        upload.emplace(m_accelerator.AllocateOf<float>(std::max<std::size_t>(slabValues, 1)));
        // A new buffer's pages become real at their first write. Left to the first uploads, that would happen on
        // the one thread that copies (on a back end whose device memory is host memory, most of the upload's time);
        // a launch that writes the whole buffer spreads it over every core. The fill counts in 32 bits; a larger
        // buffer just goes without.
        if (slabValues > 0 && slabValues <= std::numeric_limits<std::uint32_t>::max()) {
            stream.Launch("FillPlane", LaunchExtent::Linear(slabValues),
                          {upload->View(), static_cast<std::uint32_t>(slabValues), 0.0f});
        }
        staging = m_accelerator.AllocatePinned(std::max<std::size_t>(slabPixels, 1) * sizeof(float));
    }
    if (frames > 0) {
        stream.Upload(frameWeights.first(static_cast<std::size_t>(frames)),
                      weights.View(0, static_cast<std::size_t>(frames) * sizeof(float)));
    }
    // Cleared once, before the first plane, because the counts add up over all planes and slabs.
    // Clearing inside the loop would lose the earlier ones.
    stream.Fill(counters.View(), std::byte{0});

    const float sigmaFloor = std::max(SmallestSigmaFloor, static_cast<float>(0.5 * noise));
    const std::int32_t kernelMode = KernelMode(mode);
    for (int p = 0; p < planes; ++p) {
        const float offset = p < static_cast<int>(planeOffsets.size()) ? static_cast<float>(planeOffsets[p]) : 0.0f;
        for (int k = 0; k < store.NumSlabs(); ++k) {
            // Steps by the full slab size even for a short last slab. With 6400 pixels a slab and
            // 2200 in the third, that one fills pixels 12800 to 14999.
            const std::size_t firstPixel = static_cast<std::size_t>(k) * slabPixels;
            const std::size_t n = static_cast<std::size_t>(store.RowsOf(k)) * static_cast<std::size_t>(width);
            const std::size_t values = n * static_cast<std::size_t>(frames);
            BufferView data;
            if (onDevice) {
                data = store.GetVramSlabView(p, k, values);
            } else {
                // One frame's block is reused for all frames. That works because Upload returns
                // only once the host memory may be overwritten; an asynchronous copy would need a
                // wait before the next read.
                const std::span<float> block(reinterpret_cast<float*>(staging->Bytes().data()), n);
                for (int f = 0; f < frames; ++f) {
                    store.ReadSlabBlock(p, k, f, block);
                    // Frames are packed n values apart, not slabPixels, so a short slab stays
                    // contiguous: frame f starts at value f x n.
                    stream.Upload(std::span<const float>(block),
                                  upload->View(static_cast<std::size_t>(f) * n * sizeof(float), n * sizeof(float)));
                }
                data = upload->View(0, values * sizeof(float));
            }
            if (n == 0) {
                continue;
            }
            // One item handles IntegrateLanes pixels, rounded up so that a remainder gets an item
            // too. The extent no longer tells the exact pixel count, so n is passed as well.
            stream.Launch("IntegrateSlabProductionKernel",
                          LaunchExtent::Linear((n + kernels::IntegrateLanes - 1) / kernels::IntegrateLanes),
                          {data, weights.View(), output.View(), coverage.View(), counters.View(),
                           static_cast<std::int32_t>(frames), static_cast<std::int32_t>(n), kappaLow, kappaHigh, offset,
                           sigmaFloor, static_cast<std::int32_t>(iterations), kernelMode});
            stream.Download(output.View(0, n * sizeof(float)),
                            std::span<float>(result.Planes[p]).subspan(firstPixel, n));
            // Brings up a failure of the launch here, before the next slab is started.
            stream.Synchronize();
            // The launch is given the coverage buffer for every plane, but only plane 0's is kept.
            if (p == 0) {
                stream.Download(coverage.View(0, n), std::span<std::uint8_t>(result.Coverage).subspan(firstPixel, n));
                stream.Synchronize();
            }
        }
    }
    stream.Synchronize();
    const auto counts = stream.Read<std::uint32_t>(counters.View());
    result.Rejected.assign(static_cast<std::size_t>(frames), 0);
    for (std::size_t run = 0; run < runs; ++run) {
        for (std::size_t f = 0; f < result.Rejected.size(); ++f) {
            // Counters lie run by run with one entry per frame: with 3 frames, run 2 and frame 1
            // are at index 7. The sum is 64 bits wide, as the 32-bit counts of many runs may
            // exceed their own type.
            result.Rejected[f] += counts[run * static_cast<std::size_t>(frames) + f];
        }
    }
    return result;
}

} // namespace tarnwick
