#pragma once

#include "catalog/DeepSkyObject.h"
#include "catalog/SkyAnnotations.h"
#include "catalog/TargetCheck.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace halvorn::hvtool {

// The JSON that hvtool prints for the catalogue's records: members in PascalCase as the records name them, NaN
// and infinities as null, absent values as null.
nlohmann::ordered_json ObjectJson(const std::optional<DeepSkyObject>& object);
nlohmann::ordered_json CandidateJson(const TargetCandidate& candidate);
nlohmann::ordered_json TargetCheckJson(const TargetCheck& check);
nlohmann::ordered_json AnnotationsJson(const SkyAnnotations& annotations);

} // namespace halvorn::hvtool
