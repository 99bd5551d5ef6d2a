#pragma once

#include "pictures/FitsHeader.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn::app {

// Header lookups of the master library and the master scanner. Keywords are aliases of one quantity, tried in
// order; the header's own dictionary ignores their case.
struct MasterHeader {
    // The first value that is not empty, trimmed of surrounding blanks; none when every alias is missing or empty.
    static std::optional<std::string> Text(const FitsHeader& header, std::initializer_list<std::string_view> keys);

    // The first value that reads as an invariant number; an alias whose value does not read is passed over.
    static std::optional<double> Number(const FitsHeader& header, std::initializer_list<std::string_view> keys);

    // A number taken towards zero as a 32-bit integer, held to its limits; not a number gives 0.
    static int Int32(double value);

    // The text trimmed of surrounding blanks; none when nothing is left.
    static std::optional<std::string> Trimmed(const std::optional<std::string>& text);
};

} // namespace halvorn::app
