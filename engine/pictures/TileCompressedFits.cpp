#include "pictures/TileCompressedFits.h"

#include "common/EchoedText.h"
#include "common/InvariantNumber.h"
#include "common/ReaderErrors.h"
#include "pictures/FrameAllocation.h"
#include "pictures/ReadOnlyFile.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace halvorn {

namespace {

constexpr int64_t MaxSamples = std::numeric_limits<int32_t>::max();
constexpr int DefaultBlockSize = 32;
constexpr std::string_view RiceName = "RICE_1";
constexpr std::string_view CompressedColumnName = "COMPRESSED_DATA";

// The descriptor of a variable-length array column: P holds two 32-bit integers, Q two 64-bit integers.
constexpr int ShortDescriptorBytes = 8;
constexpr int LongDescriptorBytes = 16;

const std::string& RequiredKey(const FitsHeader& header, const std::string& keyword) {
    const auto found = header.find(keyword);
    if (found == header.end()) {
        throw InvalidDataException("FITS header has no " + keyword);
    }
    return found->second;
}

[[noreturn]] void FailNotInteger(const std::string& keyword, const std::string& value) {
    throw InvalidDataException("FITS header value of " + keyword + " is not an integer: " + EchoedText(value));
}

int RequiredIntKey(const FitsHeader& header, const std::string& keyword) {
    const auto& text = RequiredKey(header, keyword);
    const auto value = ParseInvariantInt(text);
    if (!value) {
        FailNotInteger(keyword, text);
    }
    return *value;
}

// PCOUNT and THEAP count bytes and may pass the 32-bit range.
int64_t RequiredLongKey(const FitsHeader& header, const std::string& keyword) {
    const auto& text = RequiredKey(header, keyword);
    std::string_view digits = text;
    while (!digits.empty() && digits.front() == ' ') {
        digits.remove_prefix(1);
    }
    while (!digits.empty() && digits.back() == ' ') {
        digits.remove_suffix(1);
    }
    if (digits.starts_with('+') && !digits.substr(1).starts_with('-')) {
        digits.remove_prefix(1);
    }
    int64_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
        FailNotInteger(keyword, text);
    }
    return value;
}

[[noreturn]] void FailDamagedTile() {
    throw InvalidDataException("compressed FITS: a tile's RICE_1 data is damaged");
}

[[noreturn]] void FailTableSize() {
    throw InvalidDataException("compressed FITS: the table's size is invalid");
}

// Width in bytes of a binary-table column from its TFORM value: repeat count, then the type letter.
struct FieldForm {
    int64_t Width = 0;
    char Letter = 0;
};

FieldForm ParseFieldForm(const std::string& form) {
    size_t position = 0;
    int64_t repeat = 0;
    while (position < form.size() && form[position] >= '0' && form[position] <= '9') {
        repeat = repeat * 10 + (form[position] - '0');
        if (repeat > MaxSamples) {
            FailTableSize();
        }
        ++position;
    }
    if (position == 0) {
        repeat = 1;
    }
    const char letter = position < form.size() ? form[position] : '\0';
    switch (letter) {
    case 'L':
    case 'A':
    case 'B':
        return {repeat, letter};
    case 'X':
        return {(repeat + 7) / 8, letter};
    case 'I':
        return {2 * repeat, letter};
    case 'J':
    case 'E':
        return {4 * repeat, letter};
    case 'K':
    case 'D':
    case 'C':
    case 'P':
        return {8 * repeat, letter};
    case 'M':
    case 'Q':
        return {16 * repeat, letter};
    default:
        throw NotSupportedException("FITS table field format " + EchoedText(form));
    }
}

struct CompressedColumn {
    int64_t Offset = 0; // bytes from the start of a row
    int DescriptorBytes = 0;
};

