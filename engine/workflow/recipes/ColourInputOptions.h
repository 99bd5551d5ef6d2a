#pragma once

#include "colour/ColourPalette.h"

#include <string>

namespace halvorn {

// The settings of a workflow's colour-picture input: the palette the target's mono stacks are combined by, and
// whether the RGB channels are first brought to one signal-to-noise level. Equality compares the two settings;
// HasRgb is derived from the palette.
struct ColourInputOptions {
    ColourPalette Palette = ColourPalette::Rgb;
    bool MatchRgbSnr = false;

    // The palette makes its colour from red, green and blue filters (Rgb or Lrgb).
    bool HasRgb() const { return Palette == ColourPalette::Rgb || Palette == ColourPalette::Lrgb; }

    bool operator==(const ColourInputOptions& other) const {
        return Palette == other.Palette && MatchRgbSnr == other.MatchRgbSnr;
    }
    // "ColourInputOptions { Palette = Rgb, MatchRgbSnr = False, HasRgb = True }".
    std::string ToString() const;
};

// "Rgb", "Lrgb", "Hoo", "Sho": the palette's member name, as text forms write it.
std::string PaletteMemberName(ColourPalette palette);

} // namespace halvorn
