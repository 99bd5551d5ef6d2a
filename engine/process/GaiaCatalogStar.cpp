/*
 * Writes a catalogue star as a one-line record, its numbers through the culture's RoundTrip.
 */
#include "process/GaiaCatalogStar.h"

#include "common/NumberCulture.h"

#include <fmt/format.h>

namespace halvorn {

namespace {

// An absent value leaves its name in place with nothing after it, as in "TeffK = , EbpRp = 0.1".
std::string Optional(const std::optional<double>& value, const NumberCulture& culture) {
    return value ? culture.RoundTrip(*value) : std::string();
}

} // namespace

std::string GaiaCatalogStar::ToString(const NumberCulture& culture) const {
    return fmt::format("GaiaCatalogStar {{ RaDeg = {}, DecDeg = {}, GMag = {}, BpRp = {}, TeffK = {}, EbpRp = {} }}",
                       culture.RoundTrip(RaDeg), culture.RoundTrip(DecDeg), culture.RoundTrip(GMag),
                       culture.RoundTrip(BpRp), Optional(TeffK, culture), Optional(EbpRp, culture));
}

} // namespace halvorn
