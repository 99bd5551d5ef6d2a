#pragma once

#include "pictures/FitsHeader.h"
#include "pictures/FloatBuffer.h"

#include <cstdint>
#include <span>
#include <string>

namespace halvorn {

class ReadOnlyFile;

// The binary table that holds a tile-compressed image: one row per tile, each row pointing into the heap that
// follows the table.
struct CompressedTable {
    int RowBytes = 0;     // bytes per table row (the table's NAXIS1)
    int Rows = 0;         // table rows, one per tile (the table's NAXIS2)
    int64_t HeapSize = 0; // heap length in bytes (PCOUNT); 0 without PCOUNT

    bool operator==(const CompressedTable&) const = default;
    std::string ToString() const;
};

// Images stored by the FITS tiled image compression convention: an empty primary header, then a BINTABLE whose
// rows hold the compressed tiles. Only lossless RICE_1 integer images are decoded; other algorithms, floating-point
// images and tiles stored uncompressed are refused, each with its own message.
class TileCompressedFits {
public:
    // Rewrites BITPIX, NAXIS and NAXISn of a header whose ZIMAGE is T from their Z keywords, so that the header
    // describes the image, and returns the table's own shape as it stood before.
    static CompressedTable DescribeImageFromZKeys(FitsHeader& header);

    // Reads the table and heap that start at dataOffset (the extension's data) in one read and decodes every tile
    // into a new array of the product of the axis lengths (those of the rewritten header), first axis fastest, each
    // sample decoded x bscale + bzero. Tiles are decoded in parallel; the result does not depend on the thread count.
    static FloatBuffer ReadTileCompressed(const ReadOnlyFile& file, int64_t dataOffset, const FitsHeader& header,
                                          const CompressedTable& table, std::span<const int> axisLengths, double bzero,
                                          double bscale);

    // Decodes one RICE_1 tile into the first pixelCount entries of output. Never reads outside bytes nor writes
    // outside output: damaged data fails as invalid data.
    static void RiceDecode(std::span<const uint8_t> bytes, std::span<int32_t> output, int pixelCount, int blockSize,
                           int bytesPerPixel);

    // Reduce a value to the pixel type: 1 byte -> its low 8 bits as 0 to 255; 2 bytes -> its low 16 bits as a
    // signed 16-bit number; 4 bytes -> unchanged. Wrap keeps the running value of the decoder, Narrow gives the
    // pixel; both are the same reduction.
    static int32_t Wrap(int32_t value, int bytesPerPixel);
    static int32_t Narrow(int32_t value, int bytesPerPixel);
};

} // namespace halvorn
