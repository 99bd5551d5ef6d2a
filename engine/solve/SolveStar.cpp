/*
 * Formats a star's position and flux as one line.
 */
#include "solve/SolveStar.h"

#include <fmt/format.h>

namespace halvorn {

std::string SolveStar::ToString() const {
    return fmt::format("SolveStar(X={} Y={} Flux={})", X, Y, Flux);
}

} // namespace halvorn
