#include "pictures/XisfBlock.h"

#include "common/EchoedText.h"
#include "common/ReaderErrors.h"
#include "pictures/ReadOnlyFile.h"
#include "pictures/XisfImageInfo.h"

#include <algorithm>
#include <cstdint>
#include <fmt/format.h>
#include <limits>
#include <lz4.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <vector>
#include <zlib.h>
#include <zstd.h>

namespace halvorn {

namespace {

constexpr std::int64_t MaxBlockBytes = std::numeric_limits<std::int32_t>::max();

// The first guess of a decompressed block's size relative to its compressed size; it grows from there.
constexpr std::int64_t FirstOutputRatio = 4;
constexpr std::int64_t FirstOutputMinimum = 65536;
// The most each codec can expand its input: deflate 258 bytes from 2 bits, an LZ4 length byte 255 bytes, a
// Zstandard block of 128 KiB from a 4-byte RLE block. LZ4's small constant covers the token and offset of a stream
// of a few bytes.
constexpr std::int64_t ZlibBestRatio = 1032;
constexpr std::int64_t Lz4BestRatio = 256;
constexpr std::int64_t Lz4BestRatioSlack = 64;
constexpr std::int64_t ZstdBestRatio = 32768;

// Items unshuffled per parallel task: large enough that the per-task cost is nothing beside the copy.
constexpr std::size_t UnshuffleGrain = 1 << 16;

struct SubBlock {
    std::int64_t CompressedOffset = 0;
    std::int64_t CompressedSize = 0;
    std::int64_t Offset = 0; // in the decompressed data
    std::int64_t Size = 0;
};

struct CompressionSpec {
    std::string Codec;
    std::int64_t UncompressedSize = 0;
    int ItemSize = 0;
    bool Shuffled = false;
};

constexpr std::uintptr_t HugePageBytes = std::uintptr_t{2} << 20;

// A block-sized byte array left unset for the caller to fill, backed by transparent huge pages where the system
// offers them: filling a fresh 50 MB block then takes a few dozen page faults instead of thousands.
XisfBytes AllocateBytes(std::size_t length) {
    XisfBytes bytes(length);
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t first = (begin + HugePageBytes - 1) & ~(HugePageBytes - 1);
    const std::uintptr_t last = (begin + length) & ~(HugePageBytes - 1);
    if (last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
    return bytes;
}

[[noreturn]] void ThrowFrameTooLarge() {
    throw NotSupportedException("Frame too large");
}

bool IsKnownCodec(std::string_view codec) {
    return codec == "zlib" || codec == "lz4" || codec == "lz4hc" || codec == "zstd";
}

// width x height x channels x bytes per sample, refused above the largest block the reader holds. Each factor is
// below 2^31 and the product is checked after every step, so no step can overflow 64 bits.
std::int64_t ExpectedBytes(const XisfImageInfo& info) {
    std::int64_t bytes = 1;
    for (const std::int64_t factor : {std::int64_t{info.Width}, std::int64_t{info.Height}, std::int64_t{info.Channels},
                                      std::int64_t{info.SampleBytes}}) {
        bytes *= factor;
        if (bytes > MaxBlockBytes) {
            ThrowFrameTooLarge();
        }
    }
    return bytes;
}

XisfBytes DecodeInline(const XisfImageInfo& info) {
    std::string encoding = "base64";
    if (info.InlineEncoding) {
        encoding = *info.InlineEncoding;
    } else if (const auto colon = info.Location.find(':'); colon != std::string::npos) {
        encoding = info.Location.substr(colon + 1);
    }
    const auto text = XisfText::Trim(*info.InlineData);
    if (encoding == "base64") {
        return XisfText::DecodeBase64(text);
    }
    if (encoding == "hex") {
        return XisfText::DecodeHex(text);
    }
    throw NotSupportedException("XISF inline encoding " + EchoedText(encoding));
}

struct Attachment {
    std::int64_t Position = 0;
    std::int64_t Size = 0;
};

// The attached block named by the location, checked to lie inside the file.
Attachment LocateAttachment(const ReadOnlyFile& file, const std::string& location) {
    const auto parts = XisfText::Split(location, ':');
    if (parts.size() != 3 || parts[0] != "attachment") {
        throw NotSupportedException("XISF data location " + EchoedText(location));
    }
    const auto position = XisfText::ParseInt64(parts[1], "data location");
    const auto size = XisfText::ParseInt64(parts[2], "data location");
    if (size > MaxBlockBytes) {
        ThrowFrameTooLarge();
    }
    if (position < 0 || size < 0) {
        throw InvalidDataException("Invalid XISF data location " + EchoedText(location));
    }
    if (position > file.Size() || size > file.Size() - position) {
        throw InvalidDataException("Truncated XISF data");
    }
    return {position, size};
}

XisfBytes ReadAttachment(const ReadOnlyFile& file, const Attachment& attachment) {
    auto bytes = AllocateBytes(static_cast<std::size_t>(attachment.Size));
    if (file.ReadAt(attachment.Position, bytes) < bytes.size()) {
        throw InvalidDataException("Truncated XISF data");
    }
    return bytes;
}

CompressionSpec ParseCompression(const std::string& text, int sampleBytes) {
    const auto parts = XisfText::Split(text, ':');
    if (parts.size() < 2 || parts.size() > 3) {
        throw InvalidDataException("Invalid XISF compression " + EchoedText(text));
    }
    CompressionSpec compression;
    compression.Codec = parts[0];
    compression.UncompressedSize = XisfText::ParseInt64(parts[1], "compression");
    compression.ItemSize = sampleBytes;
    if (parts.size() == 3) {
        const auto itemSize = XisfText::ParseInt64(parts[2], "compression");
        if (itemSize < 1 || itemSize > std::numeric_limits<std::int32_t>::max()) {
            throw InvalidDataException("Invalid XISF compression " + EchoedText(text));
        }
        compression.ItemSize = static_cast<int>(itemSize);
    }
    constexpr std::string_view shuffleSuffix = "+sh";
    if (compression.Codec.ends_with(shuffleSuffix)) {
        compression.Shuffled = true;
        compression.Codec.resize(compression.Codec.size() - shuffleSuffix.size());
    }
    if (compression.UncompressedSize > MaxBlockBytes) {
        ThrowFrameTooLarge();
    }
    if (compression.UncompressedSize < 0) {
        throw InvalidDataException("Invalid XISF compression " + EchoedText(text));
    }
    if (!IsKnownCodec(compression.Codec)) {
        throw NotSupportedException("XISF compression " + EchoedText(compression.Codec));
    }
    return compression;
}

// The sub-blocks laid end to end in the compressed and the decompressed data, each checked to lie inside both.
std::vector<SubBlock> LayOutBlocks(const std::optional<std::string>& subblocks, std::int64_t compressedBytes,
                                   std::int64_t uncompressedBytes) {
    std::vector<std::pair<std::int64_t, std::int64_t>> sizes;
    if (subblocks && !subblocks->empty()) {
        for (const auto& pair : XisfText::Split(*subblocks, ':')) {
            const auto numbers = XisfText::Split(pair, ',');
            if (numbers.size() != 2) {
                throw InvalidDataException("Invalid XISF sub-blocks " + EchoedText(*subblocks));
            }
            const auto compressed = XisfText::ParseInt64(numbers[0], "sub-blocks");
            const auto uncompressed = XisfText::ParseInt64(numbers[1], "sub-blocks");
            if (compressed < 0 || uncompressed < 0) {
                throw InvalidDataException("Invalid XISF sub-blocks " + EchoedText(*subblocks));
            }
            sizes.emplace_back(compressed, uncompressed);
        }
    } else {
        sizes.emplace_back(compressedBytes, uncompressedBytes);
    }
    std::vector<SubBlock> blocks;
    std::int64_t compressedOffset = 0;
    std::int64_t offset = 0;
    for (const auto& [compressed, uncompressed] : sizes) {
        if (compressed > compressedBytes - compressedOffset || uncompressed > uncompressedBytes - offset) {
            throw InvalidDataException("XISF sub-block runs past the end of its data");
        }
        blocks.push_back({compressedOffset, compressed, offset, uncompressed});
        compressedOffset += compressed;
        offset += uncompressed;
    }
    if (offset != uncompressedBytes) {
        throw InvalidDataException("XISF sub-blocks do not add up to the data size");
    }
    return blocks;
}

// A decompressed block written as its codec produces it: it starts at a few times the compressed size and doubles
// up to the size the block declares, never beyond what the compressed bytes can expand to, so that a damaged header
// declaring gigabytes costs only what its few bytes decode to.
class GrowingBlock {
public:
    GrowingBlock(std::int64_t declared, std::int64_t compressed, std::int64_t bestRatio)
        : m_limit(std::min(declared, SaturatedProduct(compressed, bestRatio))),
          m_bytes(AllocateBytes(static_cast<std::size_t>(
              std::min(m_limit, std::max(FirstOutputMinimum, SaturatedProduct(compressed, FirstOutputRatio)))))) {}

    // The room after the first `filled` bytes, grown first when there is none; empty once the limit is reached.
    std::span<std::byte> Room(std::size_t filled) {
        if (filled == m_bytes.size() && static_cast<std::int64_t>(filled) < m_limit) {
            const auto grown = std::min(m_limit, 2 * static_cast<std::int64_t>(m_bytes.size()));
            auto bytes = AllocateBytes(static_cast<std::size_t>(grown));
            std::copy_n(m_bytes.begin(), filled, bytes.begin());
            m_bytes = std::move(bytes);
        }
        return std::span<std::byte>(m_bytes).subspan(filled);
    }

    // The first `filled` bytes.
    XisfBytes Take(std::size_t filled) {
        m_bytes.resize(filled);
        return std::move(m_bytes);
    }

private:
    static std::int64_t SaturatedProduct(std::int64_t size, std::int64_t ratio) {
        return size > MaxBlockBytes / ratio ? MaxBlockBytes : size * ratio;
    }

    std::int64_t m_limit;
    XisfBytes m_bytes;
};

XisfBytes InflateZlib(std::span<const std::byte> source, std::size_t size) {
    GrowingBlock output(static_cast<std::int64_t>(size), static_cast<std::int64_t>(source.size()), ZlibBestRatio);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        throw std::bad_alloc();
    }
    // zlib's state is released however inflating ends.
    const std::unique_ptr<z_stream, decltype(&inflateEnd)> release(&stream, &inflateEnd);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(source.data()));
    stream.avail_in = static_cast<uInt>(source.size());
    std::size_t filled = 0;
    int status = Z_OK;
    while (filled < size && status == Z_OK) {
        const auto room = output.Room(filled);
        if (room.empty()) {
            break;
        }
        stream.next_out = reinterpret_cast<Bytef*>(room.data());
        stream.avail_out = static_cast<uInt>(room.size());
        status = inflate(&stream, Z_NO_FLUSH);
        filled += room.size() - stream.avail_out;
    }
    if (filled == size) {
        return output.Take(filled);
    }
    if (status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR) {
        throw InvalidDataException("Truncated zlib data in XISF file");
    }
    throw InvalidDataException("Corrupt zlib data in XISF file");
}

XisfBytes DecompressZstd(std::span<const std::byte> source, std::size_t size) {
    GrowingBlock output(static_cast<std::int64_t>(size), static_cast<std::int64_t>(source.size()), ZstdBestRatio);
    const std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> stream(ZSTD_createDCtx(), &ZSTD_freeDCtx);
    if (!stream) {
        throw std::bad_alloc();
    }
    ZSTD_inBuffer in{source.data(), source.size(), 0};
    std::size_t filled = 0;
    std::size_t pending = 1; // what the last call says is left of the frame; 0 when a frame has ended
    // Frames may follow one another: decompression goes on while input or a frame's end is left.
    while (filled < size && (in.pos < in.size || pending != 0)) {
        const auto room = output.Room(filled);
        if (room.empty()) {
            break;
        }
        ZSTD_outBuffer out{room.data(), room.size(), 0};
        const std::size_t inBefore = in.pos;
        pending = ZSTD_decompressStream(stream.get(), &out, &in);
        if (ZSTD_isError(pending)) {
            throw InvalidDataException(fmt::format("Corrupt zstd data in XISF file ({})", ZSTD_getErrorName(pending)));
        }
        filled += out.pos;
        if (out.pos == 0 && in.pos == inBefore) {
            break; // the input ends inside a frame
        }
    }
    if (filled != size) {
        throw InvalidDataException("Corrupt zstd data in XISF file");
    }
    return output.Take(filled);
}

XisfBytes DecompressLz4(std::span<const std::byte> source, std::size_t size) {
    // The LZ4 block format decodes in one call, so its output is not grown but bounded by LZ4's best ratio.
    const auto bound = std::min(static_cast<std::int64_t>(size),
                                static_cast<std::int64_t>(source.size()) * Lz4BestRatio + Lz4BestRatioSlack);
    auto bytes = AllocateBytes(static_cast<std::size_t>(bound));
    const int decoded =
        LZ4_decompress_safe(reinterpret_cast<const char*>(source.data()), reinterpret_cast<char*>(bytes.data()),
                            static_cast<int>(source.size()), static_cast<int>(bytes.size()));
    if (decoded < 0 || static_cast<std::size_t>(decoded) != size) {
        throw InvalidDataException("Corrupt LZ4 data in XISF file");
    }
    return bytes;
}

// The decompressed sub-blocks laid end to end, each at its offset.
XisfBytes Join(const std::vector<XisfBytes>& pieces, const std::vector<SubBlock>& blocks) {
    const auto& last = blocks.back();
    auto joined = AllocateBytes(static_cast<std::size_t>(last.Offset + last.Size));
    tbb::parallel_for(std::size_t{0}, pieces.size(), [&](std::size_t i) {
        std::copy(pieces[i].begin(), pieces[i].end(), joined.begin() + static_cast<std::ptrdiff_t>(blocks[i].Offset));
    });
    return joined;
}

// Items k of [begin, end) gathered from the item-size streams of shuffled bytes; the item size is fixed at compile
// time so that the loop keeps its pointers in registers and vectorises.
template <std::size_t Size>
void UnshuffleRange(const std::byte* in, std::byte* out, std::size_t items, std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k != end; ++k) {
        for (std::size_t j = 0; j < Size; ++j) {
            out[k * Size + j] = in[j * items + k];
        }
    }
}

} // namespace