CompressedColumn FindCompressedColumn(const FitsHeader& header) {
    const int fields = RequiredIntKey(header, "TFIELDS");
    int64_t offset = 0;
    std::optional<CompressedColumn> found;
    for (int column = 1; column <= fields; ++column) {
        const auto form = ParseFieldForm(RequiredKey(header, fmt::format("TFORM{}", column)));
        const auto type = header.find(fmt::format("TTYPE{}", column));
        if (!found && type != header.end() && type->second == CompressedColumnName) {
            if (form.Letter != 'P' && form.Letter != 'Q') {
                throw InvalidDataException("compressed FITS: the COMPRESSED_DATA column holds no tile descriptors");
            }
            found = CompressedColumn{offset, form.Letter == 'P' ? ShortDescriptorBytes : LongDescriptorBytes};
        }
        offset += form.Width;
        // Every column of a real table lies within a row, whose length is a 32-bit number.
        if (offset > MaxSamples) {
            FailTableSize();
        }
    }
    if (!found) {
        throw InvalidDataException("compressed FITS without a COMPRESSED_DATA column");
    }
    return *found;
}

struct RiceParameters {
    int BlockSize = DefaultBlockSize;
    int BytesPerPixel = 0;
};

RiceParameters ReadRiceParameters(const FitsHeader& header, int zbitpix) {
    RiceParameters parameters{.BlockSize = DefaultBlockSize, .BytesPerPixel = zbitpix / 8};
    for (int n = 1;; ++n) {
        const auto name = header.find(fmt::format("ZNAME{}", n));
        if (name == header.end()) {
            break;
        }
        if (name->second == "BLOCKSIZE") {
            parameters.BlockSize = RequiredIntKey(header, fmt::format("ZVAL{}", n));
        } else if (name->second == "BYTEPIX") {
            parameters.BytesPerPixel = RequiredIntKey(header, fmt::format("ZVAL{}", n));
        }
    }
    if (parameters.BlockSize < 1) {
        throw InvalidDataException("compressed FITS: the RICE_1 block size is below 1");
    }
    return parameters;
}

int64_t ReadBigEndian(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 8) | bytes[i];
    }
    if (count == 4) {
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }
    return static_cast<int64_t>(value);
}

// Where one tile's bytes lie in the table-and-heap buffer, checked against it.
struct TileBytes {
    int64_t Start = 0;
    int64_t Length = 0;
};

// The tile grid: per axis the image length, the tile length and the number of tiles along it.
struct TileGrid {
    std::vector<int64_t> Lengths;
    std::vector<int64_t> TileLengths;
    std::vector<int64_t> TilesAlong;
    std::vector<int64_t> Strides;
    int64_t Pixels = 1;
    int64_t TileCapacity = 1; // the most pixels one tile can hold
};

TileGrid MakeTileGrid(const FitsHeader& header, std::span<const int> axisLengths, int rows) {
    if (axisLengths.empty()) {
        throw InvalidDataException("compressed FITS: the image has no axes");
    }
    TileGrid grid;
    for (const int length : axisLengths) {
        if (length < 0) {
            throw InvalidDataException("compressed FITS: an image axis length is negative");
        }
    }
    for (const int length : axisLengths) {
        grid.Strides.push_back(grid.Pixels);
        grid.Pixels *= length;
        if (grid.Pixels > MaxSamples) {
            throw NotSupportedException("Frame too large");
        }
    }
    int64_t tiles = 1;
    for (size_t k = 0; k < axisLengths.size(); ++k) {
        const auto key = fmt::format("ZTILE{}", k + 1);
        const int64_t defaultLength = k == 0 ? axisLengths[0] : 1;
        const int64_t tileLength = header.contains(key) ? RequiredIntKey(header, key) : defaultLength;
        if (tileLength < 1) {
            throw InvalidDataException(fmt::format("compressed FITS: the tile length {} is below 1", key));
        }
        const int64_t along = (axisLengths[k] + tileLength - 1) / tileLength;
        grid.Lengths.push_back(axisLengths[k]);
        grid.TileLengths.push_back(tileLength);
        grid.TilesAlong.push_back(along);
        grid.TileCapacity *= std::min<int64_t>(tileLength, axisLengths[k]);
        // Every factor is at most the axis length, so the product stays within the checked pixel count.
        tiles *= along;
    }
    if (tiles != rows) {
        throw InvalidDataException("compressed FITS: tile count does not match the table");
    }
    return grid;
}

