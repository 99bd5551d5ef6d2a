#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

// The ways mono stacks make a colour picture: red, green and blue as they are, the same with a luminance stack for
// the detail, or narrowband lines mapped to colours. The numbers are stored by callers.
enum class ColourPalette { Rgb = 0, Lrgb = 1, Hoo = 2, Sho = 3 };

// One source of a palette's mix: a role's plane and its weights into red, green and blue.
struct MixingEntry {
    char Role = 0;
    double Red = 0;
    double Green = 0;
    double Blue = 0;

    bool operator==(const MixingEntry&) const = default;
    std::string ToString() const;
};

// What each palette is made of and how it is named in menus and descriptions.
namespace Palettes {

// The role letters the palette needs ("LRGB" for Lrgb: the luminance is mixed apart).
std::string Roles(ColourPalette palette);
std::string Name(ColourPalette palette);
// "RGB", "LRGB", "HOO", "SHO": the palette's code in file names, stack-store labels and recipe titles.
std::string Code(ColourPalette palette);
std::string Describe(ColourPalette palette);
// The role whose plane the others are lined up on.
char AnchorRole(ColourPalette palette);
// The colour mix, in order; the luminance of Lrgb is not in it.
std::span<const MixingEntry> Mixing(ColourPalette palette);
// The palettes all of whose roles are among the letters given, in the order Lrgb, Rgb, Sho, Hoo.
std::vector<ColourPalette> Available(std::string_view roles);
// A palette named as hvtool writes it ("rgb", "lrgb", "hoo", "sho"), in any case; none otherwise.
std::optional<ColourPalette> FromKey(std::string_view key);

} // namespace Palettes
} // namespace halvorn
