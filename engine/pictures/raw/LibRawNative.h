#pragma once

#include "pictures/raw/RawFrameInfo.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace halvorn {

// Where a decode puts the undemosaiced mosaic of the kept area: memory for `count` raw sensor numbers (no black
// subtraction, no scaling), given and owned by the caller. The decode fills it Info.Width values a row, rows stored
// bottom row first.
using MosaicStore = std::function<std::span<std::uint16_t>(std::size_t count)>;

// The binding to the LibRaw library, which decodes camera RAW files. Built with the library or without it; a build
// without it refuses every RAW file with the reason Unavailable gives.
class LibRawNative {
public:
    // Why camera RAW files cannot be read (no library, or a library version the reader does not know), or none
    // when they can. Decided once per process.
    static const std::optional<std::string>& Unavailable();

    // Opens and parses the file and returns its metadata; with `pixels`, also decodes its mosaic into `store`.
    // Refuses (not supported) a missing or unusable library, a library whose data record differs from the one built
    // against, and sensors without a 2x2 three-colour Bayer pattern; fails (invalid data) when the decoder cannot
    // start, the file cannot be opened or decoded, or it has no usable image area. Messages name the file.
    static RawFrameInfo Decode(const std::filesystem::path& path, bool pixels, const MosaicStore& store);
};

} // namespace halvorn