// Reads the tile descriptors in table order and checks each against the buffer before anything is decoded.
std::vector<TileBytes> ReadDescriptors(std::span<const uint8_t> buffer, const CompressedTable& table,
                                       const CompressedColumn& column, int64_t heapStart) {
    if (column.Offset + column.DescriptorBytes > table.RowBytes) {
        FailTableSize();
    }
    const auto bufferLength = static_cast<int64_t>(buffer.size());
    std::vector<TileBytes> tiles(static_cast<size_t>(table.Rows));
    const int half = column.DescriptorBytes / 2;
    for (int row = 0; row < table.Rows; ++row) {
        const uint8_t* descriptor = buffer.data() + static_cast<int64_t>(row) * table.RowBytes + column.Offset;
        const int64_t length = ReadBigEndian(descriptor, half);
        const int64_t offset = ReadBigEndian(descriptor + half, half);
        if (length == 0) {
            throw NotSupportedException("compressed FITS with uncompressed tiles");
        }
        if (length < 0 || offset < 0 || length > bufferLength || offset > bufferLength ||
            heapStart + offset + length > bufferLength) {
            throw InvalidDataException("compressed FITS: a tile lies outside the table's heap");
        }
        tiles[static_cast<size_t>(row)] = {heapStart + offset, length};
    }
    return tiles;
}

// Reads a RICE_1 bit stream most significant bit first. The 64-bit window holds Count valid bits (at most 63, so
// that every shift stays below 64) at its top;
// bits below them, when present, are the stream's following bits, so refilling never changes them.
class BitReader {
public:
    BitReader(const uint8_t* next, const uint8_t* end) : m_next(next), m_end(end) {}

    // Makes at least count (at most 48) bits available, or fails when the tile's bytes end first.
    void Need(int count) {
        if (m_count < count) {
            Refill();
            if (m_count < count) {
                FailDamagedTile();
            }
        }
    }

    // Takes count bits (1 to 48) made available by Need.
    uint64_t Take(int count) {
        const uint64_t value = m_bits >> (64 - count);
        m_bits <<= count;
        m_count -= count;
        return value;
    }

    // The mapped difference of an ordinary block's pixel: the count of 0 bits before the next 1 bit, shifted left
    // by fs, ORed with the fs bits after that 1 bit. When the whole code is in the window after one refill (almost
    // always) it is taken at once; otherwise bit by bit with every read checked.
    uint32_t TakeRiceValue(int fs) {
        Refill();
        const int leading = std::countl_zero(m_bits);
        const int length = leading + 1 + fs;
        if (length <= m_count) {
            const uint64_t rest = m_bits << (leading + 1);
            const uint64_t low = fs > 0 ? rest >> (64 - fs) : 0;
            m_bits = rest << fs;
            m_count -= length;
            return static_cast<uint32_t>((static_cast<uint64_t>(leading) << fs) | low);
        }
        const uint64_t zeros = TakeZeroRun();
        uint64_t low = 0;
        if (fs > 0) {
            Need(fs);
            low = Take(fs);
        }
        return static_cast<uint32_t>((zeros << fs) | low);
    }

    // Counts the 0 bits before the next 1 bit and consumes them with the 1 bit.
    uint64_t TakeZeroRun() {
        uint64_t zeros = 0;
        for (;;) {
            if (m_count == 0) {
                Refill();
                if (m_count == 0) {
                    FailDamagedTile();
                }
            }
            const int leading = std::countl_zero(m_bits);
            if (leading < m_count) {
                zeros += static_cast<uint64_t>(leading);
                m_bits <<= leading + 1;
                m_count -= leading + 1;
                return zeros;
            }
            zeros += static_cast<uint64_t>(m_count);
            m_bits <<= m_count;
            m_count = 0;
        }
    }

private:
    void Refill() {
        if (m_end - m_next >= 8) {
            uint64_t word = 0;
            std::memcpy(&word, m_next, sizeof word);
            if constexpr (std::endian::native == std::endian::little) {
                word = __builtin_bswap64(word);
            }
            m_bits |= word >> m_count;
            m_next += (63 - m_count) >> 3;
            m_count |= 56;
            return;
        }
        while (m_count <= 55 && m_next < m_end) {
            m_bits |= static_cast<uint64_t>(*m_next++) << (56 - m_count);
            m_count += 8;
        }
    }

