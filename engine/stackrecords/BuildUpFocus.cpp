/*
 * Prints the point from a single Get, so X and Y belong together.
 */
#include "stackrecords/BuildUpFocus.h"

#include <fmt/format.h>

namespace halvorn {

std::string BuildUpFocus::ToString() const {
    const Point point = Get();
    return fmt::format("BuildUpFocus {{ X = {}, Y = {} }}", point.X, point.Y);
}

} // namespace halvorn
