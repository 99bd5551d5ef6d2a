/*
 * Compares the tuning settings of a narrowband picture and writes them as text, either as a dump
 * of every field or as a note naming only the palette's lines. Nothing here clamps, so both texts
 * can show values beyond those the tuning applies.
 */
#include "colour/NarrowbandCombineOptions.h"

#include "common/NumberCulture.h"
#include "common/SameValue.h"

#include <fmt/format.h>

namespace halvorn {

// With a plain == a record holding a NaN would differ from its own copy. A new field has to be
// added here and in ToString as well, or a change to it goes unnoticed.
bool NarrowbandCombineOptions::operator==(const NarrowbandCombineOptions& other) const {
    return SameValue(SmoothOiii, other.SmoothOiii) && SameValue(SmoothHa, other.SmoothHa) &&
           SameValue(SmoothSii, other.SmoothSii) && SameValue(GainOiii, other.GainOiii) &&
           SameValue(GainHa, other.GainHa) && SameValue(GainSii, other.GainSii) &&
           SameValue(ChromaSmooth, other.ChromaSmooth);
}

std::string NarrowbandCombineOptions::ToString(const NumberCulture& culture) const {
    return fmt::format("NarrowbandCombineOptions {{ SmoothOiii = {}, SmoothHa = {}, SmoothSii = {}, GainOiii = {}, "
                       "GainHa = {}, GainSii = {}, ChromaSmooth = {} }}",
                       culture.RoundTrip(SmoothOiii), culture.RoundTrip(SmoothHa), culture.RoundTrip(SmoothSii),
                       culture.RoundTrip(GainOiii), culture.RoundTrip(GainHa), culture.RoundTrip(GainSii),
                       culture.RoundTrip(ChromaSmooth));
}

std::string NarrowbandCombineOptions::Describe(ColourPalette palette, const NumberCulture& culture) const {
    // A stored gain of 15 therefore reads 15.00, although the plan applies 12.
    const auto gain = [&](double value) { return culture.Format(value, "0.00"); };
    const auto amount = [&](double value) { return culture.Format(value, "P0"); };
    if (palette == ColourPalette::Sho) {
        return fmt::format("gain SII {}, Ha {}, OIII {} \u00b7 colour noise {} \u00b7 smooth SII {}, Ha {}, OIII {}",
                           gain(GainSii), gain(GainHa), gain(GainOiii), amount(ChromaSmooth), amount(SmoothSii),
                           amount(SmoothHa), amount(SmoothOiii));
    }
    // SII values may still be stored here, but no channel uses them.
    return fmt::format("gain Ha {}, OIII {} \u00b7 colour noise {} \u00b7 smooth Ha {}, OIII {}", gain(GainHa),
                       gain(GainOiii), amount(ChromaSmooth), amount(SmoothHa), amount(SmoothOiii));
}

} // namespace halvorn
