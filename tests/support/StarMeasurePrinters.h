#pragma once

#include "measure/Hfr.h"
#include "measure/MoffatPsf.h"
#include "measure/StarProfile.h"

#include <ostream>

// GoogleTest shows the star measurement results through their ToString() when a check fails.
namespace halvorn {

inline void PrintTo(const HfrSummary& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const MoffatMeasure& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const MoffatFit& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const StarProfileStack& value, std::ostream* out) {
    *out << value.ToString();
}

} // namespace halvorn
