/*
 * Keeps the planes of a stack regrouped by bands of rows, so that one band of many frames can be
 * had in one piece. The constructor settles the tier for good, trying device memory, then host
 * memory, then scratch files, and allocates the slabs there. A write cuts a plane into its bands
 * and puts each at its slot's place in the slab; the tiers share slab numbering and the layout
 * within a slab. Writes accept a slot up to the capacity, while host and file reads stop at the
 * active frame count. Device slabs are handed out as views instead.
 */
#include "SlabScratchStore.h"

#include "ComputeException.h"
#include "LaunchExtent.h"

#include "common/ReaderErrors.h"
#include "common/ScratchFolder.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace tarnwick {

namespace {

// Held in 64 bits so that byte counts multiplied by it do not wrap at 4 GiB.
constexpr std::uint64_t FloatBytes = sizeof(float);
// A file read must stay below this many bytes, so at most 536,870,911 floats come from one call.
constexpr std::uint64_t LargestRead = 1ULL << 31;
// Counts all tries at a folder name, the first included.
constexpr int NameAttempts = 4;
// Host slab reads run on every core: one thread cannot fill memory at the bus's speed. Pieces of a mebibyte keep the
// scheduling cost small beside the copy.
constexpr std::size_t CopyPieceFloats = (1U << 20) / sizeof(float);

// Slabs are written as the raw bytes of the floats, with no conversion on the way out or in.
static_assert(std::endian::native == std::endian::little, "slab files hold little-endian floats as memory does");

// Converts a byte count without undefined behaviour: NaN, zero and negative values give 0, and
// values from 1.8e19 up, just short of 2^64 (about 1.845e19), give the largest integer instead of
// an overflowing cast.
std::uint64_t SaturatingBytes(double value) {
    if (!(value > 0)) {
        return 0;
    }
    return value >= 1.8e19 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(value);
}

// Takes the error number as an argument, so callers pass errno straight from the failed call. The
// generic category fits both errno values and std::errc ones.
std::filesystem::filesystem_error FileError(const char* what, const std::filesystem::path& path, int error) {
    return {what, path, std::error_code(error, std::generic_category())};
}

} // namespace

// One scratch file, open for the life of the store, written and read at explicit offsets.
class SlabScratchStore::SlabFile {
public:
    explicit SlabFile(std::filesystem::path path) : m_path(std::move(path)) {
        // O_EXCL makes an existing file of that name an error, so a slab never starts with another
        // file's content. Mode 0600 keeps it to the current user, and O_CLOEXEC keeps the
        // descriptor out of programs the process starts.
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            throw FileError("Cannot create the scratch slab", m_path, errno);
        }
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_RANDOM);
    }
    // The source is left with -1, so its destructor does not close the descriptor that now belongs
    // to the new object. The vector of files needs this move, as copying is deleted.
    SlabFile(SlabFile&& other) noexcept : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1)) {}
    SlabFile& operator=(SlabFile&&) = delete;
    SlabFile(const SlabFile&) = delete;
    SlabFile& operator=(const SlabFile&) = delete;
    ~SlabFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    // Repeats pwrite until all bytes are out, since one call may write only part of them. The
    // offset travels with each call and no file position is kept, which lets the method be const.
    void Write(std::span<const std::byte> bytes, std::uint64_t offset) const {
        while (!bytes.empty()) {
            const ssize_t written = ::pwrite(m_fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
            // A signal arrived before anything was written; the same piece is tried again.
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                // A write of zero bytes sets no errno and would loop forever if retried, so it is
                // reported as a full disk.
                throw FileError("Cannot write the scratch slab", m_path, written < 0 ? errno : ENOSPC);
            }
            bytes = bytes.subspan(static_cast<std::size_t>(written));
            offset += static_cast<std::uint64_t>(written);
        }
    }

    // False when the file ends before the bytes from offset on are all read.
    bool Read(std::span<std::byte> bytes, std::uint64_t offset) const {
        // An empty span skips the loop and counts as read in full.
        while (!bytes.empty()) {
            const ssize_t got = ::pread(m_fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                throw FileError("Cannot read the scratch slab", m_path, errno);
            }
            // pread returns 0 only at the end of the file here, because the span still has bytes
            // to fill.
            if (got == 0) {
                return false;
            }
            bytes = bytes.subspan(static_cast<std::size_t>(got));
            offset += static_cast<std::uint64_t>(got);
        }
        return true;
    }

