/*
 * Gives GoogleTest readable text for the solver's types. It finds PrintTo by argument-dependent
 * lookup, so these overloads must stay in namespace halvorn with the types and be visible where a
 * check is compiled.
 */
#pragma once

#include "solve/ExtractedStars.h"
#include "solve/PlateSolver.h"
#include "solve/Solution.h"
#include "solve/SolveStar.h"
#include "solve/SolverExtractor.h"

#include <ostream>

// GoogleTest shows the solver's star records through their ToString() when a check fails.
namespace halvorn {

inline void PrintTo(const SolveStar& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const ExtractedStars& value, std::ostream* out) {
    *out << value.ToString();
}
// A nested type is looked up in the namespace around its outer class, so Candidate needs no
// special place.
inline void PrintTo(const SolverExtractor::Candidate& value, std::ostream* out) {
    *out << value.ToString();
}

inline void PrintTo(const Solution& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const PlateSolver::Area& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const PlateSolver::PatternToTry& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const PlateSolver::Attempt& value, std::ostream* out) {
    *out << value.ToString();
}

} // namespace halvorn
