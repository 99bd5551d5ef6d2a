#pragma once

#include <optional>
#include <string_view>

namespace halvorn {

// The catalogue tables generated at build time from Debian's sky data packages and compiled into the engine, found by
// the name "Catalog." followed by the table's file name (for example "Catalog.messier.csv"). None for an unknown name.
std::optional<std::string_view> EmbeddedTable(std::string_view name);

} // namespace halvorn
