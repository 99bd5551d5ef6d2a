/*
 * Compares star-size maps with SameValue on the floating-point members, so that a map with NaN
 * cells still equals its copy, and prints them.
 */
#include "measure/FwhmMap.h"

#include "common/SameValue.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace halvorn {

bool FwhmMap::operator==(const FwhmMap& other) const {
    return SameValue(Values, other.Values) && Text == other.Text && SameValue(MedianFwhm, other.MedianFwhm) &&
           Cols == other.Cols && Rows == other.Rows && Plain == other.Plain && SameValue(PixelScale, other.PixelScale);
}

std::string FwhmMap::ToString() const {
    // An absent scale prints as none; fmt/ranges.h lets the vector be formatted directly.
    return fmt::format("FwhmMap(Cols={} Rows={} MedianFwhm={} Plain={} PixelScale={} Text=\"{}\" Values={})", Cols,
                       Rows, MedianFwhm, Plain, PixelScale ? fmt::format("{}", *PixelScale) : "none", Text, Values);
}

} // namespace halvorn
