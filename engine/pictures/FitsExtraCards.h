#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvorn {

// The kind of value the FITS standard (and fitsverify) demands of a reserved keyword; Free for every other one.
enum class FitsValueKind { Free, String, Real, Integer, Date };

// What a primary image of 32-bit floats may hold of a caller's extra cards, so that every file the FITS writer
// makes conforms to the FITS standard: the caller's order is kept except that WCSAXES cards go first, as the
// standard puts them before every other WCS keyword.
class FitsExtraCards {
public:
    using Cards = std::vector<std::pair<std::string, std::string>>;

    // The cards to write: keywords upper-cased, values as CardText. Skipped: keywords that are no valid FITS
    // keyword; those the writer decides from its planes or that describe another layout of the samples (SIMPLE,
    // BITPIX, NAXISn, EXTEND, END, XTENSION, PCOUNT, GCOUNT, GROUPS, BZERO, BSCALE, BLANK, CHECKSUM, DATASUM, table
    // columns, random groups, tile compression, CONTINUE); a reserved keyword whose value is not of its kind
    // (EQUINOX 'J2000', a DATE-OBS that is no FITS date); a PC matrix beside a CD matrix; a WCSAXES contradicted
    // by a higher WCS axis index, so that the standard's default (the highest index) applies. A keyword given twice is
    // written once, with the later value at the earlier place; COMMENT and HISTORY may repeat.
    static Cards Arrange(const Cards& given);

    // The kind of value a keyword (upper case) must hold.
    static FitsValueKind KindOf(std::string_view keyword);

    // True when the value is written bare (a finite number, or the logical T or F), false when quoted as a string.
    // A keyword of String or Date kind is always quoted.
    static bool WritesBare(std::string_view keyword, std::string_view value);

    // The text as header cards hold it: ASCII without control characters. Each character outside ASCII (one UTF-8
    // sequence) becomes one '?'.
    static std::string CardText(std::string_view text);
};

} // namespace halvorn
