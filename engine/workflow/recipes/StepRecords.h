#pragma once

#include "colour/ColourPalette.h"
#include "workflow/recipes/ColourInputOptions.h"

#include <string>

namespace halvorn {

// The fixed settings some steps show as their options: nothing in them can be changed, but their text form puts
// them in the step's freshness stamp.

// A filter-stack input's role letter; its text form is the letter.
struct StackRoleOption {
    char Role = 'L';

    bool operator==(const StackRoleOption&) const = default;
    std::string ToString() const { return std::string(1, Role); }
};

// A channel combination's palette; its text form is the palette's member name.
struct PaletteOption {
    ColourPalette Palette = ColourPalette::Rgb;

    bool operator==(const PaletteOption&) const = default;
    std::string ToString() const { return PaletteMemberName(Palette); }
};

} // namespace halvorn
