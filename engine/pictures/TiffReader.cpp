#include "pictures/TiffReader.h"

#include "common/AsciiCase.h"

#include "common/ReaderErrors.h"
#include "pictures/FrameAllocation.h"
#include "pictures/ReadOnlyFile.h"
#include "pictures/TiffCodecs.h"
#include "pictures/TiffDirectory.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>

namespace halvorn {

namespace {

constexpr int64_t MaxSamples = std::numeric_limits<int32_t>::max();
constexpr int64_t MaxChunkBytes = std::numeric_limits<int32_t>::max();
constexpr int64_t MaxSamplesPerPixel = std::numeric_limits<uint16_t>::max();
constexpr int ColourPlanes = 3;
constexpr int64_t PlanarSeparate = 2;

// Integer samples are brought onto 0 to 65535: 8 bits x 257, 16 bits as they are, 32 bits / 65537.
constexpr double Scale8 = 257.0;
constexpr double Scale32 = 1.0 / 65537.0;
// Floating-point pictures whose largest finite value stays at or below this are taken as 0-to-1 data.
constexpr double UnitRangeLimit = 1.0001;
constexpr float FullScale = 65535.0f;

// Rec. 709 luminance weights of linear red, green and blue.
constexpr double RedWeight = 0.2126;
constexpr double GreenWeight = 0.7152;
constexpr double BlueWeight = 0.0722;

template <typename Word> Word LoadSwapped(const uint8_t* at, bool swap) {
    Word value;
    std::memcpy(&value, at, sizeof(Word));
    if (swap) {
        if constexpr (sizeof(Word) == 2) {
            value = __builtin_bswap16(value);
        } else if constexpr (sizeof(Word) == 4) {
            value = __builtin_bswap32(value);
        } else if constexpr (sizeof(Word) == 8) {
            value = __builtin_bswap64(value);
        }
    }
    return value;
}

// One sample kind: how its bytes become a number on the unsigned scale (signed samples shifted up by half
// their range).
template <typename Stored, typename Word> double LoadSample(const uint8_t* at, bool swap) {
    const Word word = LoadSwapped<Word>(at, swap);
    if constexpr (std::is_floating_point_v<Stored>) {
        return static_cast<double>(std::bit_cast<Stored>(word));
    } else if constexpr (std::is_signed_v<Stored>) {
        return static_cast<double>(static_cast<Stored>(word)) - static_cast<double>(std::numeric_limits<Stored>::min());
    } else {
        return static_cast<double>(word);
    }
}

// Converts `count` samples `stride` bytes apart into floats, each sample x scale.
using RunConverter = void (*)(const uint8_t* source, size_t stride, size_t count, float* destination, bool swap,
                              double scale);

template <typename Stored, typename Word>
void ConvertRun(const uint8_t* source, size_t stride, size_t count, float* destination, bool swap, double scale) {
    for (size_t i = 0; i < count; ++i) {
        destination[i] = static_cast<float>(LoadSample<Stored, Word>(source + i * stride, swap) * scale);
    }
}

struct SampleKind {
    RunConverter Convert = nullptr;
    double Scale = 1.0;
};

SampleKind KindOf(const TiffDirectory& directory) {
    const bool isSigned = directory.SampleFormat == 2;
    if (directory.IsFloat()) {
        return directory.BitsPerSample == 64 ? SampleKind{ConvertRun<double, uint64_t>, 1.0}
                                             : SampleKind{ConvertRun<float, uint32_t>, 1.0};
    }
    switch (directory.BitsPerSample) {
    case 8:
        return {isSigned ? ConvertRun<int8_t, uint8_t> : ConvertRun<uint8_t, uint8_t>, Scale8};
    case 16:
        return {isSigned ? ConvertRun<int16_t, uint16_t> : ConvertRun<uint16_t, uint16_t>, 1.0};
    default:
        return {isSigned ? ConvertRun<int32_t, uint32_t> : ConvertRun<uint32_t, uint32_t>, Scale32};
    }
}

// How the image is cut into strips or tiles, all sizes checked.
struct ChunkGrid {
    int64_t Width = 0;    // pixels across a chunk
    int64_t Height = 0;   // rows of a chunk
    int64_t Across = 0;   // chunks across the image
    int64_t PerPlane = 0; // chunks covering the image once
    int64_t Count = 0;    // chunks read: PerPlane, times the planes read when planar
    bool Tiled = false;
    bool Planar = false;
    int64_t SamplesInChunk = 0; // samples of one pixel within a chunk
    int64_t BytesPerSample = 0;
    int64_t RowBytes = 0; // bytes of one chunk row
};

ChunkGrid MakeChunkGrid(const TiffDirectory& directory, int planes) {
    ChunkGrid grid;
    grid.Tiled = directory.TileWidth > 0 && directory.TileLength > 0;
    grid.Planar = directory.PlanarConfiguration == PlanarSeparate;
    const int64_t rowsPerStrip = directory.RowsPerStrip < 1 ? directory.Height : directory.RowsPerStrip;
    grid.Width = grid.Tiled ? directory.TileWidth : directory.Width;
    grid.Height = grid.Tiled ? directory.TileLength : std::min(directory.Height, rowsPerStrip);
    if (directory.SamplesPerPixel > MaxSamplesPerPixel) {
        throw InvalidDataException("The TIFF file has no image Veldrin can read.");
    }
    grid.SamplesInChunk = grid.Planar ? 1 : directory.SamplesPerPixel;
    grid.BytesPerSample = directory.BitsPerSample / 8;
    if (grid.Width > MaxChunkBytes || grid.Height > MaxChunkBytes) {
        throw NotSupportedException("Frame too large");
    }
    grid.RowBytes = grid.Width * grid.SamplesInChunk * grid.BytesPerSample;
    if (grid.RowBytes > MaxChunkBytes || grid.RowBytes * grid.Height > MaxChunkBytes) {
        throw NotSupportedException("Frame too large");
    }
    grid.Across = (directory.Width + grid.Width - 1) / grid.Width;
    grid.PerPlane = grid.Across * ((directory.Height + grid.Height - 1) / grid.Height);
    const int64_t needed = grid.PerPlane * (grid.Planar ? directory.SamplesPerPixel : 1);
    if (static_cast<int64_t>(directory.StripOffsets.size()) < needed) {
        throw InvalidDataException("The TIFF file's strips or tiles are not all there.");
    }
    // An alpha plane (or any plane past the picture's) of a planar file is never read.
    grid.Count = grid.PerPlane * (grid.Planar ? planes : 1);
    return grid;
}

// Where one chunk lies in the picture.
struct ChunkPlace {
    int64_t Plane = 0; // the plane a planar chunk fills; 0 for chunky chunks, which fill every plane
    int64_t FirstColumn = 0;
    int64_t FirstRow = 0;    // counted from the file's top row
    int64_t Rows = 0;        // rows stored: a strip is cut at the picture's last row, a tile keeps its height
    int64_t StoredBytes = 0; // bytes of the decoded chunk
};

ChunkPlace PlaceOf(const ChunkGrid& grid, int64_t chunk, int64_t height) {
    const int64_t place = chunk % grid.PerPlane;
    const int64_t firstRow = (place / grid.Across) * grid.Height;
    const int64_t rows = grid.Tiled ? grid.Height : std::min(grid.Height, height - firstRow);
    return {.Plane = grid.Planar ? chunk / grid.PerPlane : 0,
            .FirstColumn = (place % grid.Across) * grid.Width,
            .FirstRow = firstRow,
            .Rows = rows,
            .StoredBytes = rows * grid.RowBytes};
}

// The most bytes one stored byte can decode to, with room to spare: PackBits turns 2 bytes into 128, Deflate
// reaches about 1032 to 1, and an LZW code of at least 9 bits stands for at most 4096 bytes.
uint64_t MostExpansion(int64_t compression) {
    switch (compression) {
    case TiffCodecs::PackBits:
        return 64;
    case TiffCodecs::Deflate:
    case TiffCodecs::AdobeDeflate:
        return 1100;
    case TiffCodecs::Lzw:
        return 3700;
    default:
        return 1;
    }
}

// Checks every chunk against the file before the planes are allocated, so that a small damaged file cannot ask
// for a frame-sized allocation: each chunk must lie inside the file and be able to hold its samples, which for a
// compressed chunk means its bytes could decode to that many even at the codec's best ratio.
void CheckChunks(const ReadOnlyFile& file, const TiffDirectory& directory, const ChunkGrid& grid, bool compressed) {
    constexpr uint64_t headroom = 1024;
    const auto size = static_cast<uint64_t>(file.Size());
    const uint64_t expansion = MostExpansion(directory.Compression);
    for (int64_t chunk = 0; chunk < grid.Count; ++chunk) {
        const uint64_t offset = directory.StripOffsets[static_cast<size_t>(chunk)];
        const uint64_t count = directory.StripByteCounts[static_cast<size_t>(chunk)];
        const auto expected = static_cast<uint64_t>(PlaceOf(grid, chunk, directory.Height).StoredBytes);
        const uint64_t length = compressed ? count : std::min(count, expected);
        if (offset > size || length > size - offset) {
            throw InvalidDataException("The TIFF file ends too early.");
        }
        const uint64_t most = compressed ? length * expansion + headroom : length;
        if (most < expected) {
            throw InvalidDataException("A TIFF strip or tile holds less data than the picture needs.");
        }
    }
}

// The stored bytes of one chunk (checked by CheckChunks): all of them when compressed, else as many as the
// chunk's samples need.
std::vector<uint8_t> ReadChunkBytes(const ReadOnlyFile& file, uint64_t offset, uint64_t count, bool compressed,
                                    uint64_t expected) {
    const uint64_t length = compressed ? count : std::min(count, expected);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (file.ReadAt(static_cast<int64_t>(offset), std::as_writable_bytes(std::span(bytes))) != bytes.size()) {
        throw InvalidDataException("The TIFF file ends too early.");
    }
    return bytes;
}

// Runs body(i) for every i in [0, count) in parallel. When bodies fail, the failure of the lowest i is raised, so
// the error does not depend on the thread count or the timing.
template <typename Body> void ForEachChunk(int64_t count, const Body& body) {
    std::atomic<int64_t> firstFailure{std::numeric_limits<int64_t>::max()};
    std::mutex failureLock;
    std::exception_ptr failure;
    tbb::parallel_for(tbb::blocked_range<int64_t>(0, count), [&](const tbb::blocked_range<int64_t>& range) {
        for (int64_t i = range.begin(); i != range.end(); ++i) {
            if (i > firstFailure.load(std::memory_order_relaxed)) {
                return;
            }
            try {
                body(i);
            } catch (...) {
                const std::lock_guard lock(failureLock);
                if (i < firstFailure.load(std::memory_order_relaxed)) {
                    firstFailure.store(i, std::memory_order_relaxed);
                    failure = std::current_exception();
                }
                return;
            }
        }
    });
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// A floating-point picture whose largest finite value (at least 0) is at most UnitRangeLimit holds 0-to-1 data:
// it is scaled onto 0 to 65535 and its non-finite values become 0. Others keep their values, non-finite included.
void ScaleUnitRange(std::vector<FloatBuffer>& planes) {
    float largest = 0.0f;
    for (const auto& plane : planes) {
        largest = std::max(largest, tbb::parallel_reduce(
                                        tbb::blocked_range<size_t>(0, plane.size()), 0.0f,
                                        [&](const tbb::blocked_range<size_t>& range, float found) {
                                            for (size_t i = range.begin(); i != range.end(); ++i) {
                                                if (std::isfinite(plane[i]) && plane[i] > found) {
                                                    found = plane[i];
                                                }
                                            }
                                            return found;
                                        },
                                        [](float a, float b) { return std::max(a, b); }));
    }
    if (largest > UnitRangeLimit) {
        return;
    }
    for (auto& plane : planes) {
        tbb::parallel_for(tbb::blocked_range<size_t>(0, plane.size()), [&](const tbb::blocked_range<size_t>& range) {
            for (size_t i = range.begin(); i != range.end(); ++i) {
                plane[i] = std::isfinite(plane[i]) ? plane[i] * FullScale : 0.0f;
            }
        });
    }
}

FloatBuffer Luminance(const std::vector<FloatBuffer>& planes) {
    FloatBuffer luminance = AllocateFrame(planes[0].size());
    tbb::parallel_for(tbb::blocked_range<size_t>(0, luminance.size()), [&](const tbb::blocked_range<size_t>& range) {
        for (size_t i = range.begin(); i != range.end(); ++i) {
            luminance[i] =
                static_cast<float>(RedWeight * planes[0][i] + GreenWeight * planes[1][i] + BlueWeight * planes[2][i]);
        }
    });
    return luminance;
}

} // namespace

bool TiffReader::IsTiff(const std::filesystem::path& path) {
    const std::string name = ToAsciiLower(path.filename().string());
    return name.ends_with(".tif") || name.ends_with(".tiff");
}

FitsImage TiffReader::Read(const std::filesystem::path& path) {
    const ReadOnlyFile file(path);
    const auto directory = TiffDirectory::Read(file);
    const int planeCount = directory.IsColour() ? ColourPlanes : 1;
    const int64_t width = directory.Width;
    const int64_t height = directory.Height;
    if (width * height * planeCount > MaxSamples) {
        throw NotSupportedException("Frame too large");
    }
    const auto grid = MakeChunkGrid(directory, planeCount);
    const auto kind = KindOf(directory);
    constexpr bool hostBigEndian = std::endian::native == std::endian::big;
    const bool swap = directory.BigEndian != hostBigEndian;
    const bool compressed = directory.Compression != TiffCodecs::None;

    CheckChunks(file, directory, grid, compressed);

    std::vector<FloatBuffer> planes;
    for (int plane = 0; plane < planeCount; ++plane) {
        planes.push_back(AllocateFrame(static_cast<size_t>(width * height)));
    }
    // Chunks are independent: each is read, decoded and written into its own pixels. Every pixel of every plane
    // read is covered by exactly one chunk, so the planes need no clearing.
    ForEachChunk(grid.Count, [&](int64_t chunk) {
        const auto [plane, firstColumn, firstRow, rows, storedBytes] = PlaceOf(grid, chunk, height);
        const auto expected = static_cast<uint64_t>(storedBytes);
        const auto stored = ReadChunkBytes(file, directory.StripOffsets[static_cast<size_t>(chunk)],
                                           directory.StripByteCounts[static_cast<size_t>(chunk)], compressed, expected);
        auto bytes = TiffCodecs::Decompress(stored, directory.Compression, static_cast<size_t>(expected));
        TiffCodecs::Unpredict(bytes, directory.Predictor,
                              {.RowBytes = static_cast<size_t>(grid.RowBytes),
                               .Rows = static_cast<size_t>(rows),
                               .SamplesPerPixel = static_cast<size_t>(grid.SamplesInChunk),
                               .BytesPerSample = static_cast<size_t>(grid.BytesPerSample),
                               .BigEndian = directory.BigEndian});

        const int64_t columns = std::min(grid.Width, width - firstColumn);
        const int64_t rowsInside = std::min(rows, height - firstRow);
        const auto pixelStride = static_cast<size_t>(grid.SamplesInChunk * grid.BytesPerSample);
        for (int64_t r = 0; r < rowsInside; ++r) {
            const uint8_t* row = bytes.data() + r * grid.RowBytes;
            // Rows are turned over: the file's top row becomes the last row held.
            const int64_t destination = (height - 1 - (firstRow + r)) * width + firstColumn;
            if (grid.Planar) {
                kind.Convert(row, pixelStride, static_cast<size_t>(columns),
                             planes[static_cast<size_t>(plane)].data() + destination, swap, kind.Scale);
                continue;
            }
            for (int sample = 0; sample < planeCount; ++sample) {
                kind.Convert(row + sample * grid.BytesPerSample, pixelStride, static_cast<size_t>(columns),
                             planes[static_cast<size_t>(sample)].data() + destination, swap, kind.Scale);
            }
        }
    });
    if (directory.IsFloat()) {
        ScaleUnitRange(planes);
    }

    FitsImage picture;
    picture.Width = static_cast<int>(width);
    picture.Height = static_cast<int>(height);
    picture.Header = directory.HeaderOf();
    if (planeCount == ColourPlanes) {
        picture.Data = Luminance(planes);
        picture.Planes = std::move(planes);
    } else {
        picture.Data = std::move(planes[0]);
    }
    return picture;
}

FitsImage TiffReader::ReadHeaderOnly(const std::filesystem::path& path) {
    const ReadOnlyFile file(path);
    const auto directory = TiffDirectory::Read(file);
    FitsImage picture;
    picture.Width = static_cast<int>(directory.Width);
    picture.Height = static_cast<int>(directory.Height);
    picture.Header = directory.HeaderOf();
    return picture;
}

int64_t TiffReader::PeekPixelCount(const std::filesystem::path& path) noexcept {
    try {
        const ReadOnlyFile file(path);
        const auto directory = TiffDirectory::Read(file);
        return directory.Width * directory.Height;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace halvorn
