#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvorn::app {

// Where the close-ups panel goes beside the picture.
enum class InsetSide { Right = 0, Left = 1, Bottom = 2, Top = 3 };
// The outline of a close-up tile.
enum class InsetShape { Square = 0, Rounded = 1, Circle = 2 };
// How a tile is tied to its object on the picture.
enum class InsetLinks { None = 0, Numbers = 1, Lines = 2 };
// The panel's background; Sky takes the picture's own sky colour, darkened.
enum class InsetPaper { Night = 0, Black = 1, Charcoal = 2, Paper = 3, Sky = 4 };

std::string ToString(InsetSide side);
std::string ToString(InsetShape shape);
std::string ToString(InsetLinks links);
std::string ToString(InsetPaper paper);

// How the close-ups of chosen objects look. The defaults are the annotate view's until the user changes them; the
// doubles are held within their ranges only where they are used.
struct InsetStyle {
    InsetSide Side = InsetSide::Right;
    int Lines = 0;       // tile columns (Right, Left) or rows (Bottom, Top); 0 or less: automatic
    double Zoom = 1.6;   // enlargement, used within 1 .. 4
    double TileSize = 1; // fraction of the largest tile that fits, used within 0.4 .. 1
    InsetShape Shape = InsetShape::Rounded;
    bool FrameLine = true;
    InsetLinks Links = InsetLinks::Numbers;
    InsetPaper Paper = InsetPaper::Night;
    bool CommonNames = true;
    bool Details = true; // type, size and brightness under each name
    bool HeadingOn = true;
    std::string Heading{"In this field"};
    std::string Font{};  // family of every inset text; empty: the default sans family
    double TextSize = 1; // used within 0.5 .. 2
    std::string AccentHex{"F3EEE2"};
    std::string TextHex{"F3EEE2"};
    bool SpacedNames = true;
    bool ByKind = false; // frame lines, rings and links coloured by object family instead of the accent

    bool operator==(const InsetStyle& other) const;
    std::string ToString() const;

    // A field set from text, as the headless driver gives it: enumerations by member name, booleans as true or
    // false, numbers in the invariant culture. False for an unknown field or a value that does not read.
    bool Set(std::string_view field, std::string_view value);
};

} // namespace halvorn::app
