/*
 * Describes a result by its plane counts alone, without touching pixel data.
 */
#include "process/GradientResult.h"

#include <fmt/format.h>

namespace halvorn {

std::string GradientResult::ToString() const {
    return fmt::format("GradientResult {{ Planes = {} planes, Model = {} planes }}", Planes.size(), Model.size());
}

} // namespace halvorn
