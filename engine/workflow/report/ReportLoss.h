#pragma once

#include <string>
#include <string_view>

namespace halvorn {

struct ReportRow;

// Why a lost frame's exposure time was lost; the values are the order of the legend and of the bar pieces.
enum class LossKind {
    Cloud = 0,
    BrightSky = 1,
    Trailing = 2,
    Soft = 3,
    LowAltitude = 4,
    Manual = 5,
    Other = 6,
};

inline constexpr int LossKindCount = 7;

// The shared colours of the report, as "#RRGGBB" texts: the window maps them for night vision once.
inline constexpr std::string_view KeptColour = "#3FB950";
inline constexpr std::string_view AmberColour = "#E3B341";
inline constexpr std::string_view RejectedColour = "#F85149";

// The cause, label and colour of a lost frame.
struct Loss {
    // Manual when the user set the verdict by hand, else the kind of the frame's first rejection reason; a
    // combination of kinds or none at all is Other.
    static LossKind Of(const ReportRow& row);
    // "Cloud or haze", ...; a value outside the enumeration is "Other".
    static std::string Label(LossKind kind);
    // The kind's colour; Manual and Other share the grey.
    static std::string_view Colour(LossKind kind);
    // The member name ("Cloud", "BrightSky", ...), as the command line prints it.
    static std::string_view Name(LossKind kind);
};

} // namespace halvorn
