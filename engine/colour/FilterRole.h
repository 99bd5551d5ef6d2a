#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvorn {

// A filter name as capture software writes it, read as a role letter of the colour palettes ('L', 'R', 'G', 'B',
// 'H' for Ha, 'O' for OIII, 'S' for SII) and as a dual-band kind (0 none or unknown, 1 Ha with OIII, 2 SII or
// H-beta with OIII; the numbers of the stored camera filter types). Pure functions over fixed tables, safe from any
// thread.
class FilterRole {
public:
    FilterRole() = delete;

    static constexpr int NotDualBand = 0;
    static constexpr int HaOiii = 1;
    static constexpr int SiiOiii = 2;

    // The role of a mono filter: the name cut down to its letters and digits, lower-cased, looked up whole or as a
    // line name followed by a bandwidth ("Ha 7nm"). Maker names are not stripped.
    static std::optional<char> Of(std::optional<std::string_view> name);
    // On a colour camera a line name is a dual-band filter and has no mono role.
    static std::optional<char> Of(std::optional<std::string_view> name, bool colourCamera);

    static int DualBandOf(std::optional<std::string_view> name);
    // On a colour camera a single line name counts as dual-band too: Ha or OIII as kind 1, SII as kind 2.
    static int DualBandOf(std::optional<std::string_view> name, bool colourCamera);

    // The letters and digits of a UTF-8 name, lower-cased (ASCII, Latin-1, Latin Extended and Greek count;
    // anything else separates), in UTF-8.
    static std::string Compact(std::string_view name);

    // Whether a text is a bandwidth or wavelength token: digits, optionally a fraction, optionally "nm" or "a".
    static bool IsNumberToken(std::string_view text);
};

} // namespace halvorn
