/*
 * Compares two frame looks, tells whether one has any words to draw and prints one as a line of
 * text. The printed line runs the same text test and style names that callers use, and asks the
 * notes and the logo for their own text.
 */
#include "decorations/FrameLook.h"

#include <fmt/format.h>

#include <cmath>
#include <string_view>

namespace halvorn::app {
namespace {

bool Blank(std::string_view text) {
    // An empty string finds nothing either, so it is as blank as one made of these six characters
    // only.
    return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

// Plain == is false for NaN against itself, and a look holding one would then differ from its own
// copy.
bool Same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

const char* MemberName(FrameStyle style) {
    switch (style) {
    case FrameStyle::Gallery:
        return "Gallery";
    case FrameStyle::Museum:
        return "Museum";
    case FrameStyle::Instant:
        return "Instant";
    case FrameStyle::Caption:
        return "Caption";
    case FrameStyle::Overlay:
        return "Overlay";
    }
    // Only a value outside the enumeration gets here.
    return "Overlay";
}

bool FrameLook::HasText() const {
    return !Blank(Title) || !Blank(Subtitle);
}

bool FrameLook::operator==(const FrameLook& other) const {
    // A field left out of this chain would let two looks that differ in it alone compare equal.
    return Style == other.Style && Title == other.Title && Subtitle == other.Subtitle &&
           TitleFont == other.TitleFont && SubtitleFont == other.SubtitleFont && FrameHex == other.FrameHex &&
           LineHex == other.LineHex && TextHex == other.TextHex && Same(TextSize, other.TextSize) &&
           Same(BorderWidth, other.BorderWidth) && Align == other.Align && SpacedTitle == other.SpacedTitle &&
           Notes == other.Notes && Logo == other.Logo;
}

std::string FrameLook::ToString() const {
    // Notes or a logo that are not set print as nothing after their equals sign.
    return fmt::format("FrameLook {{ Style = {}, Title = {}, Subtitle = {}, TitleFont = {}, SubtitleFont = {}, "
                       "FrameHex = {}, LineHex = {}, TextHex = {}, TextSize = {}, BorderWidth = {}, Align = {}, "
                       "SpacedTitle = {}, Notes = {}, Logo = {}, HasText = {} }}",
                       MemberName(Style), Title, Subtitle, TitleFont, SubtitleFont, FrameHex, LineHex, TextHex,
                       TextSize, BorderWidth, Align, SpacedTitle ? "True" : "False",
                       Notes ? Notes->ToString() : std::string(), Logo ? Logo->ToString() : std::string(), HasText() ? "True" : "False");
}

} // namespace halvorn::app