XisfBlock XisfBlock::Read(const ReadOnlyFile& file, const XisfImageInfo& info) {
    const auto expected = ExpectedBytes(info);
    if (!info.Compression && !info.InlineData) {
        // Plain attached samples are read from the file as they are converted: no copy of the block is made.
        const auto attachment = LocateAttachment(file, info.Location);
        if (attachment.Size < expected) {
            throw InvalidDataException("Truncated XISF data");
        }
        return {.Bytes = {}, .FilePosition = attachment.Position, .Size = attachment.Size};
    }
    auto data = info.InlineData ? DecodeInline(info) : ReadAttachment(file, LocateAttachment(file, info.Location));
    if (!info.Compression) {
        if (static_cast<std::int64_t>(data.size()) < expected) {
            throw InvalidDataException("Truncated XISF data");
        }
        const auto size = static_cast<std::int64_t>(data.size());
        return {.Bytes = std::move(data), .Size = size};
    }

    const auto compression = ParseCompression(*info.Compression, info.SampleBytes);
    const auto blocks =
        LayOutBlocks(info.Subblocks, static_cast<std::int64_t>(data.size()), compression.UncompressedSize);
    // Sub-blocks are independent streams: they decompress side by side, each into its own growing output, and
    // are laid end to end only once every one has proved its size.
    std::vector<XisfBytes> pieces(blocks.size());
    tbb::parallel_for(std::size_t{0}, blocks.size(), [&](std::size_t i) {
        const auto& block = blocks[i];
        pieces[i] =
            Decompress(compression.Codec,
                       std::span<const std::byte>(data).subspan(static_cast<std::size_t>(block.CompressedOffset),
                                                                static_cast<std::size_t>(block.CompressedSize)),
                       block.Size);
    });
    XisfBytes output = pieces.size() == 1 ? std::move(pieces.front()) : Join(pieces, blocks);
    const bool shuffledSamples =
        compression.Shuffled && compression.ItemSize > 1 && compression.ItemSize == info.SampleBytes;
    if (compression.Shuffled && compression.ItemSize > 1 && !shuffledSamples) {
        output = Unshuffle(output, compression.ItemSize);
    }
    return {.Bytes = std::move(output), .Size = compression.UncompressedSize, .ShuffledSamples = shuffledSamples};
}