    const uint8_t* m_next;
    const uint8_t* m_end;
    uint64_t m_bits = 0;
    int m_count = 0;
};

// The pixel type's arithmetic: the running value wraps at the pixel width, as the encoder's did.
template <int Bytes> struct RiceTraits;

template <> struct RiceTraits<1> {
    static constexpr int CodeBits = 3;
    static constexpr int Escape = 6;
    static constexpr int RawBits = 8;
    static int32_t Reduce(uint32_t value) { return static_cast<int32_t>(value & 0xFFu); }
};

template <> struct RiceTraits<2> {
    static constexpr int CodeBits = 4;
    static constexpr int Escape = 14;
    static constexpr int RawBits = 16;
    static int32_t Reduce(uint32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }
};

template <> struct RiceTraits<4> {
    static constexpr int CodeBits = 5;
    static constexpr int Escape = 25;
    static constexpr int RawBits = 32;
    static int32_t Reduce(uint32_t value) { return static_cast<int32_t>(value); }
};

template <int Bytes> void DecodeRice(std::span<const uint8_t> bytes, int32_t* output, int pixelCount, int blockSize) {
    using Traits = RiceTraits<Bytes>;
    if (bytes.size() < static_cast<size_t>(Bytes)) {
        FailDamagedTile();
    }
    uint32_t first = 0;
    for (int i = 0; i < Bytes; ++i) {
        first = (first << 8) | bytes[static_cast<size_t>(i)];
    }
    int32_t running = Traits::Reduce(first);
    BitReader reader(bytes.data() + Bytes, bytes.data() + bytes.size());
    for (int start = 0; start < pixelCount; start += blockSize) {
        const int end = start + std::min(blockSize, pixelCount - start);
        reader.Need(Traits::CodeBits);
        const int fs = static_cast<int>(reader.Take(Traits::CodeBits)) - 1;
        if (fs < 0) {
            std::fill(output + start, output + end, running);
            continue;
        }
        // Each mapped difference m stands for (m >> 1) XOR -(m AND 1): even m for m / 2, odd m for -(m + 1) / 2.
        const auto step = [&](uint32_t mapped) {
            const uint32_t difference = (mapped >> 1) ^ (0u - (mapped & 1u));
            running = Traits::Reduce(static_cast<uint32_t>(running) + difference);
            return running;
        };
        if (fs == Traits::Escape) {
            for (int i = start; i < end; ++i) {
                reader.Need(Traits::RawBits);
                output[i] = step(static_cast<uint32_t>(reader.Take(Traits::RawBits)));
            }
        } else {
            for (int i = start; i < end; ++i) {
                output[i] = step(reader.TakeRiceValue(fs));
            }
        }
    }
}

// One worker's reusable buffers: the decoded tile and the tile's place in the grid.
struct TileScratch {
    std::vector<int32_t> Pixels;
    std::vector<int64_t> Index;    // tile number along each axis
    std::vector<int64_t> Extent;   // pixels of this tile along each axis (edge tiles are shorter)
    std::vector<int64_t> Position; // odometer over the tile's rows
};

// Finds the tile of a table row (tiles count in FITS order, first axis fastest) and returns its pixel count.
int64_t LocateTile(const TileGrid& grid, int64_t row, TileScratch& scratch) {
    int64_t pixels = 1;
    for (size_t k = 0; k < grid.Lengths.size(); ++k) {
        scratch.Index[k] = row % grid.TilesAlong[k];
        row /= grid.TilesAlong[k];
        const int64_t start = scratch.Index[k] * grid.TileLengths[k];
        scratch.Extent[k] = std::min(grid.Lengths[k] - start, grid.TileLengths[k]);
        pixels *= scratch.Extent[k];
    }
    return pixels;
}

