/*
 * Ties the look enums to their text names through one constant table per enum, which both
 * directions search linearly. Writing a value outside a table gives "Unknown", while reading an
 * unlisted name gives no value, so the caller decides how to refuse it.
 */
#include "edit/LookEnums.h"

#include <array>
#include <utility>

namespace halvorn {

namespace {

// The returned view points at a string literal, so it stays valid for the whole run.
template <typename Enum, std::size_t N>
std::string_view NameOf(const std::array<std::pair<Enum, std::string_view>, N>& names, Enum value) {
    for (const auto& [member, name] : names) {
        if (member == value) {
            return name;
        }
    }
    // A number cast in from outside the members.
    return "Unknown";
}

// "Unknown" is in no table, so that text doesn't parse back; "mtf" fails as well, since case
// counts.
template <typename Enum, std::size_t N>
std::optional<Enum> Parse(const std::array<std::pair<Enum, std::string_view>, N>& names, std::string_view text) {
    for (const auto& [member, name] : names) {
        if (name == text) {
            return member;
        }
    }
    return std::nullopt;
}

// A new enum member needs a row in its table and a larger array size, or it is written as
// "Unknown" and its name can't be read.
constexpr std::array<std::pair<LayerKind, std::string_view>, 2> LayerKindNames{
    {{LayerKind::Sky, "Sky"}, {LayerKind::Stars, "Stars"}}};
constexpr std::array<std::pair<StretchMode, std::string_view>, 2> StretchModeNames{
    {{StretchMode::Hypermetric, "Hypermetric"}, {StretchMode::Mtf, "Mtf"}}};
constexpr std::array<std::pair<ScnrMethod, std::string_view>, 2> ScnrMethodNames{
    {{ScnrMethod::AverageNeutral, "AverageNeutral"}, {ScnrMethod::MaximumNeutral, "MaximumNeutral"}}};
constexpr std::array<std::pair<StarReduceMethod, std::string_view>, 2> StarReduceMethodNames{
    {{StarReduceMethod::Halo, "Halo"}, {StarReduceMethod::Star, "Star"}}};

} // namespace

std::string_view ToString(LayerKind value) {
    return NameOf(LayerKindNames, value);
}
std::string_view ToString(StretchMode value) {
    return NameOf(StretchModeNames, value);
}
std::string_view ToString(ScnrMethod value) {
    return NameOf(ScnrMethodNames, value);
}
std::string_view ToString(StarReduceMethod value) {
    return NameOf(StarReduceMethodNames, value);
}

std::optional<StretchMode> ParseStretchMode(std::string_view name) {
    return Parse(StretchModeNames, name);
}
std::optional<ScnrMethod> ParseScnrMethod(std::string_view name) {
    return Parse(ScnrMethodNames, name);
}
std::optional<StarReduceMethod> ParseStarReduceMethod(std::string_view name) {
    return Parse(StarReduceMethodNames, name);
}

} // namespace halvorn
