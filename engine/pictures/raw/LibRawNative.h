#pragma once

#include "pictures/FloatBuffer.h"
#include "pictures/raw/RawFrameInfo.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {

// Raw sensor numbers as the decoder gives them, left unset when allocated (the writer fills every one).
using RawSamples = std::vector<std::uint16_t, DefaultInitAllocator<std::uint16_t>>;

// A camera RAW frame as the raw decoder gives it: the metadata and, when pixels were asked for, the undemosaiced
// mosaic of the kept area as raw sensor numbers (no black subtraction, no scaling), Info.Width values a row, rows
// stored bottom row first.
struct RawMosaic {
    RawFrameInfo Info;
    RawSamples Values; // empty when only the metadata was read
};

// The binding to the LibRaw library, which decodes camera RAW files. Built with the library or without it; a build
// without it refuses every RAW file with the reason Unavailable gives.
class LibRawNative {
public:
    // Why camera RAW files cannot be read (no library, or a library version the reader does not know), or none
    // when they can. Decided once per process.
    static const std::optional<std::string>& Unavailable();

    // Opens and parses the file and, with `pixels`, decodes its mosaic. Refuses (not supported) a missing or
    // unusable library, a library whose data record differs from the one built against, and sensors without a
    // 2x2 three-colour Bayer pattern; fails (invalid data) when the decoder cannot start, the file cannot be opened
    // or decoded, or it has no usable image area. Messages name the file.
    static RawMosaic Decode(const std::filesystem::path& path, bool pixels);
};

} // namespace halvorn
