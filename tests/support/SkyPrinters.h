#pragma once

#include "sky/PlanNight.h"

#include <ostream>

// GoogleTest shows a planned night through its ToString() when a check fails.
namespace halvorn {

inline void PrintTo(const PlanNight& value, std::ostream* out) {
    *out << value.ToString();
}

} // namespace halvorn
