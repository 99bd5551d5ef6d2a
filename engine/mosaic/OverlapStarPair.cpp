/*
 * Turns a star pair into one line of text, its coordinates written through the invariant culture
 * so the user's locale cannot change them.
 */
#include "mosaic/OverlapStarPair.h"

#include "common/NumberCulture.h"

#include <fmt/format.h>

namespace halvorn {

std::string OverlapStarPair::ToString() const {
    const NumberCulture& culture = NumberCulture::Invariant();
    return fmt::format("OverlapStarPair {{ PanelI = {}, PanelJ = {}, Xi = {}, Yi = {}, Xj = {}, Yj = {} }}", PanelI,
                       PanelJ, culture.RoundTrip(Xi), culture.RoundTrip(Yi), culture.RoundTrip(Xj),
                       culture.RoundTrip(Yj));
}

} // namespace halvorn
