#pragma once

#include "solve/PixelPoint.h"
#include "solve/PlanePoint.h"
#include "solve/PlateSolution.h"
#include "solve/SkyPoint.h"
#include "solve/V3.h"
#include "solve/Wcs.h"

#include <ostream>

// GoogleTest shows the sky geometry records through their ToString() when a check fails.
namespace halvorn {

inline void PrintTo(const V3& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const SkyPoint& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const PixelPoint& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const PlanePoint& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const Wcs& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const PlateSolution& value, std::ostream* out) {
    *out << value.ToString();
}

} // namespace halvorn
