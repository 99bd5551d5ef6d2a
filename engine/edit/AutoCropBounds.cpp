/*
 * Writes a crop rectangle as one line of text; doubled braces print as single ones.
 */
#include "edit/AutoCropBounds.h"

#include <fmt/format.h>

namespace halvorn {

std::string AutoCropBounds::ToString() const {
    return fmt::format("AutoCropBounds {{ X = {}, Y = {}, Width = {}, Height = {} }}", X, Y, Width, Height);
}

} // namespace halvorn
