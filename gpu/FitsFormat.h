#pragma once

#include "FitsMetadata.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick {

// The library's own FITS access for light frames: a quick scan of the primary header, and the payload's raw
// big-endian bytes read straight into the caller's (pinned) memory for the device to decode.
class FitsFormat {
public:
    FitsFormat() = delete;

    // Scans the primary header block by block up to END. A header that ends before END fails with
    // "Unexpected EOF while parsing FITS header: <path>" (an invalid-data error); file errors pass through.
    static FitsMetadata ParseHeaderFast(const std::string& path);

    // A card's value field as the header holds it: a quoted string without its quotes (a doubled quote reads as
    // one), or the text before any "/" comment, trimmed.
    static std::string ExtractValueString(std::string_view text);

    // Fills all of destination from the file at offset; a file that ends first fails with
    // "Unexpected EOF reading FITS payload from <path> at offset <offset reached>".
    static void ReadRawPayloadBytes(const std::string& path, std::int64_t offset, std::span<std::byte> destination);
};

} // namespace tarnwick
