/*
 * Stores the mosaics of raw frames as 16-bit files in a scratch folder, so that they can be read
 * back instead of decoded again. Write gives the path that Read later takes, together with the
 * frame's header, which is not stored. Failing to store is no error and gives no path, whereas a
 * file that cannot be read back throws. Write and Dispose share one lock, and after Dispose
 * nothing more is written.
 */
#include "stacking/processor/RawCache.h"

#include "common/PartFile.h"
#include "common/ReaderErrors.h"
#include "common/ScratchFolder.h"
#include "pictures/FrameBuffers.h"
#include "pictures/raw/RawReader.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace halvorn::processor {

namespace {

constexpr std::size_t ChunkSamples = 524'288;
constexpr std::size_t FileBufferBytes = 1 << 20;
// Four times the 2 bytes a stored sample takes, so a write leaves room on the drive.
constexpr std::uintmax_t FreeBytesPerSample = 8;
// The width and the sample count, 4 bytes each, ahead of the samples.
constexpr std::size_t HeaderBytes = 8;

static_assert(std::endian::native == std::endian::little, "cache files are written in the machine's byte order");

std::uintmax_t DriveFreeSpace(const std::filesystem::path& folder) {
    return std::filesystem::space(folder).available;
}

// Fractions are cut off and high values held at the limit: 812.9 becomes 812 and 70000 becomes
// 65535. The limits come before the cast because converting a float outside the target's range is
// undefined.
std::uint16_t ToSample(float value) {
    if (!(value > 0)) {
        return 0; // NaN and everything below 1 truncate to 0
    }
    return value >= 65535.0f ? std::uint16_t{65535} : static_cast<std::uint16_t>(value);
}

void WriteFile(const std::filesystem::path& path, std::span<const float> mosaic, std::int32_t width) {
    // Declared before the stream so that it outlives it: the stream may still flush from this
    // buffer when it is destroyed.
    std::vector<char> fileBuffer(FileBufferBytes);
    std::ofstream out;
    out.rdbuf()->pubsetbuf(fileBuffer.data(), static_cast<std::streamsize>(fileBuffer.size()));
    // Set before opening, so that a failed open throws just as a failed write does.
    out.exceptions(std::ios::failbit | std::ios::badbit);
    out.open(path, std::ios::binary | std::ios::trunc);
    const std::int32_t count = static_cast<std::int32_t>(mosaic.size());
    out.write(reinterpret_cast<const char*>(&width), sizeof width);
    out.write(reinterpret_cast<const char*>(&count), sizeof count);
    std::vector<std::uint16_t> chunk(ChunkSamples);
    for (std::size_t start = 0; start < mosaic.size(); start += ChunkSamples) {
        const std::size_t length = std::min(ChunkSamples, mosaic.size() - start);
        std::transform(mosaic.begin() + static_cast<std::ptrdiff_t>(start),
                       mosaic.begin() + static_cast<std::ptrdiff_t>(start + length), chunk.begin(), ToSample);
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(length * 2));
    }
    // Closed explicitly because the last flush can fail, as on a full drive, and a destructor
    // would hide that.
    out.close();
}

} // namespace

// Gives null when no path is a raw file, so callers must be ready to work without a cache.
std::unique_ptr<RawCache> RawCache::For(std::span<const std::string> paths, FreeSpace freeSpace) {
    const bool anyRaw =
        std::any_of(paths.begin(), paths.end(), [](const std::string& p) { return RawReader::IsRaw(p); });
    return anyRaw ? std::make_unique<RawCache>(std::move(freeSpace)) : nullptr;
}

RawCache::RawCache(FreeSpace freeSpace) : m_freeSpace(freeSpace ? std::move(freeSpace) : FreeSpace(DriveFreeSpace)) {
    ScratchOwner::ReclaimAbandoned(FolderPrefix);
    try {
        // On failure m_folder stays empty, which makes each Write return without a path.
        m_folder = NewScratchFolderName(fmt::format("{}{}-", FolderPrefix, ::getpid()));
    } catch (const std::filesystem::filesystem_error&) {
        // TMPDIR names no folder: the stack goes on without the cache, as on a full drive.
    }
}

RawCache::~RawCache() {
    Dispose();
}

