/*
 * Answers questions about a palette by switching on the enum value, with the mixes held in
 * constant tables. Available builds on Roles and walks OfferOrder, so a change to a palette's role
 * letters changes when it is offered. Apart from Code, which throws, the switches have a quiet
 * fallback for a number outside the enum. No function keeps state.
 */
#include "colour/ColourPalette.h"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <stdexcept>

namespace halvorn {

namespace {

// The mix tables have static storage, so the spans Mixing returns stay valid for the whole run.
constexpr std::array<MixingEntry, 3> BroadbandMix{{{'R', 1, 0, 0}, {'G', 0, 1, 0}, {'B', 0, 0, 1}}};
// O weighs into both green and blue, so two planes fill three channels: H = 0.5 and O = 0.2 give
// (0.5, 0.2, 0.2).
constexpr std::array<MixingEntry, 2> HooMix{{{'H', 1, 0, 0}, {'O', 0, 1, 1}}};
constexpr std::array<MixingEntry, 3> ShoMix{{{'S', 1, 0, 0}, {'H', 0, 1, 0}, {'O', 0, 0, 1}}};

// The larger role set comes before the one it contains: the letters LRGB offer Lrgb, then Rgb; SHO
// offers Sho, then Hoo.
constexpr std::array<ColourPalette, 4> OfferOrder{ColourPalette::Lrgb, ColourPalette::Rgb, ColourPalette::Sho,
                                                  ColourPalette::Hoo};

} // namespace

std::string MixingEntry::ToString() const {
    return fmt::format("MixingEntry {{ Role = {}, Red = {}, Green = {}, Blue = {} }}", Role, Red, Green, Blue);
}

namespace Palettes {

std::string Roles(ColourPalette palette) {
    switch (palette) {
    case ColourPalette::Rgb: return "RGB";
    case ColourPalette::Lrgb: return "LRGB";
    case ColourPalette::Hoo: return "HO";
    case ColourPalette::Sho: return "SHO";
    }
    // Reached when a stored number outside the enum was cast to it.
    return "";
}

std::string Name(ColourPalette palette) {
    switch (palette) {
    case ColourPalette::Rgb: return "RGB";
    case ColourPalette::Lrgb: return "LRGB";
    case ColourPalette::Hoo: return "HOO (Ha + OIII)";
    case ColourPalette::Sho: return "SHO (SII + Ha + OIII)";
    }
    return "";
}

std::string Code(ColourPalette palette) {
    switch (palette) {
    case ColourPalette::Rgb: return "RGB";
    case ColourPalette::Lrgb: return "LRGB";
    case ColourPalette::Hoo: return "HOO";
    case ColourPalette::Sho: return "SHO";
    }
    throw std::invalid_argument("Unknown palette.");
}

std::string Describe(ColourPalette palette) {
    switch (palette) {
    case ColourPalette::Rgb: return "red, green and blue filters as they are";
    case ColourPalette::Lrgb: return "luminance for the detail, RGB for the color";
    case ColourPalette::Hoo: return "Ha as red, OIII as green and blue";
    case ColourPalette::Sho: return "SII as red, Ha as green, OIII as blue";
    }
    return "";
}

char AnchorRole(ColourPalette palette) {
    switch (palette) {
    case ColourPalette::Rgb: return 'G';
    case ColourPalette::Lrgb: return 'L';
    case ColourPalette::Hoo:
    case ColourPalette::Sho: return 'H';
    }
    return 'G';
}

std::span<const MixingEntry> Mixing(ColourPalette palette) {
    switch (palette) {
    case ColourPalette::Hoo: return HooMix;
    case ColourPalette::Sho: return ShoMix;
    // Lrgb shares the broadband mix, as its L plane has no entry here; an unknown value gets that
    // mix too.
    case ColourPalette::Rgb:
    case ColourPalette::Lrgb: break;
    }
    return BroadbandMix;
}

std::vector<ColourPalette> Available(std::string_view roles) {
    std::vector<ColourPalette> available;
    for (const ColourPalette palette : OfferOrder) {
        // One absent letter clears the flag for good. The match is case-sensitive, and letters the
        // palette does not need are ignored.
        bool complete = true;
        for (const char role : Roles(palette)) {
            complete = complete && roles.find(role) != std::string_view::npos;
        }
        if (complete) {
            available.push_back(palette);
        }
    }
    return available;
}

std::optional<ColourPalette> FromKey(std::string_view key) {
    std::string lower;
    for (const char c : key) {
        // std::tolower is undefined for negative values, so a char above 127 must pass through
        // unsigned char first.
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    constexpr std::array<std::pair<std::string_view, ColourPalette>, 4> keys{{{"rgb", ColourPalette::Rgb},
                                                                              {"lrgb", ColourPalette::Lrgb},
                                                                              {"hoo", ColourPalette::Hoo},
                                                                              {"sho", ColourPalette::Sho}}};
    for (const auto& [name, value] : keys) {
        if (name == lower) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace Palettes
} // namespace halvorn
