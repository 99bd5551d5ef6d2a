/*
 * Converts numbers to and from their stored JSON values. Writing turns a non-finite double into
 * one of three strings, and ReadJsonDouble compares against the same constants, so the two
 * directions agree. A value that a reader does not accept ends in an exception quoting it through
 * Shown.
 */
#include "common/JsonNumbers.h"

#include "common/ReaderErrors.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace halvorn {

namespace {

constexpr const char* NaNText = "NaN";
constexpr const char* InfinityText = "Infinity";
constexpr const char* NegativeInfinityText = "-Infinity";
// A damaged record may hold a whole object where a number belongs; the message shows only its start.
constexpr size_t ShownValueLength = 60;

std::string Shown(const nlohmann::ordered_json& value) {
    std::string text = value.dump();
    if (text.size() > ShownValueLength) {
        text.resize(ShownValueLength);
        text += "...";
    }
    return text;
}

} // namespace

nlohmann::ordered_json JsonDouble(double value) {
    if (std::isnan(value)) {
        return NaNText;
    }
    if (std::isinf(value)) {
        return value > 0 ? InfinityText : NegativeInfinityText;
    }
    return value;
}

double ReadJsonDouble(const nlohmann::ordered_json& value) {
    // Integers count as numbers here too, so a stored 2 reads as 2.0.
    if (value.is_number()) {
        return value.get<double>();
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == NaNText) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (text == InfinityText) {
            return std::numeric_limits<double>::infinity();
        }
        if (text == NegativeInfinityText) {
            return -std::numeric_limits<double>::infinity();
        }
    }
    throw InvalidDataException(fmt::format("The stored value {} is not a number", Shown(value)));
}

int ReadJsonInt(const nlohmann::ordered_json& value) {
    // The library keeps integers in unsigned or signed 64-bit form, and its is_number_integer is
    // true for both, so the unsigned case is taken first. The range is checked at 64 bits before
    // narrowing: 2147483648 fails it and falls through to the throw instead of wrapping.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return static_cast<int>(number);
        }
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
            return static_cast<int>(number);
        }
    }
    throw InvalidDataException(fmt::format("The stored value {} is not a whole number within range", Shown(value)));
}

} // namespace halvorn
