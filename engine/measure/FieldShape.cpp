/*
 * Compares and prints one frame's stored field shape.
 */
#include "measure/FieldShape.h"

#include "common/SameValue.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace halvorn {

// Count holds integers, so plain equality is enough for it; a new member must be added here by
// hand.
bool FieldShape::operator==(const FieldShape& other) const {
    return Cols == other.Cols && Rows == other.Rows && SameValue(Fwhm, other.Fwhm) && SameValue(E1, other.E1) &&
           SameValue(E2, other.E2) && Count == other.Count;
}

std::string FieldShape::ToString() const {
    return fmt::format("FieldShape(Cols={} Rows={} Fwhm={} E1={} E2={} Count={})", Cols, Rows, Fwhm, E1, E2, Count);
}

} // namespace halvorn
