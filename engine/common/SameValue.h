#pragma once

#include <cmath>
#include <concepts>
#include <optional>
#include <vector>

namespace halvorn {

// Equality for record fields in which NaN equals NaN. Records keep NaN for "not measured", and a record must
// equal its own copy (a stored record read back, a list searched for a record).
//
// All four are declared before any is defined, so each sees the others whatever the nesting (an optional list
// of doubles).
template <std::floating_point T> bool SameValue(const T& a, const T& b);
template <typename T> bool SameValue(const T& a, const T& b);
template <typename T> bool SameValue(const std::optional<T>& a, const std::optional<T>& b);
template <typename T> bool SameValue(const std::vector<T>& a, const std::vector<T>& b);

template <std::floating_point T> bool SameValue(const T& a, const T& b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

template <typename T> bool SameValue(const T& a, const T& b) {
    return a == b;
}

template <typename T> bool SameValue(const std::optional<T>& a, const std::optional<T>& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || SameValue(*a, *b));
}

template <typename T> bool SameValue(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (!SameValue(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace halvorn
