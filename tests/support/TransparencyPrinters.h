#pragma once

#include "grading/Dimming.h"

#include <ostream>

// GoogleTest shows the transparency results through their ToString() when a check fails.
namespace halvorn {

inline void PrintTo(const Dimming& value, std::ostream* out) {
    *out << value.ToString();
}

} // namespace halvorn
