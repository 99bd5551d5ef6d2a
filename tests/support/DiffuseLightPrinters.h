/*
 * Lets GoogleTest print the diffuse-light results as readable text by handing each one to its own
 * ToString(). A test file that compares these types has to include this header, or its failure
 * messages will not use these overloads.
 */
#pragma once

#include "measure/Ghost.h"
#include "measure/Glow.h"
#include "measure/Halo.h"
#include "measure/StarStack.h"

#include <ostream>

// GoogleTest shows the halo, glow and stacked-profile results through their ToString() when a check fails.
namespace halvorn {

// GoogleTest finds PrintTo by argument-dependent lookup, so the overloads must stay in the
// namespace of their types.
inline void PrintTo(const PixelPosition& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const HaloMeasure& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const StarOffset& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const StarStack& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const GhostFinding& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const SmearMeasure& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const TailMeasure& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const StreakMeasure& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const StackPoint& value, std::ostream* out) {
    *out << value.ToString();
}

} // namespace halvorn
