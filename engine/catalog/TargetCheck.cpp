/*
 * Compares target candidates and writes candidates, check kinds and whole checks as one-line text.
 */
#include "catalog/TargetCheck.h"

#include "common/SameValue.h"

#include <fmt/format.h>

namespace halvorn {

bool TargetCandidate::operator==(const TargetCandidate& other) const {
    // The defaulted equality of TargetCheck reaches this operator through its Suggestions, so a
    // change here also changes when two checks count as equal.
    return Object == other.Object && SameValue(SeparationArcmin, other.SeparationArcmin) &&
           CentreInside == other.CentreInside && SameValue(Score, other.Score);
}

std::string TargetCandidate::ToString() const {
    return fmt::format("TargetCandidate(Object={}, SeparationArcmin={}, CentreInside={}, Score={})", Object.Designation,
                       SeparationArcmin, CentreInside, Score);
}

std::string ToString(TargetCheckKind kind) {
    switch (kind) {
    case TargetCheckKind::NoName:
        return "NoName";
    case TargetCheckKind::Unrecognised:
        return "Unrecognised";
    case TargetCheckKind::InFrame:
        return "InFrame";
    case TargetCheckKind::NotInFrame:
        return "NotInFrame";
    }
    // Reached only when the value matches no enumerator, for instance after a cast from an
    // integer.
    return "Unknown";
}

std::string TargetCheck::ToString() const {
    std::string suggestions;
    for (const auto& candidate : Suggestions) {
        suggestions += (suggestions.empty() ? "" : ", ") + candidate.Object.Designation;
    }
    // The free function needs its namespace here, because inside the class the member ToString
    // hides it.
    return fmt::format("TargetCheck(Kind={}, Named={}, Suggestions=[{}])", halvorn::ToString(Kind),
                       Named ? Named->Designation : "none", suggestions);
}

} // namespace halvorn
