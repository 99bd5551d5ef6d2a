/*
 * Compares two trims value by value and writes one out as a single line of text.
 */
#include "mosaic/MosaicPanelTrim.h"

#include "common/NumberCulture.h"
#include "common/SameValue.h"

#include <fmt/format.h>

namespace halvorn {

// SameValue stands in for == because a trim holding NaN would otherwise differ from itself.
bool MosaicPanelTrim::operator==(const MosaicPanelTrim& other) const {
    return Key == other.Key && SameValue(Brightness, other.Brightness) && SameValue(Contrast, other.Contrast) &&
           SameValue(Background, other.Background) && SameValue(TiltY, other.TiltY) && SameValue(TiltX, other.TiltX) &&
           SameValue(RedCyan, other.RedCyan) && SameValue(BlueYellow, other.BlueYellow) &&
           SameValue(Saturation, other.Saturation);
}

std::string MosaicPanelTrim::ToString(const NumberCulture& culture) const {
    // Doubled braces print as single ones. The placeholders are filled by position, so the
    // arguments must keep the order of the names in the text.
    return fmt::format("MosaicPanelTrim {{ Key = {}, Brightness = {}, Contrast = {}, Background = {}, TiltY = {}, "
                       "TiltX = {}, RedCyan = {}, BlueYellow = {}, Saturation = {} }}",
                       Key, culture.RoundTrip(Brightness), culture.RoundTrip(Contrast), culture.RoundTrip(Background),
                       culture.RoundTrip(TiltY), culture.RoundTrip(TiltX), culture.RoundTrip(RedCyan),
                       culture.RoundTrip(BlueYellow), culture.RoundTrip(Saturation));
}

} // namespace halvorn