std::optional<std::filesystem::path> RawCache::Write(int frameIndex, const FitsImage& picture) {
    // The file stores the count as a 32-bit integer, so larger mosaics are turned away.
    if (picture.Raw.empty() || picture.RawWidth <= 0 || picture.Raw.size() > static_cast<std::size_t>(INT32_MAX)) {
        return std::nullopt;
    }
    // Held through the whole write, so that Dispose cannot remove the folder halfway.
    const std::lock_guard guard(m_lock);
    if (m_disposed || m_folder.empty()) {
        return std::nullopt;
    }
    const std::filesystem::path path = m_folder / fmt::format("{}.raw16", frameIndex);
    try {
        // Made at the first write that gets this far; Dispose removes the folder only when there
        // is an owner.
        if (!m_owner) {
            m_owner = std::make_unique<ScratchOwner>(m_folder);
        }
        // A mosaic of 24 million samples needs 192 million bytes free, though its file takes 48
        // million.
        if (m_freeSpace(m_folder) < FreeBytesPerSample * picture.Raw.size()) {
            return std::nullopt;
        }
        WriteThroughPart(path,
                         [&](const std::filesystem::path& part) { WriteFile(part, picture.Raw, picture.RawWidth); });
        return path;
    } catch (const std::filesystem::filesystem_error&) {
    } catch (const std::ios_base::failure&) {
    }
    // The frame stays uncached (its part file gone); the second pass decodes it again.
    return std::nullopt;
}

RawCache::ReadBack RawCache::Read(const std::filesystem::path& path, const FitsHeader& header) {
    std::vector<char> fileBuffer(FileBufferBytes);
    std::ifstream in;
    in.rdbuf()->pubsetbuf(fileBuffer.data(), static_cast<std::streamsize>(fileBuffer.size()));
    in.open(path, std::ios::binary);
    if (!in) {
        throw std::filesystem::filesystem_error("Cannot open the cached frame", path,
                                                std::make_error_code(std::errc::no_such_file_or_directory));
    }
    std::int32_t width = 0;
    std::int32_t count = 0;
    in.read(reinterpret_cast<char*>(&width), sizeof width);
    in.read(reinterpret_cast<char*>(&count), sizeof count);
    // A positive width also guards the division that gives the height below.
    if (!in || width <= 0 || count < 0) {
        throw InvalidDataException(fmt::format("The cached frame {} is damaged.", path.string()));
    }
    const std::uintmax_t size = std::filesystem::file_size(path);
    // Checked before the buffer is rented, so a damaged count cannot ask for more memory than the
    // file warrants. For 1000 samples the file must have at least 2008 bytes; extra bytes are
    // ignored.
    if (size < HeaderBytes + 2 * static_cast<std::uintmax_t>(count)) {
        throw InvalidDataException(fmt::format("The cached frame {} is truncated.", path.string()));
    }
    FloatBuffer mosaic = FrameBuffers::Rent(count);
    std::vector<std::uint16_t> chunk(ChunkSamples);
    for (std::size_t start = 0; start < static_cast<std::size_t>(count); start += ChunkSamples) {
        const std::size_t length = std::min(ChunkSamples, static_cast<std::size_t>(count) - start);
        in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(length * 2));
        if (in.gcount() != static_cast<std::streamsize>(length * 2)) {
            // The rented buffer has no release action yet, so it must be handed back before
            // throwing.
            FrameBuffers::Return(std::move(mosaic));
            throw InvalidDataException(fmt::format("The cached frame {} is truncated.", path.string()));
        }
        std::copy(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(length),
                  mosaic.begin() + static_cast<std::ptrdiff_t>(start));
    }
    ReadBack result;
    // The picture's size counts 2 x 2 cells, while RawWidth keeps the mosaic's: width 6000 and 24
    // million samples give 4000 rows, hence 3000 x 2000.
    result.Width = width / 2;
    result.Height = (count / width) / 2;
    result.Image.Width = result.Width;
    result.Image.Height = result.Height;
    result.Image.Header = header;
    result.Image.Raw = std::move(mosaic);
    result.Image.RawWidth = width;
    // Whoever releases the image gives the mosaic back to the pool it was rented from.
    result.Image.ReleaseAction = [](FitsImage& image) { FrameBuffers::Return(std::move(image.Raw)); };
    return result;
}

// May be called again, as the destructor does: the second call finds no owner. Removal errors are
// ignored so that they cannot escape the destructor.
void RawCache::Dispose() {
    const std::lock_guard guard(m_lock);
    m_disposed = true;
    if (m_owner) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        m_owner.reset();
    }
}

} // namespace halvorn::processor
