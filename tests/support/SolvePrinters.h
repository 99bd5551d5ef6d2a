/*
 * Sends each sky record's ToString() text to GoogleTest's output. GoogleTest finds PrintTo by
 * argument-dependent lookup, so the overloads must stay in the namespace of their types, and they
 * are inline because several test files may include the header.
 */
#pragma once

#include "sky/PixelPoint.h"
#include "sky/PlanePoint.h"
#include "sky/PlateSolution.h"
#include "sky/SkyPoint.h"
#include "sky/V3.h"
#include "sky/Wcs.h"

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
