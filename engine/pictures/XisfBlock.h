#pragma once

#include "pictures/XisfText.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace halvorn {

class ReadOnlyFile;
struct XisfImageInfo;

// The data block of an XISF image: found inline, embedded or attached, decoded from Base64 or hexadecimal,
// decompressed (zlib, LZ4, LZ4HC, Zstandard; whole or in sub-blocks) and unshuffled, giving the sample bytes.
struct XisfBlock {
    // The decoded block; empty for plain attached samples, which are read from the file as they are converted.
    XisfBytes Bytes{};
    // Plain attached samples: where the block starts in the file.
    std::optional<std::int64_t> FilePosition = std::nullopt;
    std::int64_t Size = 0; // bytes in the block
    // True when Bytes still hold byte-shuffled samples (all first bytes, then all second bytes, ...): the reader
    // gathers each sample's bytes as it converts, which spares a pass over the block and a block-sized copy.
    bool ShuffledSamples = false;

    // The image's block: at least the image's size when uncompressed; a compressed block gives what its declared
    // uncompressed size says, which the caller checks against the image before reading samples. Shuffled items of
    // another size than the samples are unshuffled here. A plain attached block is located and checked, not read.
    static XisfBlock Read(const ReadOnlyFile& file, const XisfImageInfo& info);

    // Decompresses `source` into exactly `uncompressedSize` bytes (data short of that is invalid data). `codec` is
    // "zlib", "lz4", "lz4hc" or "zstd". The declared size is not trusted for memory: the output starts at a few
    // times the source's size, never more than the source times the codec's best ratio, and grows as data arrives.
    static XisfBytes Decompress(std::string_view codec, std::span<const std::byte> source,
                                std::int64_t uncompressedSize);

    // Undoes byte shuffling: the shuffled data holds the first byte of every item, then every second byte, and so
    // on; trailing bytes that make no whole item stay as they are.
    static XisfBytes Unshuffle(std::span<const std::byte> shuffled, int itemSize);
};

} // namespace halvorn
