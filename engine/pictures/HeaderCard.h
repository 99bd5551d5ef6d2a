#pragma once

#include <string>

namespace halvorn {

// One FITS header card as the header view lists it.
struct HeaderCard {
    std::string Keyword; // columns 1-8, blanks trimmed; empty for a blank keyword and the extension separator
    std::string Value;   // the value text, quotes removed; empty for commentary cards
    std::string Comment; // the text after "/", or a commentary card's text; "image extension" for the separator

    bool operator==(const HeaderCard&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
