#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace halvorn {

// The two layers of an edited picture.
enum class LayerKind : std::int32_t {
    Sky = 0,   // the picture layer
    Stars = 1, // the stars layer
};

// How the automatic stretch shapes the sky.
enum class StretchMode : std::int32_t {
    Hypermetric = 0, // hyperbolic stretch with a toe
    Mtf = 1,         // plain midtone transfer
};

// The reference a green (or magenta) cast is pulled to.
enum class ScnrMethod : std::int32_t {
    AverageNeutral = 0, // the mean of red and blue
    MaximumNeutral = 1, // the larger of red and blue (the smaller for magenta)
};

// What star reduction shrinks.
enum class StarReduceMethod : std::int32_t {
    Halo = 0,
    Star = 1,
};

// Member names, as looks are written and read in text.
std::string_view ToString(LayerKind value);
std::string_view ToString(StretchMode value);
std::string_view ToString(ScnrMethod value);
std::string_view ToString(StarReduceMethod value);

// The member of that name (exact case), or none.
std::optional<StretchMode> ParseStretchMode(std::string_view name);
std::optional<ScnrMethod> ParseScnrMethod(std::string_view name);
std::optional<StarReduceMethod> ParseStarReduceMethod(std::string_view name);

} // namespace halvorn
