/*
 * Writes a record's direction and brightness key as text, leaving Reserved out.
 */
#include "solve/StarRecord.h"

#include <fmt/format.h>

namespace halvorn {

std::string StarRecord::ToString() const {
    return fmt::format("StarRecord {{ X = {}, Y = {}, Z = {}, Mag = {} }}", X, Y, Z, Mag);
}

} // namespace halvorn