XisfBytes XisfBlock::Decompress(std::string_view codec, std::span<const std::byte> source,
                                std::int64_t uncompressedSize) {
    const auto size = static_cast<std::size_t>(uncompressedSize);
    if (codec == "zlib") {
        return InflateZlib(source, size);
    }
    if (codec == "lz4" || codec == "lz4hc") {
        // LZ4HC writes the same block format as LZ4; only the compressor differs.
        return DecompressLz4(source, size);
    }
    if (codec == "zstd") {
        return DecompressZstd(source, size);
    }
    throw NotSupportedException(fmt::format("XISF compression {}", EchoedText(codec)));
}

XisfBytes XisfBlock::Unshuffle(std::span<const std::byte> shuffled, int itemSize) {
    const auto size = static_cast<std::size_t>(itemSize);
    const std::size_t items = shuffled.size() / size;
    auto bytes = AllocateBytes(shuffled.size());
    const std::byte* in = shuffled.data();
    std::byte* out = bytes.data();
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, items, UnshuffleGrain),
                      [in, out, items, size](const tbb::blocked_range<std::size_t>& range) {
                          switch (size) {
                          case 2:
                              UnshuffleRange<2>(in, out, items, range.begin(), range.end());
                              break;
                          case 4:
                              UnshuffleRange<4>(in, out, items, range.begin(), range.end());
                              break;
                          case 8:
                              UnshuffleRange<8>(in, out, items, range.begin(), range.end());
                              break;
                          default:
                              for (std::size_t j = 0; j < size; ++j) {
                                  for (std::size_t k = range.begin(); k != range.end(); ++k) {
                                      out[k * size + j] = in[j * items + k];
                                  }
                              }
                          }
                      });
    std::copy(shuffled.begin() + static_cast<std::ptrdiff_t>(items * size), shuffled.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(items * size));
    return bytes;
}

} // namespace halvorn
