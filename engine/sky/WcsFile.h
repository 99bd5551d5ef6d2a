#pragma once

#include "sky/PlateSolution.h"

#include <string>
#include <string_view>

namespace halvorn {

// The header-only FITS file (".wcs") other astronomy programs read to know where a picture points: 80-character
// ASCII cards without line breaks (SIMPLE, BITPIX, NAXIS 0, EXTEND, the solution's WCS cards at bin 1, IMAGEW,
// IMAGEH, a COMMENT, END), padded with blanks to a multiple of 2880 characters.
class WcsFile {
public:
    static constexpr std::size_t CardLength = 80;
    static constexpr std::size_t BlockLength = 2880;

    // The file's text. `flipY` turns the Y axis round (CD1_2 and CD2_2 negated, an off-centre reference row
    // mirrored) for pictures whose rows run top-down, such as JPEG and PNG files. The solution must have WCS
    // (`HasWcs`).
    static std::string Text(const PlateSolution& solution, bool flipY);

    // One card: the keyword padded to 8, "= ", the value (numbers, T and F right-aligned in 20 characters, any
    // other text quoted and left-aligned in 20), " / " and the comment when there is one; padded or cut to 80.
    static std::string Card(std::string_view keyword, std::string_view value, std::string_view comment = {});
};

} // namespace halvorn
