#pragma once

#include "measure/Moments.h"
#include "measure/Region.h"
#include "measure/Star.h"
#include "measure/TileBackground.h"
#include "support/SyntheticFrame.h"

#include <ostream>

// GoogleTest shows the detection records through their ToString() when a check fails.
namespace halvorn {

inline void PrintTo(const Star& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const TileBackground& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const Region& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const Moments::Result& value, std::ostream* out) {
    *out << value.ToString();
}

namespace testing {

inline void PrintTo(const SyntheticStar& value, std::ostream* out) {
    *out << value.ToString();
}

} // namespace testing

} // namespace halvorn
