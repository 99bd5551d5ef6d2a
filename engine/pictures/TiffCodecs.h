#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace halvorn {

// The decoders of TIFF strips and tiles: LZW, Deflate and PackBits, and the undoing of the horizontal and
// floating-point predictors. Each decoder stops once it has produced the expected length; a chunk that yields
// less is damaged and fails as invalid data (a short chunk is never padded with zeros).
class TiffCodecs {
public:
    static constexpr int64_t None = 1;
    static constexpr int64_t Lzw = 5;
    static constexpr int64_t Deflate = 8;
    static constexpr int64_t AdobeDeflate = 32946;
    static constexpr int64_t PackBits = 32773;

    // Exactly expectedLength bytes of the chunk's samples, from its stored bytes compressed as `compression`.
    static std::vector<uint8_t> Decompress(std::span<const uint8_t> bytes, int64_t compression, size_t expectedLength);

    // The decoders alone: each returns what it produced, at most expectedLength bytes.
    static std::vector<uint8_t> DecodeLzw(std::span<const uint8_t> bytes, size_t expectedLength);
    static std::vector<uint8_t> Inflate(std::span<const uint8_t> bytes, size_t expectedLength);
    static std::vector<uint8_t> DecodePackBits(std::span<const uint8_t> bytes, size_t expectedLength);

    struct ChunkLayout {
        size_t RowBytes = 0;        // bytes of one chunk row
        size_t Rows = 0;            // rows in the chunk
        size_t SamplesPerPixel = 0; // samples of one pixel within the chunk (1 when planar)
        size_t BytesPerSample = 0;  // 1, 2, 4 or 8
        bool BigEndian = false;     // the file's byte order
    };

    // Undoes predictor 2 (horizontal differencing, per sample width) or 3 (floating point: byte differences, then
    // byte planes interleaved back into samples written in the file's byte order) in place; other values leave
    // the bytes as they are. The bytes hold layout.Rows x layout.RowBytes.
    static void Unpredict(std::span<uint8_t> bytes, int64_t predictor, const ChunkLayout& layout);
};

} // namespace halvorn
