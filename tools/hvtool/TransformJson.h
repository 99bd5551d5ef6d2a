#pragma once

#include "registration/SimilarityTransform.h"

#include <nlohmann/json.hpp>

namespace halvorn::hvtool {

// A transform's six numbers as hvtool prints them: {"Ar", "Ai", "Br", "Bi", "Sx", "Sy"}.
nlohmann::ordered_json TransformJson(const SimilarityTransform& transform);

} // namespace halvorn::hvtool
