/*
 * Turns a set of issue flags into text by taking known flags out of the value until nothing is
 * left.
 */
#include "measure/IssueClass.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace halvorn {

namespace {

// Largest first, so All takes its four bits before the single kinds are looked at.
constexpr std::array<std::pair<IssueClass, std::string_view>, 6> NamedFlags = {{
    {IssueClass::LowAltitude, "LowAltitude"},
    {IssueClass::All, "All"},
    {IssueClass::BrightSky, "BrightSky"},
    {IssueClass::Clouds, "Clouds"},
    {IssueClass::Soft, "Soft"},
    {IssueClass::Roundness, "Roundness"},
}};

} // namespace

std::string ToString(IssueClass issues) {
    if (issues == IssueClass::None) {
        return "None";
    }
    auto bits = static_cast<std::int32_t>(issues);
    std::vector<std::string_view> names;
    for (const auto& [flag, name] : NamedFlags) {
        const auto flagBits = static_cast<std::int32_t>(flag);
        // Every bit of the flag must be present; a plain overlap test would report Roundness alone
        // as All.
        if ((bits & flagBits) == flagBits) {
            names.push_back(name);
            bits &= ~flagBits;
        }
    }
    // One unknown bit discards the collected names: 33 gives "33", not "Roundness" with a
    // remainder.
    if (bits != 0) {
        return std::to_string(static_cast<std::int32_t>(issues));
    }
    std::string text;
    // Walked backwards for ascending order: 31 gives "All, LowAltitude".
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!text.empty()) {
            text += ", ";
        }
        text += *name;
    }
    return text;
}

} // namespace halvorn
