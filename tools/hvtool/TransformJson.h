#pragma once

#include "Commands.h"

#include "registration/SimilarityTransform.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string_view>

namespace halvorn::hvtool {

// A transform's six numbers as hvtool prints them: {"Ar", "Ai", "Br", "Bi", "Sx", "Sy"}.
nlohmann::ordered_json TransformJson(const SimilarityTransform& transform);

// The numbers after a --transform option at args[at]: Ar Ai Br Bi and, when given, Sx Sy (zero otherwise). Leaves
// `at` on the last number read; fails with the command's name when there are not four or six.
std::array<double, 6> TransformArgument(Arguments args, std::size_t& at, std::string_view command);

} // namespace halvorn::hvtool
