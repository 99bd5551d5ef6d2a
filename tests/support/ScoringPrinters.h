#pragma once

#include "scoring/CnnModelSettings.h"
#include "scoring/OnnxGraph.h"

#include <ostream>

// GoogleTest shows the scoring model's records through their ToString() when a check fails.
namespace halvorn {

inline void PrintTo(const OnnxGraph& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const OnnxValueInfo& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const CnnModelSettings& value, std::ostream* out) {
    *out << value.ToString();
}

} // namespace halvorn