// Places the decoded tile into the image, first axis fastest, converting each sample to float.
void PlaceTile(const TileGrid& grid, TileScratch& scratch, float* output, double bzero, double bscale) {
    const size_t axes = grid.Lengths.size();
    int64_t rowStart = 0;
    for (size_t k = 0; k < axes; ++k) {
        rowStart += scratch.Index[k] * grid.TileLengths[k] * grid.Strides[k];
        scratch.Position[k] = 0;
    }
    // Each row of the tile (a run along the first axis) is contiguous in the image; the other axes are walked
    // with an odometer.
    const int32_t* tile = scratch.Pixels.data();
    const int64_t rowLength = scratch.Extent[0];
    for (;;) {
        float* destination = output + rowStart;
        for (int64_t x = 0; x < rowLength; ++x) {
            destination[x] = static_cast<float>(static_cast<double>(tile[x]) * bscale + bzero);
        }
        tile += rowLength;
        size_t k = 1;
        for (; k < axes; ++k) {
            ++scratch.Position[k];
            rowStart += grid.Strides[k];
            if (scratch.Position[k] < scratch.Extent[k]) {
                break;
            }
            rowStart -= scratch.Position[k] * grid.Strides[k];
            scratch.Position[k] = 0;
        }
        if (k >= axes) {
            return;
        }
    }
}

} // namespace

std::string CompressedTable::ToString() const {
    return fmt::format("CompressedTable(RowBytes={} Rows={} HeapSize={})", RowBytes, Rows, HeapSize);
}

CompressedTable TileCompressedFits::DescribeImageFromZKeys(FitsHeader& header) {
    const CompressedTable table{.RowBytes = RequiredIntKey(header, "NAXIS1"),
                                .Rows = RequiredIntKey(header, "NAXIS2"),
                                .HeapSize = header.contains("PCOUNT") ? RequiredLongKey(header, "PCOUNT") : 0};
    const int axes = RequiredIntKey(header, "ZNAXIS");
    const int bitpix = RequiredIntKey(header, "ZBITPIX");
    std::vector<int> lengths;
    for (int axis = 1; axis <= axes; ++axis) {
        lengths.push_back(RequiredIntKey(header, fmt::format("ZNAXIS{}", axis)));
    }
    header.insert_or_assign("BITPIX", std::to_string(bitpix));
    header.insert_or_assign("NAXIS", std::to_string(axes));
    for (int axis = 1; axis <= axes; ++axis) {
        header.insert_or_assign(fmt::format("NAXIS{}", axis), std::to_string(lengths[static_cast<size_t>(axis - 1)]));
    }
    return table;
}

