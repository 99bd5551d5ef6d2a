/*
 * Formats a region as one line of text, giving the pixel list's length instead of its indices.
 */
#include "measure/Region.h"

#include <fmt/format.h>

namespace halvorn {

std::string Region::ToString() const {
    return fmt::format("Region(Count={} Box=[{},{})x[{},{}) Pixels={})", Count, MinX, MaxX, MinY, MaxY,
                       Pixels ? fmt::format("{}", Pixels->size()) : std::string("none"));
}

} // namespace halvorn
