/*
 * Formats a pixel position as text, such as PixelPoint(X=1.5 Y=2).
 */
#include "sky/PixelPoint.h"

#include <fmt/format.h>

namespace halvorn {

std::string PixelPoint::ToString() const {
    return fmt::format("PixelPoint(X={} Y={})", X, Y);
}

} // namespace halvorn
