#pragma once

#include <string>

namespace halvorn::app {

// Where a logo goes: in a corner of the picture, or in the frame's border below it.
enum class LogoPlace { BottomRight, BottomLeft, TopRight, TopLeft, FrameBelowRight, FrameBelowLeft };

// The user's logo as a frame places it.
struct FrameLogo {
    std::string Path{};                       // picture file (PNG, JPEG or WebP)
    LogoPlace Place = LogoPlace::BottomRight; // where it goes
    double Size = 10;                         // longer side in percent of the picture's longer side, used within 1 .. 50
    double Opacity = 0.9;                     // used within 0 .. 1

    bool operator==(const FrameLogo&) const = default;
    std::string ToString() const;
};

// The member name of a place, as the settings file stores it.
const char* MemberName(LogoPlace place);

} // namespace halvorn::app
