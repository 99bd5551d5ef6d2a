/*
 * Formats a tangent plane position, in radians, as text.
 */
#include "sky/PlanePoint.h"

#include <fmt/format.h>

namespace halvorn {

std::string PlanePoint::ToString() const {
    return fmt::format("PlanePoint(Xi={} Eta={})", Xi, Eta);
}

} // namespace halvorn