FloatBuffer TileCompressedFits::ReadTileCompressed(const ReadOnlyFile& file, int64_t dataOffset,
                                                   const FitsHeader& header, const CompressedTable& table,
                                                   std::span<const int> axisLengths, double bzero, double bscale) {
    const auto type = header.find("ZCMPTYPE");
    const std::string compression = type == header.end() ? std::string() : type->second;
    if (compression != RiceName) {
        throw NotSupportedException(fmt::format("compressed FITS ({}) - only RICE_1 is supported; decompress it first",
                                                EchoedText(compression)));
    }
    const int zbitpix = RequiredIntKey(header, "ZBITPIX");
    if (zbitpix < 0) {
        throw NotSupportedException("compressed floating-point FITS - a processed file (e.g. Siril's pp_/r_ or a "
                                    "stack), not a camera frame");
    }
    const auto column = FindCompressedColumn(header);
    const auto parameters = ReadRiceParameters(header, zbitpix);

    if (table.RowBytes < 0 || table.Rows < 0 || table.HeapSize < 0) {
        FailTableSize();
    }
    const int64_t tableBytes = static_cast<int64_t>(table.RowBytes) * table.Rows;
    const int64_t heapStart = header.contains("THEAP") ? RequiredLongKey(header, "THEAP") : tableBytes;
    if (heapStart < 0 || table.HeapSize > MaxSamples) {
        FailTableSize();
    }
    const int64_t bufferLength = std::max(tableBytes, heapStart) + table.HeapSize;
    if (bufferLength > MaxSamples) {
        throw NotSupportedException("Frame too large");
    }
    const auto grid = MakeTileGrid(header, axisLengths, table.Rows);
    if (table.Rows > 0 && parameters.BytesPerPixel != 1 && parameters.BytesPerPixel != 2 &&
        parameters.BytesPerPixel != 4) {
        throw NotSupportedException(fmt::format("RICE_1 with {}-byte pixels", parameters.BytesPerPixel));
    }

    // Checked before allocating, so that a damaged table size cannot ask for more memory than the file holds.
    if (dataOffset < 0 || bufferLength > file.Size() - dataOffset) {
        throw InvalidDataException("Truncated FITS data");
    }
    // Left unset: the read fills every byte or fails.
    std::vector<uint8_t, DefaultInitAllocator<uint8_t>> buffer(static_cast<size_t>(bufferLength));
    if (file.ReadAt(dataOffset, std::as_writable_bytes(std::span(buffer))) != buffer.size()) {
        throw InvalidDataException("Truncated FITS data");
    }
    const auto tiles = ReadDescriptors(buffer, table, column, heapStart);

    // Every tile is independent: each writes only its own pixels of the output, which the tiles cover exactly.
    FloatBuffer output = AllocateFrame(static_cast<size_t>(grid.Pixels));
    const size_t axes = grid.Lengths.size();
    tbb::enumerable_thread_specific<TileScratch> scratches([&] {
        return TileScratch{.Pixels = std::vector<int32_t>(static_cast<size_t>(grid.TileCapacity)),
                           .Index = std::vector<int64_t>(axes),
                           .Extent = std::vector<int64_t>(axes),
                           .Position = std::vector<int64_t>(axes)};
    });
    tbb::parallel_for(tbb::blocked_range<int>(0, table.Rows), [&](const tbb::blocked_range<int>& rows) {
        auto& scratch = scratches.local();
        for (int row = rows.begin(); row != rows.end(); ++row) {
            const int64_t pixels = LocateTile(grid, row, scratch);
            const auto& bytes = tiles[static_cast<size_t>(row)];
            RiceDecode(std::span<const uint8_t>(buffer).subspan(static_cast<size_t>(bytes.Start),
                                                                static_cast<size_t>(bytes.Length)),
                       scratch.Pixels, static_cast<int>(pixels), parameters.BlockSize, parameters.BytesPerPixel);
            PlaceTile(grid, scratch, output.data(), bzero, bscale);
        }
    });
    return output;
}

void TileCompressedFits::RiceDecode(std::span<const uint8_t> bytes, std::span<int32_t> output, int pixelCount,
                                    int blockSize, int bytesPerPixel) {
    if (bytesPerPixel != 1 && bytesPerPixel != 2 && bytesPerPixel != 4) {
        throw NotSupportedException(fmt::format("RICE_1 with {}-byte pixels", bytesPerPixel));
    }
    if (pixelCount < 0 || static_cast<size_t>(pixelCount) > output.size()) {
        throw InvalidDataException("compressed FITS: a tile holds more pixels than its place in the image");
    }
    if (blockSize < 1) {
        throw InvalidDataException("compressed FITS: the RICE_1 block size is below 1");
    }
    switch (bytesPerPixel) {
    case 1:
        DecodeRice<1>(bytes, output.data(), pixelCount, blockSize);
        break;
    case 2:
        DecodeRice<2>(bytes, output.data(), pixelCount, blockSize);
        break;
    default:
        DecodeRice<4>(bytes, output.data(), pixelCount, blockSize);
        break;
    }
}

int32_t TileCompressedFits::Wrap(int32_t value, int bytesPerPixel) {
    switch (bytesPerPixel) {
    case 1:
        return RiceTraits<1>::Reduce(static_cast<uint32_t>(value));
    case 2:
        return RiceTraits<2>::Reduce(static_cast<uint32_t>(value));
    default:
        return value;
    }
}

int32_t TileCompressedFits::Narrow(int32_t value, int bytesPerPixel) {
    return Wrap(value, bytesPerPixel);
}

} // namespace halvorn
