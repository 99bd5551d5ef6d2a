#pragma once

#include "stores/UtcDate.h"

#include <fmt/format.h>

#include <optional>
#include <string>

namespace halvorn::app {

// The text of an optional field in a record's ToString: the value, or "none".
template <typename Value> std::string OptionalText(const std::optional<Value>& value) {
    return value ? fmt::format("{}", *value) : std::string("none");
}

inline std::string OptionalText(const std::optional<UtcTime>& value) {
    return value ? RoundTripText(*value) : std::string("none");
}

} // namespace halvorn::app
