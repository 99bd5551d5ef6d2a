/*
 * Formats a direction's two radian angles as shortest round-trip text.
 */
#include "sky/SkyPoint.h"

#include <fmt/format.h>

namespace halvorn {

std::string SkyPoint::ToString() const {
    return fmt::format("SkyPoint(Ra={} Dec={})", Ra, Dec);
}

} // namespace halvorn
