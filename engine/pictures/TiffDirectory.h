#pragma once

#include "pictures/FitsHeader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace halvorn {

class ReadOnlyFile;

// The facts of a TIFF file's first image, from its first image file directory (later images and sub-images are
// never looked at). Numbers keep the file's values, saturated at the 64-bit signed range; the reader checks them.
struct TiffDirectory {
    int64_t Width = 0;                     // tag 256
    int64_t Height = 0;                    // tag 257
    int64_t SamplesPerPixel = 1;           // tag 277
    int64_t BitsPerSample = 1;             // tag 258, first value
    int64_t SampleFormat = 1;              // tag 339: 1 unsigned, 2 signed, 3 floating point
    int64_t Compression = 1;               // tag 259
    int64_t Predictor = 1;                 // tag 317
    int64_t PlanarConfiguration = 1;       // tag 284: 1 chunky, 2 planar
    int64_t Photometric = 1;               // tag 262: 0 and 1 grey, 2 RGB
    int64_t TileWidth = 0;                 // tag 322
    int64_t TileLength = 0;                // tag 323
    int64_t RowsPerStrip = 0;              // tag 278, at most 2,147,483,647
    std::vector<uint64_t> StripOffsets;    // tag 273, or the tile offsets of tag 324 for a tiled image
    std::vector<uint64_t> StripByteCounts; // tag 279, or the tile byte counts of tag 325
    std::string Description;               // tag 270, Latin-1 decoded to UTF-8, trailing NULs removed
    std::string Software;                  // tag 305, the same way
    bool BigEndian = false;                // "MM" byte order

    bool operator==(const TiffDirectory&) const = default;
    std::string ToString() const;

    // Reads and checks the first directory: a file that is no TIFF, holds no readable image, or uses photometric
    // interpretations, sample kinds or compressions that are not read fails with the user's message.
    static TiffDirectory Read(const ReadOnlyFile& file);

    // The header of the picture: FITS-like "KEY = value" lines of the description, then the picture's own facts
    // (NAXIS, NAXIS1, NAXIS2, NAXIS3, BITPIX, ROWORDER) and SWCREATE from the software tag. Keys ignore case.
    FitsHeader HeaderOf() const;

    // A colour picture: RGB with more than two samples per pixel (a fourth, alpha, is ignored).
    bool IsColour() const { return Photometric == 2 && SamplesPerPixel > 2; }
    bool IsFloat() const { return SampleFormat == 3; }
};

} // namespace halvorn
