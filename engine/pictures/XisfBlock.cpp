#include "pictures/XisfBlock.h"

#include "common/ReaderErrors.h"
#include "pictures/ReadOnlyFile.h"
#include "pictures/XisfImageInfo.h"

#include <algorithm>
#include <cstdint>
#include <fmt/format.h>
#include <limits>
#include <lz4.h>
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
    throw NotSupportedException("XISF inline encoding " + encoding);
}

struct Attachment {
    std::int64_t Position = 0;
    std::int64_t Size = 0;
};

// The attached block named by the location, checked to lie inside the file.
Attachment LocateAttachment(const ReadOnlyFile& file, const std::string& location) {
    const auto parts = XisfText::Split(location, ':');
    if (parts.size() != 3 || parts[0] != "attachment") {
        throw NotSupportedException("XISF data location " + location);
    }
    const auto position = XisfText::ParseInt64(parts[1], "data location");
    const auto size = XisfText::ParseInt64(parts[2], "data location");
    if (size > MaxBlockBytes) {
        ThrowFrameTooLarge();
    }
    if (position < 0 || size < 0) {
        throw InvalidDataException("Invalid XISF data location " + location);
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
        throw InvalidDataException("Invalid XISF compression " + text);
    }
    CompressionSpec compression;
    compression.Codec = parts[0];
    compression.UncompressedSize = XisfText::ParseInt64(parts[1], "compression");
    compression.ItemSize = sampleBytes;
    if (parts.size() == 3) {
        const auto itemSize = XisfText::ParseInt64(parts[2], "compression");
        if (itemSize < 1 || itemSize > std::numeric_limits<std::int32_t>::max()) {
            throw InvalidDataException("Invalid XISF compression " + text);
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
        throw InvalidDataException("Invalid XISF compression " + text);
    }
    if (!IsKnownCodec(compression.Codec)) {
        throw NotSupportedException("XISF compression " + compression.Codec);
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
                throw InvalidDataException("Invalid XISF sub-blocks " + *subblocks);
            }
            const auto compressed = XisfText::ParseInt64(numbers[0], "sub-blocks");
            const auto uncompressed = XisfText::ParseInt64(numbers[1], "sub-blocks");
            if (compressed < 0 || uncompressed < 0) {
                throw InvalidDataException("Invalid XISF sub-blocks " + *subblocks);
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

void InflateZlib(std::span<const std::byte> source, std::span<std::byte> destination) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        throw std::bad_alloc();
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(source.data()));
    stream.avail_in = static_cast<uInt>(source.size());
    stream.next_out = reinterpret_cast<Bytef*>(destination.data());
    stream.avail_out = static_cast<uInt>(destination.size());
    int status = Z_OK;
    while (stream.avail_out > 0 && status == Z_OK) {
        status = inflate(&stream, Z_NO_FLUSH);
    }
    const bool full = stream.avail_out == 0;
    inflateEnd(&stream);
    if (full) {
        return;
    }
    if (status == Z_STREAM_END || status == Z_BUF_ERROR) {
        throw InvalidDataException("Truncated zlib data in XISF file");
    }
    throw InvalidDataException("Corrupt zlib data in XISF file");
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
    auto output = AllocateBytes(static_cast<std::size_t>(compression.UncompressedSize));
    // Sub-blocks are independent streams: they decompress side by side.
    tbb::parallel_for(std::size_t{0}, blocks.size(), [&](std::size_t i) {
        const auto& block = blocks[i];
        Decompress(compression.Codec,
                   std::span<const std::byte>(data).subspan(static_cast<std::size_t>(block.CompressedOffset),
                                                            static_cast<std::size_t>(block.CompressedSize)),
                   std::span<std::byte>(output).subspan(static_cast<std::size_t>(block.Offset),
                                                        static_cast<std::size_t>(block.Size)));
    });
    const bool shuffledSamples =
        compression.Shuffled && compression.ItemSize > 1 && compression.ItemSize == info.SampleBytes;
    if (compression.Shuffled && compression.ItemSize > 1 && !shuffledSamples) {
        output = Unshuffle(output, compression.ItemSize);
    }
    return {.Bytes = std::move(output), .Size = compression.UncompressedSize, .ShuffledSamples = shuffledSamples};
}

void XisfBlock::Decompress(std::string_view codec, std::span<const std::byte> source,
                           std::span<std::byte> destination) {
    if (codec == "zlib") {
        InflateZlib(source, destination);
    } else if (codec == "lz4" || codec == "lz4hc") {
        // LZ4HC writes the same block format as LZ4; only the compressor differs.
        const int decoded = LZ4_decompress_safe(reinterpret_cast<const char*>(source.data()),
                                                reinterpret_cast<char*>(destination.data()),
                                                static_cast<int>(source.size()), static_cast<int>(destination.size()));
        if (decoded < 0 || static_cast<std::size_t>(decoded) != destination.size()) {
            throw InvalidDataException("Corrupt LZ4 data in XISF file");
        }
    } else if (codec == "zstd") {
        const auto decoded = ZSTD_decompress(destination.data(), destination.size(), source.data(), source.size());
        if (ZSTD_isError(decoded)) {
            throw InvalidDataException(fmt::format("Corrupt zstd data in XISF file ({})", ZSTD_getErrorName(decoded)));
        }
        if (decoded != destination.size()) {
            throw InvalidDataException("Corrupt zstd data in XISF file");
        }
    } else {
        throw NotSupportedException(fmt::format("XISF compression {}", codec));
    }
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
