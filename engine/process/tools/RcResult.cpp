/*
 * Renders a run's result as one line of text, giving plane counts rather than pixels, or "none"
 * without stars.
 */
#include "process/tools/RcResult.h"

#include <fmt/format.h>

namespace halvorn {

std::string RcResult::ToString() const {
    return fmt::format("RcResult {{ Planes = {} planes, Stars = {}, Device = {} }}", Planes.size(),
                       Stars ? fmt::format("{} planes", Stars->size()) : std::string("none"), Device);
}

} // namespace halvorn
