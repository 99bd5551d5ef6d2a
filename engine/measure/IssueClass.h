#pragma once

#include <cstdint>
#include <string>

namespace halvorn {

// The kinds of problem grading finds in a frame, as bit flags. All is the four kinds a user can choose to reject
// for; LowAltitude only ever names the kind of a low-altitude rejection.
enum class IssueClass : std::int32_t {
    None = 0,
    Roundness = 1,
    Soft = 2,
    Clouds = 4,
    BrightSky = 8,
    All = 15,
    LowAltitude = 16,
};

constexpr IssueClass operator|(IssueClass a, IssueClass b) {
    return static_cast<IssueClass>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}

constexpr IssueClass operator&(IssueClass a, IssueClass b) {
    return static_cast<IssueClass>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}

// True when the two sets share a kind.
constexpr bool Overlaps(IssueClass a, IssueClass b) {
    return (a & b) != IssueClass::None;
}

// The flag names joined by ", " ("Roundness, LowAltitude"); a value with a name of its own gives that name ("All",
// "None"), and bits without a name give the number.
std::string ToString(IssueClass issues);

} // namespace halvorn
