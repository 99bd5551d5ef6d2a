/*
 * Holds one picture's sky annotations together with the switches, text settings and colours chosen
 * for drawing them, as a plain value. Notes are compared field by field, which lets a holder tell
 * a real change from a copy, and can be written out as one line of text. The ranges noted beside
 * the numbers are not enforced here, so a stored value may lie outside them.
 */
#pragma once

#include "catalog/SkyAnnotations.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

namespace halvorn::app {

// The sky annotations of one picture with the user's choices of what to draw and how.
struct SkyNotes {
    SkyAnnotations Sky{};
    double ArcsecPerPixel = 0; // 0 or less: unknown, no scale bar
    bool Objects = true;
    bool Stars = true;
    bool Constellations = false;
    bool Grid = false;
    bool Compass = true;
    bool ScaleBar = true;
    double Density = 0.7; // 0 .. 1 when drawn
    std::string Font{};   // the texts' font family
    double TextSize = 1;  // 0.4 .. 3 when drawn
    std::string MarkHex{"F3EEE2"};
    std::string TextHex{"F3EEE2"};
    bool ByKind = false;
    bool SpacedNames = true;

    bool operator==(const SkyNotes& other) const {
        // Two NaNs count as equal here, unlike with a plain ==. Without this, notes holding a NaN
        // scale, density or text size would differ even from their own copy.
        const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        return Sky == other.Sky && same(ArcsecPerPixel, other.ArcsecPerPixel) && Objects == other.Objects &&
               Stars == other.Stars && Constellations == other.Constellations && Grid == other.Grid &&
               Compass == other.Compass && ScaleBar == other.ScaleBar && same(Density, other.Density) &&
               Font == other.Font && same(TextSize, other.TextSize) && MarkHex == other.MarkHex &&
               TextHex == other.TextHex && ByKind == other.ByKind && SpacedNames == other.SpacedNames;
    }
    std::string ToString() const {
        return fmt::format("SkyNotes {{ Sky = {}, ArcsecPerPixel = {}, Objects = {}, Stars = {}, Constellations = {}, "
                           "Grid = {}, Compass = {}, ScaleBar = {}, Density = {}, Font = {}, TextSize = {}, "
                           "MarkHex = {}, TextHex = {}, ByKind = {}, SpacedNames = {} }}",
                           Sky.ToString(), ArcsecPerPixel, Objects, Stars, Constellations, Grid, Compass, ScaleBar,
                           Density, Font, TextSize, MarkHex, TextHex, ByKind, SpacedNames);
    }
};

} // namespace halvorn::app
