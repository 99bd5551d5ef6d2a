/*
 * Converts a close-up style to and from text and compares two of them. One table of names per
 * enumeration serves both directions, so a name that is printed reads back as the same member.
 * Setting a field finds it by name, then hands the text to the reader for its type; a reader that
 * fails leaves the field as it was.
 */
#include "decorations/InsetStyle.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <utility>

namespace halvorn::app {
namespace {

// The index in each of these tables is the enumeration's value, so names and members must keep the
// same order; a name moved here would change what stored or typed text means.
constexpr std::array<const char*, 4> SideNames{"Right", "Left", "Bottom", "Top"};
constexpr std::array<const char*, 3> ShapeNames{"Square", "Rounded", "Circle"};
constexpr std::array<const char*, 3> LinkNames{"None", "Numbers", "Lines"};
constexpr std::array<const char*, 5> PaperNames{"Night", "Black", "Charcoal", "Paper", "Sky"};

template <typename Enum, std::size_t N>
std::string NameIn(const std::array<const char*, N>& names, Enum value) {
    // A negative value becomes a huge index, so one test catches both ends; a value without a name
    // prints as its number, 7 as "7".
    const auto index = static_cast<std::size_t>(value);
    return index < N ? names[index] : std::to_string(static_cast<int>(value));
}

template <typename Enum, std::size_t N>
bool ReadMember(const std::array<const char*, N>& names, std::string_view text, Enum& into) {
    // The match is exact, capitals included: "Left" reads as 1, while "left" finds nothing and
    // leaves the target alone.
    for (std::size_t i = 0; i < N; ++i) {
        if (text == names[i]) {
            into = static_cast<Enum>(i);
            return true;
        }
    }
    return false;
}

// Only these two lower-case words read; "True" or "1" is refused.
bool ReadBool(std::string_view text, bool& into) {
    if (text == "true" || text == "false") {
        into = text == "true";
        return true;
    }
    return false;
}

template <typename Number>
bool ReadNumber(std::string_view text, Number& into) {
    // Parsed into a local first, so a bad text never leaves the field half changed.
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use and still reports success, so the end
    // is checked too: "1.5x" stops at the x and is refused. An empty text or a number too large
    // for the type is an error.
    if (error != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    into = value;
    return true;
}

// Two NaNs count as equal here, so a style always equals its own copy.
bool Same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

std::string ToString(InsetSide side) {
    return NameIn(SideNames, side);
}
std::string ToString(InsetShape shape) {
    return NameIn(ShapeNames, shape);
}
std::string ToString(InsetLinks links) {
    return NameIn(LinkNames, links);
}
std::string ToString(InsetPaper paper) {
    return NameIn(PaperNames, paper);
}

bool InsetStyle::operator==(const InsetStyle& other) const {
    return Side == other.Side && Lines == other.Lines && Same(Zoom, other.Zoom) && Same(TileSize, other.TileSize) &&
           Shape == other.Shape && FrameLine == other.FrameLine && Links == other.Links && Paper == other.Paper &&
           CommonNames == other.CommonNames && Details == other.Details && HeadingOn == other.HeadingOn &&
           Heading == other.Heading && Font == other.Font && Same(TextSize, other.TextSize) &&
           AccentHex == other.AccentHex && TextHex == other.TextHex && SpacedNames == other.SpacedNames &&
           ByKind == other.ByKind;
}

std::string InsetStyle::ToString() const {
    // The app:: prefix is needed because inside the struct its own ToString hides the free
    // functions of that name.
    return fmt::format("InsetStyle {{ Side = {}, Lines = {}, Zoom = {}, TileSize = {}, Shape = {}, FrameLine = {}, "
                       "Links = {}, Paper = {}, CommonNames = {}, Details = {}, HeadingOn = {}, Heading = {}, "
                       "Font = {}, TextSize = {}, AccentHex = {}, TextHex = {}, SpacedNames = {}, ByKind = {} }}",
                       app::ToString(Side), Lines, Zoom, TileSize, app::ToString(Shape), FrameLine,
                       app::ToString(Links), app::ToString(Paper), CommonNames, Details, HeadingOn, Heading, Font,
                       TextSize, AccentHex, TextHex, SpacedNames, ByKind);
}

// Numbers are stored as read, even outside the range they are used in: a Zoom of 9 is accepted
// here and limited when drawn.
bool InsetStyle::Set(std::string_view field, std::string_view value) {
    if (field == "Side") {
        return ReadMember(SideNames, value, Side);
    }
    if (field == "Shape") {
        return ReadMember(ShapeNames, value, Shape);
    }
    if (field == "Links") {
        return ReadMember(LinkNames, value, Links);
    }
    if (field == "Paper") {
        return ReadMember(PaperNames, value, Paper);
    }
    if (field == "Lines") {
        return ReadNumber(value, Lines);
    }
    // The tables pair a field's name with a pointer into this very object, so they are built on
    // each call and cannot be static.
    const std::pair<const char*, double*> numbers[] = {{"Zoom", &Zoom}, {"TileSize", &TileSize},
                                                       {"TextSize", &TextSize}};
    for (const auto& [name, into] : numbers) {
        if (field == name) {
            return ReadNumber(value, *into);
        }
    }
    const std::pair<const char*, bool*> switches[] = {
        {"FrameLine", &FrameLine}, {"CommonNames", &CommonNames}, {"Details", &Details},
        {"HeadingOn", &HeadingOn}, {"SpacedNames", &SpacedNames}, {"ByKind", &ByKind}};
    for (const auto& [name, into] : switches) {
        if (field == name) {
            return ReadBool(value, *into);
        }
    }
    const std::pair<const char*, std::string*> texts[] = {
        {"Heading", &Heading}, {"Font", &Font}, {"AccentHex", &AccentHex}, {"TextHex", &TextHex}};
    for (const auto& [name, into] : texts) {
        if (field == name) {
            *into = std::string(value);
            // Text fields take anything, the empty string and a malformed colour included.
            return true;
        }
    }
    return false;
}

} // namespace halvorn::app
