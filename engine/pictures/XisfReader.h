#pragma once

#include "pictures/FitsImage.h"

#include <cstdint>
#include <filesystem>

namespace halvorn {

// Reads the first image of a monolithic XISF 1.0 file into the one in-memory picture. Three channels are read as
// a colour picture (Planes red, green, blue and their luminance in Data); any other count gives the first channel
// only. A one-channel image with a colour-filter pattern is a Bayer mosaic: Raw holds it and Data its 2x2 binning,
// as for a FITS Bayer frame. Rows stay in the file's order. Integer samples keep their values (8-bit data stays
// 0 to 255); floating-point samples are mapped from the image's bounds (0 to 1 when none are given) to 0 to 65535.
//
// The header is made from the image's properties and FITS keywords, with NAXIS, NAXIS1..3 and BITPIX describing
// the data and no BZERO or BSCALE: the samples are delivered decoded. Keys compare without regard to case.
class XisfReader {
public:
    static FitsImage Read(const std::filesystem::path& path);

    // Width, height and header as Read gives them (the binned size for a Bayer image), with empty Data.
    static FitsImage ReadHeaderOnly(const std::filesystem::path& path);

    // The pixel count Read would give, from the header alone; 0 when the file cannot be read. Never fails.
    static std::int64_t PeekPixelCount(const std::filesystem::path& path) noexcept;
};

} // namespace halvorn
