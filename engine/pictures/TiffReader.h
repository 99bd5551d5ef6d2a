#pragma once

#include "pictures/FitsImage.h"

#include <cstdint>
#include <filesystem>

namespace halvorn {

// Reads the first image of a TIFF file: grey or RGB; 8, 16 or 32-bit integer or 32 or 64-bit floating-point
// samples; strips or tiles, chunky or planar; uncompressed, LZW, Deflate or PackBits, with or without a predictor;
// classic or BigTIFF, either byte order. Integer samples are brought onto 0 to 65535 (signed ones shifted to
// unsigned first); floating-point pictures whose values stay within 0 to 1 are scaled by 65535. Rows are turned
// over so the picture is held bottom row first, as FITS holds it.
class TiffReader {
public:
    // True when the name ends in ".tif" or ".tiff", ignoring case; the contents are not looked at.
    static bool IsTiff(const std::filesystem::path& path);

    // The picture with its pixels: Data, and for a colour picture Planes (red, green, blue) with Data their
    // luminance. No Raw, no release action.
    static FitsImage Read(const std::filesystem::path& path);

    // Width, height and header, with empty Data.
    static FitsImage ReadHeaderOnly(const std::filesystem::path& path);

    // Width x height from the directory alone; 0 on any failure.
    static int64_t PeekPixelCount(const std::filesystem::path& path) noexcept;
};

} // namespace halvorn
