/*
 * Writes the colour input's settings as fixed English text, whatever the culture.
 */
#include "workflow/recipes/ColourInputOptions.h"

namespace halvorn {

std::string PaletteMemberName(ColourPalette palette) {
    switch (palette) {
    case ColourPalette::Rgb: return "Rgb";
    case ColourPalette::Lrgb: return "Lrgb";
    case ColourPalette::Hoo: return "Hoo";
    case ColourPalette::Sho: return "Sho";
    }
    // A value outside the four named ones is written as its number, so 9 gives "9".
    return std::to_string(static_cast<int>(palette));
}

std::string ColourInputOptions::ToString() const {
    return "ColourInputOptions { Palette = " + PaletteMemberName(Palette) +
           ", MatchRgbSnr = " + (MatchRgbSnr ? "True" : "False") + ", HasRgb = " + (HasRgb() ? "True" : "False") +
           " }";
}

} // namespace halvorn
