#pragma once

#include "pictures/FitsHeader.h"
#include "pictures/HeaderCard.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

class ReadOnlyFile;

// Reads FITS headers: runs of 80-character cards in 2880-byte blocks, each header ending with the block that
// holds the "END" card. Card bytes above 127 read as '?'.
class FitsHeaderParser {
public:
    static constexpr std::int64_t BlockBytes = 2880;
    static constexpr std::size_t CardBytes = 80;

    struct ParsedHeader {
        FitsHeader Header;          // keyword -> cleaned value, keys ignoring case; a later card wins
        std::int64_t DataOffset{0}; // the first byte after the block holding "END"
    };

    // One header from `offset` on. A short block (a header without "END" included) fails with
    // "Truncated FITS header".
    static ParsedHeader ReadHeader(const ReadOnlyFile& file, std::int64_t offset);

    // The primary header, or, when the primary holds no image (NAXIS "0", EXTEND "T"), the first extension's header
    // laid over the primary's, with the extension's data offset. A file whose first card is not SIMPLE fails with
    // "Not a FITS file".
    static ParsedHeader ReadImageHeader(const ReadOnlyFile& file);

    // The cards of the primary header and, when the primary holds no image, of the first extension after a
    // separator card. Stops quietly at a short block; fails with "Not a FITS file" as ReadImageHeader does.
    static std::vector<HeaderCard> ReadCards(const ReadOnlyFile& file);

    // Trims ASCII white space at both ends.
    static std::string_view Trim(std::string_view text);
};

} // namespace halvorn
