#pragma once

#include "pictures/XisfText.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace halvorn {

class ReadOnlyFile;
struct XisfImageInfo;

// The data block of an XISF image: found inline, embedded or attached, decoded from Base64 or hexadecimal,
// decompressed (zlib, LZ4, LZ4HC, Zstandard; whole or in sub-blocks) and unshuffled, giving the raw sample bytes.
class XisfBlock {
public:
    // The block's decoded bytes: at least the image's size when uncompressed; a compressed block gives what its
    // declared uncompressed size says, which the caller checks against the image before reading samples.
    static XisfBytes Read(const ReadOnlyFile& file, const XisfImageInfo& info);

    // Decompresses `source` so that it fills `destination` exactly. `codec` is "zlib", "lz4", "lz4hc" or "zstd".
    static void Decompress(std::string_view codec, std::span<const std::byte> source, std::span<std::byte> destination);

    // Undoes byte shuffling: the shuffled data holds the first byte of every item, then every second byte, and so
    // on; trailing bytes that make no whole item stay as they are.
    static XisfBytes Unshuffle(std::span<const std::byte> shuffled, int itemSize);
};

} // namespace halvorn
