/*
 * Reads single members of a JSON object with a fallback for whatever does not fit, and writes
 * whole numbers without a fraction.
 */
#include "stores/JsonMembers.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace halvorn::app {

using Json = nlohmann::ordered_json;

Json JsonNumber(double value) {
    // Below 9.0e15 a double holds each whole number exactly, so the cast loses nothing; 3.0
    // becomes 3, while 2.5 and larger values stay doubles.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

double NumberMember(const Json& object, const char* key, double fallback) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) {
        return fallback;
    }
    const double value = found->get<double>();
    return std::isfinite(value) ? value : fallback;
}

int WholeMember(const Json& object, const char* key, int fallback) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) {
        return fallback;
    }
    const double value = std::trunc(found->get<double>());
    // Written as a negation so that NaN, which fails every comparison, also lands here. The limits
    // are tested before the cast, which is undefined out of range: 2.9 gives 2, 3e9 gives INT_MAX.
    if (!(value < 2147483648.0)) {
        return std::isnan(value) ? fallback : INT_MAX;
    }
    return value <= -2147483648.0 ? INT_MIN : static_cast<int>(value);
}

bool FlagMember(const Json& object, const char* key, bool fallback) {
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

std::optional<std::string> StringMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

} // namespace halvorn::app
