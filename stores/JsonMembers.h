#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace halvorn::app {

// The tolerant reading of the program's own JSON files: a member that is missing or of another type takes the
// caller's default, so one damaged value never makes a whole file unreadable.

// Whole numbers are written without a fraction ("1", not "1.0"); the rest in the shortest form that reads back.
nlohmann::ordered_json JsonNumber(double value);
// A number member; a missing member, another type, or a non-finite number gives the fallback.
double NumberMember(const nlohmann::ordered_json& object, const char* key, double fallback);
// A number member's whole part, saturating at the 32-bit range; NaN or another type gives the fallback.
int WholeMember(const nlohmann::ordered_json& object, const char* key, int fallback);
bool FlagMember(const nlohmann::ordered_json& object, const char* key, bool fallback);
// A string member; missing, null or another type gives none.
std::optional<std::string> StringMember(const nlohmann::ordered_json& object, const char* key);

} // namespace halvorn::app
