#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace halvorn {

// The parsers of catalogue table fields. Sexagesimal texts may carry the minus sign U+2212 and the degree sign;
// every parser is a small hand-written matcher, so no input length can exhaust the stack.
struct CatalogFields {
    // A decimal number in the invariant culture; NaN for an empty text or one that does not parse.
    static double Num(std::string_view text);

    // The text trimmed of white space, or none when nothing is left.
    static std::optional<std::string> Clean(std::string_view text);

    // A designation in its one written form: "ngc0224" and "NGC224" give "NGC 224", "m 031" gives "M31"; other
    // texts are only trimmed.
    static std::string Designation(std::string_view text);

    // (major, minor) in the units of the text ("23.5 arcmin x 6.8 arcmin"): no number gives NaN for both, one
    // number n gives (n, n), otherwise the first two as (larger, smaller).
    static std::pair<double, double> Dimensions(std::string_view text);

    // Right ascension text such as "05h16m" in degrees; absent minutes are 0 and absent seconds 30 (the middle
    // of the minute the tables round to). NaN when the text holds no hours.
    static double Hms(std::string_view text);

    // Declination text such as "+85°16'" or "−07°43'" in degrees; absent arcminutes are 0 and absent arcseconds
    // 30. NaN when the text holds no degrees.
    static double Dms(std::string_view text);

    // The name as the catalogue indexes it: only the letters and decimal digits of any script, lower-cased;
    // "NGC 7000" and "ngc-7000" both give "ngc7000". Invalid UTF-8 is dropped.
    static std::string Normalise(std::string_view text);
};

} // namespace halvorn
