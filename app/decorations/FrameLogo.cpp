/*
 * Turns a logo's placement into text: the name of its place for the settings file, and a one-line
 * dump of all four fields that takes the place from the same switch.
 */
#include "decorations/FrameLogo.h"

#include <fmt/format.h>

namespace halvorn::app {

const char* MemberName(LogoPlace place) {
    switch (place) {
    case LogoPlace::BottomRight:
        return "BottomRight";
    case LogoPlace::BottomLeft:
        return "BottomLeft";
    case LogoPlace::TopRight:
        return "TopRight";
    case LogoPlace::TopLeft:
        return "TopLeft";
    case LogoPlace::FrameBelowRight:
        return "FrameBelowRight";
    case LogoPlace::FrameBelowLeft:
        return "FrameBelowLeft";
    }
    // Reached only by a value outside the enumeration, which then reads as the default place.
    return "BottomRight";
}

std::string FrameLogo::ToString() const {
    return fmt::format("FrameLogo {{ Path = {}, Place = {}, Size = {}, Opacity = {} }}", Path, MemberName(Place), Size,
                       Opacity);
}

} // namespace halvorn::app
