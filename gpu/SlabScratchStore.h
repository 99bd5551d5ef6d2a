#pragma once

#include "Accelerator.h"
#include "DeviceBuffer.h"
#include "DeviceTypes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tarnwick {

// The warped planes of a stack cut into bands of rows (slabs) and regrouped so that one slab of one plane holds that
// band of every frame slot, contiguously: element (slot, row, column) of slab k sits at
// (slot x rows(k) + row) x width + column. Slabs live on the device when they fit its budget, else in host memory up
// to the host limit, else in scratch files "c<plane>_slab<k>.bin" (raw little-endian floats, no header) in a folder
// "Tarnwick-slabs-<12 hex>" under the temporary folder, which goes with the store.
class SlabScratchStore {
public:
    enum class Tier { Device, Host, File };

    static constexpr std::uint64_t DefaultHostLimitBytes = 2ULL << 30;
    static constexpr std::uint64_t LargestDeviceBudgetBytes = 8ULL << 30;
    static constexpr double DeviceMemoryShare = 0.55;

    // accelerator may be null (no device tier). deviceBudgetBytes replaces the device's own budget (the smallest of
    // 55 % of its memory, 8 GiB and what is not yet allocated on it); the processor back end never holds slabs.
    // slabRows below 1 gives slabs of one row. Throws std::invalid_argument for a height below 1 or a negative size.
    SlabScratchStore(int frameCapacity, int planes, int width, int height, int slabRows, Accelerator* accelerator,
                     std::uint64_t hostLimitBytes = DefaultHostLimitBytes,
                     std::optional<std::uint64_t> deviceBudgetBytes = std::nullopt);
    ~SlabScratchStore();
    SlabScratchStore(const SlabScratchStore&) = delete;
    SlabScratchStore& operator=(const SlabScratchStore&) = delete;

    int NumSlabs() const { return m_numSlabs; }
    int SlabRows() const { return m_slabRows; }
    int RowsOf(int slab) const;
    int Planes() const { return m_planes; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int FrameCapacity() const { return m_capacity; }
    int ActiveFrameCount() const { return m_activeFrames; }
    Tier StorageTier() const { return m_tier; }
    std::string_view StorageTierDescription() const;
    // The scratch folder of the file tier; empty otherwise.
    const std::filesystem::path& ScratchFolder() const { return m_folder; }

    // Slots 0 ... activeFrames - 1 are the ones read; std::out_of_range outside 0 ... capacity.
    void SetActiveFrameCount(int activeFrames);

    // Stores a plane held on the device in a slot. The device tier queues copying launches on stream; the others
    // copy the plane down, waiting for the stream first: the host tier straight into its slabs, the file tier
    // through staging (at least width x height floats, in both).
    void WriteAlignedFramePlaneFromGpu(Stream& stream, int frameSlot, int plane, BufferView source,
                                       std::span<float> staging);
    // Stores a plane held on the host (host and file tiers).
    void WriteAlignedFramePlane(int frameSlot, int plane, std::span<const float> data);

    // The first length floats of a device slab (device tier).
    BufferView GetVramSlabView(int plane, int slab, std::size_t length) const;
    // The first active-frames blocks of a slab (host and file tiers); destination holds at least that many floats.
    void ReadCoalescedSlab(int plane, int slab, std::span<float> destination) const;
    // One active frame slot's block of a slab, rows(slab) x width floats (host and file tiers).
    void ReadSlabBlock(int plane, int slab, int frameSlot, std::span<float> destination) const;

    void DisposeVramSlabs();

private:
    class SlabFile;

    bool TryDeviceTier(Accelerator& accelerator);
    // Frame slots first ... first + count - 1 of a slab, which hold count x rows(slab) x width floats.
    void ReadFrames(int plane, int slab, int first, int count, std::span<float> destination) const;
    void CheckSlot(int frameSlot, int plane) const;
    std::size_t SlabIndex(int plane, int slab) const { return static_cast<std::size_t>(plane) * m_numSlabs + slab; }
    std::size_t SlabFloats(int slab) const;

    int m_capacity;
    int m_planes;
    int m_width;
    int m_height;
    int m_slabRows;
    int m_numSlabs;
    int m_activeFrames;
    Tier m_tier = Tier::Host;
    std::vector<DeviceBuffer> m_deviceSlabs;
    std::vector<std::vector<float>> m_hostSlabs;
    std::filesystem::path m_folder;
    std::vector<SlabFile> m_files;
};

} // namespace tarnwick
