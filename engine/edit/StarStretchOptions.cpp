/*
 * Turns the short stars settings into a full stars layer look, and gives them a text line,
 * equality, a hash and a debug string. The settings are stored as given, and ranges are applied
 * only on the way into the look. Equality and hash cover the same seven fields, so a new setting
 * has to be added to both.
 */
#include "edit/StarStretchOptions.h"

#include "common/InvariantNumber.h"
#include "common/NumberCulture.h"
#include "common/SameValue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <functional>

namespace halvorn {

namespace {

// std::clamp keeps a NaN, which the look then carries as it came.
double Clamp(double value, double low, double high) {
    return std::isnan(value) ? value : std::clamp(value, low, high);
}

} // namespace

// Starts from the default stars look, so what is not assigned here keeps its default. Two settings
// change name: Tightness becomes HighlightCompress and Strength becomes Opacity. A Strength of 2
// gives an opacity of 1.5.
LayerLook StarStretchOptions::ToLayerLook() const {
    LayerLook look = LayerLook::Default(LayerKind::Stars);
    look.Brightness = Clamp(Brightness, 0.02, 0.9);
    look.Saturation = Clamp(Saturation, 0, 3);
    look.HighlightCompress = Clamp(Tightness, 0, 1);
    look.ColorKeep = Clamp(ColorKeep, 0, 1);
    look.CoreSoftness = Clamp(CoreSoftness, 0, 1);
    look.Opacity = Clamp(Strength, 0, 1.5);
    look.HaloMagenta = Clamp(HaloMagenta, 0, 1);
    return look;
}

// Formats the settings as given, not the clamped values. ColorKeep and Strength do not appear in
// the line.
std::string StarStretchOptions::Describe(const NumberCulture& culture) const {
    std::string text = fmt::format("brightness {}, saturation {}, core softness {}, tightness {}",
                                   culture.Format(Brightness, "0.00"), culture.Format(Saturation, "0.00"),
                                   culture.Format(CoreSoftness, "P0"), culture.Format(Tightness, "P0"));
    // False for 0 and for NaN, so neither adds the halo part.
    if (HaloMagenta > 0) {
        text += fmt::format(", magenta halos {}", culture.Format(HaloMagenta, "P0"));
    }
    return text;
}

bool StarStretchOptions::operator==(const StarStretchOptions& other) const {
    return SameValue(Brightness, other.Brightness) && SameValue(Saturation, other.Saturation) &&
           SameValue(Tightness, other.Tightness) && SameValue(ColorKeep, other.ColorKeep) &&
           SameValue(CoreSoftness, other.CoreSoftness) && SameValue(Strength, other.Strength) &&
           SameValue(HaloMagenta, other.HaloMagenta);
}

std::size_t StarStretchOptions::Hash() const {
    std::size_t hash = 17;
    for (const double value : {Brightness, Saturation, Tightness, ColorKeep, CoreSoftness, Strength, HaloMagenta}) {
        // Every NaN hashes to one constant, whatever its bits, because NaNs compare equal here.
        // The product is taken before the exclusive or, which makes the order of the fields count.
        hash = hash * 1000003u ^ (std::isnan(value) ? 0x7ff8u : std::hash<double>{}(value));
    }
    return hash;
}

std::string StarStretchOptions::ToString() const {
    return fmt::format("StarStretchOptions {{ Brightness = {}, Saturation = {}, Tightness = {}, ColorKeep = {}, "
                       "CoreSoftness = {}, Strength = {}, HaloMagenta = {} }}",
                       FormatRoundTrip(Brightness), FormatRoundTrip(Saturation), FormatRoundTrip(Tightness),
                       FormatRoundTrip(ColorKeep), FormatRoundTrip(CoreSoftness), FormatRoundTrip(Strength),
                       FormatRoundTrip(HaloMagenta));
}

} // namespace halvorn
