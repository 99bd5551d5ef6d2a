/*
 * Formats a catalogue star's three fields as one line of text.
 */
#include "solve/CatalogueStar.h"

#include <fmt/format.h>

namespace halvorn {

std::string CatalogueStar::ToString() const {
    return fmt::format("CatalogueStar {{ RaDeg = {}, DecDeg = {}, Mag = {} }}", RaDeg, DecDeg, Mag);
}

} // namespace halvorn
