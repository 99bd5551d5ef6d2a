#pragma once

#include "common/SameValue.h"

#include <utility>

namespace halvorn::app {

// The one rule every observable property of the view models follows: assigning a value equal to the current one
// does nothing at all (texts compared exactly, NaN equal to NaN, two empty optionals equal, records by value,
// objects by identity). Returns whether the value changed; the caller then runs the property's reaction and emits
// its own notification first and those of its dependents after it.
template <typename T, typename U> bool Assign(T& field, U&& value) {
    if (SameValue(field, static_cast<const T&>(value))) {
        return false;
    }
    field = std::forward<U>(value);
    return true;
}

} // namespace halvorn::app