private:
    std::filesystem::path m_path;
    // -1 means that no descriptor is owned.
    int m_fd = -1;
};

SlabScratchStore::SlabScratchStore(int frameCapacity, int planes, int width, int height, int slabRows,
                                   Accelerator* accelerator, std::uint64_t hostLimitBytes,
                                   std::optional<std::uint64_t> deviceBudgetBytes)
    : m_capacity(frameCapacity), m_planes(planes), m_width(width), m_height(height),
      m_slabRows(slabRows <= 0 ? 1 : std::min(slabRows, height)), m_numSlabs(0), m_activeFrames(frameCapacity) {
    // The initialisers have already run with this height, but nothing has been divided by the slab
    // rows yet: a height below 1 must be refused before the next division.
    if (height < 1) {
        throw std::invalid_argument("The slab store needs at least one row.");
    }
    if (frameCapacity < 0 || planes < 0 || width < 0) {
        throw std::invalid_argument("The slab store's frame count, planes and width cannot be negative.");
    }
    // Rounds up so that a shorter last slab takes the remaining rows: 1,000 rows in slabs of 300
    // give 1,299 / 300 = 4 slabs, of 300, 300, 300 and 100 rows.
    m_numSlabs = (height + m_slabRows - 1) / m_slabRows;
    // The size of all slabs together, whatever the slab height, as each row lies in exactly one
    // slab. Ten frames of 3 planes of 1,000 x 1,000 need 120,000,000 bytes.
    const std::uint64_t total = static_cast<std::uint64_t>(frameCapacity) * static_cast<std::uint64_t>(planes) *
                                static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * FloatBytes;

    if (accelerator != nullptr && accelerator->Info().Kind != AcceleratorKind::Cpu) {
        const DeviceInfo& info = accelerator->Info();
        // The counter is signed; a negative value is taken as 0, as it would turn into a huge
        // number in 64 unsigned bits.
        const std::uint64_t live =
            static_cast<std::uint64_t>(std::max<std::int64_t>(0, accelerator->Counters().LiveBytes));
        // With 8 GiB of memory and 2 GiB live the choices are 4.4, 8 and 6 GiB, so the budget is
        // 4.4 GiB. The comparison before the subtraction keeps it from wrapping below zero. A
        // budget given by the caller replaces all three limits.
        const std::uint64_t budget = deviceBudgetBytes.value_or(
            std::min({SaturatingBytes(static_cast<double>(info.MemoryBytes) * DeviceMemoryShare),
                      LargestDeviceBudgetBytes, info.MemoryBytes > live ? info.MemoryBytes - live : 0}));
        // The budget is only an estimate, so the tier is set after the allocations have succeeded;
        // otherwise control falls through to the host test.
        if (budget >= total && TryDeviceTier(*accelerator)) {
            m_tier = Tier::Device;
            return;
        }
    }
    if (total <= hostLimitBytes) {
        m_tier = Tier::Host;
        m_hostSlabs.reserve(static_cast<std::size_t>(planes) * m_numSlabs);
        // Plane by plane, then slab by slab: the order SlabIndex counts in. The blocks start
        // zeroed, so a slot that was never written reads as zeros.
        for (int p = 0; p < planes; ++p) {
            for (int k = 0; k < m_numSlabs; ++k) {
                m_hostSlabs.emplace_back(SlabFloats(k));
            }
        }
        return;
    }
    m_tier = Tier::File;
    for (int attempt = 0;; ++attempt) {
        m_folder = halvorn::NewScratchFolderName("Tarnwick-slabs-");
        std::error_code error;
        // create_directory returns false without an error when the folder already exists. Only
        // that case leads to another name; a real error ends the loop at once.
        if (std::filesystem::create_directory(m_folder, error)) {
            break;
        }
        if (error || attempt + 1 == NameAttempts) {
            // Copied before the member is cleared, because the exception still has to name the
            // path.
            const auto failed = m_folder;
            m_folder.clear();
            throw FileError("Cannot create the scratch folder", failed,
                            error ? error.value() : static_cast<int>(std::errc::file_exists));
        }
    }
    try {
        m_files.reserve(static_cast<std::size_t>(planes) * m_numSlabs);
        for (int p = 0; p < planes; ++p) {
            for (int k = 0; k < m_numSlabs; ++k) {
                m_files.emplace_back(m_folder / fmt::format("c{}_slab{}.bin", p, k));
            }
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, so the folder must be removed
        // here. The files are closed first, and a failed removal must not hide the exception being
        // passed on.
        m_files.clear();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        throw;
    }
}

SlabScratchStore::~SlabScratchStore() {
    DisposeVramSlabs();
    m_files.clear();
    if (!m_folder.empty()) {
        // The error_code overload reports failure without throwing, as an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

// Allocates all device slabs or none. A false result leaves the list empty, so the constructor can
// go on to another tier.
bool SlabScratchStore::TryDeviceTier(Accelerator& accelerator) {
    const std::uint64_t largest = accelerator.Info().MaxAllocationBytes;
    // Slab 0 is as large as any, since only the last slab can have fewer rows; testing it covers
    // the rest. A stated maximum of 0 skips the test.
    if (largest > 0 && static_cast<std::uint64_t>(SlabFloats(0)) * FloatBytes > largest) {
        return false;
    }
    // Device slabs are written by a launch that counts a slab's rows of all slots in 32 bits.
    if (static_cast<std::uint64_t>(m_capacity) * static_cast<std::uint64_t>(m_slabRows) >
        std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    try {
        m_deviceSlabs.reserve(static_cast<std::size_t>(m_planes) * m_numSlabs);
        for (int p = 0; p < m_planes; ++p) {
            for (int k = 0; k < m_numSlabs; ++k) {
                // At least one float is requested, so a store with no frames or zero width does
                // not ask for an empty buffer.
                m_deviceSlabs.push_back(accelerator.Allocate(std::max<std::size_t>(SlabFloats(k), 1) * FloatBytes));
            }
        }
        return true;
    } catch (const ComputeException&) {
    } catch (const std::bad_alloc&) {
    }
    // The device could not hold every slab after all: the host or the files keep them instead.
    DisposeVramSlabs();
    // Reached from both handlers above, after the slabs allocated before the failure have been
    // released.
    return false;
}

// Full height for each slab but possibly the last: with 1,000 rows in slabs of 300, slab 3 gets
// min(300, 1,000 - 900) = 100. The slab number is not checked here.
int SlabScratchStore::RowsOf(int slab) const {
    return std::min(m_slabRows, m_height - slab * m_slabRows);
}

// Counts the whole capacity, not the active frames, so raising the active count later needs no new
// allocation.
std::size_t SlabScratchStore::SlabFloats(int slab) const {
    return static_cast<std::size_t>(m_capacity) * static_cast<std::size_t>(RowsOf(slab)) *
           static_cast<std::size_t>(m_width);
}

std::string_view SlabScratchStore::StorageTierDescription() const {
    switch (m_tier) {
    case Tier::Device:
        return "GPU VRAM resident (zero PCIe copy)";
    case Tier::File:
        return "NVMe scratch slabs";
    case Tier::Host:
        break;
    }
    return "Host RAM slabs";
}

// Changes only how many slots the reads cover. Nothing is moved or erased, so raising the count
// again brings the later slots back.
void SlabScratchStore::SetActiveFrameCount(int activeFrames) {
    if (activeFrames < 0 || activeFrames > m_capacity) {
        throw std::out_of_range(
            fmt::format("activeFrames must lie between 0 and {} (was {}).", m_capacity, activeFrames));
    }
    m_activeFrames = activeFrames;
}

// Tests against the capacity, so a slot beyond the active count can still be written.
void SlabScratchStore::CheckSlot(int frameSlot, int plane) const {
    if (frameSlot < 0 || frameSlot >= m_capacity || plane < 0 || plane >= m_planes) {
        throw std::out_of_range(fmt::format("No slab slot {} of plane {} (capacity {}, {} planes).", frameSlot, plane,
                                            m_capacity, m_planes));
    }
}

void SlabScratchStore::WriteAlignedFramePlaneFromGpu(Stream& stream, int frameSlot, int plane, BufferView source,
                                                     std::span<float> staging) {
    CheckSlot(frameSlot, plane);
    const std::size_t planeFloats = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    const std::size_t planeBytes = planeFloats * FloatBytes;
    // The copies below address the source's buffer directly, so a view that is short, ragged or past its buffer
    // would be read beyond what the caller meant.
    if (source.Buffer == nullptr || source.OffsetBytes % FloatBytes != 0 || source.LengthBytes < planeBytes ||
        source.OffsetBytes + planeBytes > source.Buffer->Bytes()) {
        throw std::out_of_range("The plane written to the slab store is not a whole plane of floats on the device.");
    }
    if (m_tier != Tier::Device) {
        // Required on the host tier too, although its copies bypass staging, so a caller need not
        // know which tier was chosen.
        if (staging.size() < planeFloats) {
            throw std::out_of_range("The staging array is shorter than a plane.");
        }
        const BufferView whole{source.Buffer, source.OffsetBytes, planeBytes};
        if (m_tier == Tier::Host) {
            // Each slab's rows come down straight into their block: one copy of the plane, not two through staging.
            for (int k = 0; k < m_numSlabs && planeFloats > 0; ++k) {
                const std::size_t block = static_cast<std::size_t>(RowsOf(k)) * static_cast<std::size_t>(m_width);
                // All slabs before k are full, so the start uses the nominal slab height even for
                // a short last slab: slab 2 of 300 rows at width 2,000 starts at float 1,200,000
                // of the plane.
                const std::size_t first = static_cast<std::size_t>(k) * m_slabRows * m_width;
                stream.Download(BufferView{source.Buffer, source.OffsetBytes + first * FloatBytes, block * FloatBytes},
                                std::span<float>(m_hostSlabs[SlabIndex(plane, k)])
                                    .subspan(static_cast<std::size_t>(frameSlot) * block, block));
            }
            stream.Synchronize();
            return;
        }
        stream.Download(whole, staging.first(planeFloats));
        // Staging must hold the finished plane before the next call writes it to the files.
        stream.Synchronize();
        WriteAlignedFramePlane(frameSlot, plane, staging);
        return;
    }
    if (planeFloats == 0) {
        return;
    }
    // The launch takes the whole buffer (a view that starts inside one may not be aligned as devices demand) and
    // the plane's first sample as a 32-bit index.
    const std::uint64_t planeStart = source.OffsetBytes / FloatBytes;
    // Refused rather than cut to 32 bits, which would make the kernel copy from another place in
    // the buffer.
    if (planeStart > std::numeric_limits<std::uint32_t>::max()) {
        throw std::out_of_range("The plane written to the slab store starts too far into its device buffer.");
    }
    const BufferView whole{source.Buffer, 0, source.Buffer->Bytes()};
    // The launches are queued without a wait, so the source plane must keep its contents until the
    // stream has run them.
    for (int k = 0; k < m_numSlabs; ++k) {
        const int rows = RowsOf(k);
        // The slab's rows of every earlier slot come first (within 32 bits: a device tier is only taken so).
        const auto targetRow = static_cast<std::uint32_t>(static_cast<std::uint64_t>(frameSlot) * rows);
        // Row numbers differ on the two sides: for slot 5 and slab 2 of 300 rows, source row 600
        // goes to target row 1,500.
        stream.Launch("CopyPlaneRows", LaunchExtent::Plane(static_cast<std::size_t>(m_width), rows),
                      {whole, static_cast<std::uint32_t>(planeStart), m_deviceSlabs[SlabIndex(plane, k)].View(), m_width,
                       rows, k * m_slabRows, targetRow});
    }
}

// Splits a row-major plane into its slabs' bands. On the host and file tiers the data is stored
// when this returns, so the caller may reuse its array.
void SlabScratchStore::WriteAlignedFramePlane(int frameSlot, int plane, std::span<const float> data) {
    CheckSlot(frameSlot, plane);
    if (m_tier == Tier::Device) {
        throw std::logic_error("Device slabs are written from the device.");
    }
    if (data.size() < static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height)) {
        throw std::out_of_range("The plane written to the slab store is shorter than the store's planes.");
    }
    for (int k = 0; k < m_numSlabs; ++k) {
        const std::size_t block = static_cast<std::size_t>(RowsOf(k)) * static_cast<std::size_t>(m_width);
        const auto rows = data.subspan(static_cast<std::size_t>(k) * m_slabRows * m_width, block);
        // The block has this slab's own row count, so slots stay contiguous in a short last slab:
        // with 100 rows of 2,000 floats, slot 5 starts at float 1,000,000, byte 4,000,000 in a
        // file.
        const std::size_t offset = static_cast<std::size_t>(frameSlot) * block;
        if (m_tier == Tier::Host) {
            std::copy(rows.begin(), rows.end(),
                      m_hostSlabs[SlabIndex(plane, k)].begin() + static_cast<std::ptrdiff_t>(offset));
        } else {
            // A file grows as slots are written. A slot skipped below a written one reads as
            // zeros, while reading beyond the last written one meets the end of the file.
            m_files[SlabIndex(plane, k)].Write(std::as_bytes(rows), offset * FloatBytes);
        }
    }
}

// The length is in floats and is turned into bytes for the view. The slabs must not have been
// disposed of, as that leaves the tier unchanged.
BufferView SlabScratchStore::GetVramSlabView(int plane, int slab, std::size_t length) const {
    if (m_tier != Tier::Device || plane < 0 || plane >= m_planes || slab < 0 || slab >= m_numSlabs) {
        throw std::out_of_range("No device slab there.");
    }
    return m_deviceSlabs[SlabIndex(plane, slab)].View(0, length * FloatBytes);
}

// Active slots lie side by side from the start of the slab, so one contiguous read fetches them
// all; with none active it reads nothing.
void SlabScratchStore::ReadCoalescedSlab(int plane, int slab, std::span<float> destination) const {
    ReadFrames(plane, slab, 0, m_activeFrames, destination);
}

void SlabScratchStore::ReadSlabBlock(int plane, int slab, int frameSlot, std::span<float> destination) const {
    // Bounded by the active count, unlike writes: a slot that holds data is refused while it is
    // inactive.
    if (frameSlot < 0 || frameSlot >= m_activeFrames) {
        throw std::out_of_range(fmt::format("No active frame slot {} (of {}).", frameSlot, m_activeFrames));
    }
    ReadFrames(plane, slab, frameSlot, 1, destination);
}

// Does the work of both public reads. It does not check the slot range itself and relies on them
// to keep it within the active frames.
void SlabScratchStore::ReadFrames(int plane, int slab, int first, int count, std::span<float> destination) const {
    if (m_tier == Tier::Device || plane < 0 || plane >= m_planes || slab < 0 || slab >= m_numSlabs) {
        throw std::out_of_range("No host or file slab there.");
    }
    const std::size_t block = static_cast<std::size_t>(RowsOf(slab)) * static_cast<std::size_t>(m_width);
    const std::size_t n = block * static_cast<std::size_t>(count);
    const std::size_t start = block * static_cast<std::size_t>(first);
    if (destination.size() < n) {
        throw std::out_of_range("The slab read's destination is too short.");
    }
    if (m_tier == Tier::Host) {
        const float* source = m_hostSlabs[SlabIndex(plane, slab)].data() + start;
        // The pieces are disjoint and go to the same positions in the destination, so the threads
        // need no locking.
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n, CopyPieceFloats),
                          [&](const tbb::blocked_range<std::size_t>& piece) {
                              std::copy(source + piece.begin(), source + piece.end(), destination.data() + piece.begin());
                          });
        return;
    }
    // Applies to files only, as the host tier has returned by now. A slab over the limit can still
    // be read slot by slot if one block is below it.
    if (static_cast<std::uint64_t>(n) * FloatBytes >= LargestRead) {
        throw std::overflow_error(fmt::format("Scratch slab {} channel {} is too large to read at once.", slab, plane));
    }
    if (!m_files[SlabIndex(plane, slab)].Read(std::as_writable_bytes(destination.first(n)), start * FloatBytes)) {
        throw halvorn::InvalidDataException(
            fmt::format("Unexpected EOF reading scratch slab {} channel {}", slab, plane));
    }
}

// Frees device memory ahead of the destructor, which may then call this again without effect. The
// tier stays as it was, so a device store can be neither written nor viewed afterwards.
void SlabScratchStore::DisposeVramSlabs() {
    m_deviceSlabs.clear();
}

} // namespace tarnwick
