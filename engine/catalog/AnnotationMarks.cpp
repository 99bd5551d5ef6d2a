/*
 * Compares the annotation marks and writes them as text. Equality for the two marks of catalogue
 * objects and stars goes through SameValue for their floating-point fields and plain comparison
 * for the rest, while each ToString builds one line from the mark's current fields.
 */
#include "catalog/AnnotationMarks.h"

#include "common/SameValue.h"

#include <fmt/format.h>

namespace halvorn {

// Family and TypeName take no part because both are computed from Detail, which is compared.
bool DsoMark::operator==(const DsoMark& other) const {
    return Label == other.Label && Detail == other.Detail && SameValue(X, other.X) && SameValue(Y, other.Y) &&
           SameValue(SizePx, other.SizePx) && Outline == other.Outline && SameValue(Rank, other.Rank) &&
           SameValue(Magnitude, other.Magnitude) && SameValue(MajorArcmin, other.MajorArcmin) &&
           CommonName == other.CommonName;
}

std::string DsoMark::ToString() const {
    // The outline appears only as its point count, so two unequal marks can print alike. The call
    // halvorn::ToString needs its qualifier: inside this member the plain name finds
    // DsoMark::ToString, which takes no argument.
    return fmt::format("DsoMark(Label={}, Detail={}, X={}, Y={}, SizePx={}, Outline={} points, Rank={}, Magnitude={}, "
                       "MajorArcmin={}, CommonName={}, Family={}, TypeName={})",
                       Label, Detail.value_or("none"), X, Y, SizePx, Outline.size(), Rank,
                       Magnitude ? fmt::format("{}", *Magnitude) : "none", MajorArcmin, CommonName.value_or("none"),
                       halvorn::ToString(Family()), TypeName());
}

bool StarMark::operator==(const StarMark& other) const {
    return Name == other.Name && SameValue(X, other.X) && SameValue(Y, other.Y) &&
           SameValue(Magnitude, other.Magnitude);
}

std::string StarMark::ToString() const {
    return fmt::format("StarMark(Name={}, X={}, Y={}, Magnitude={})", Name, X, Y, Magnitude);
}

std::string GridLine::ToString() const {
    return fmt::format("GridLine(Label={}, IsRightAscension={}, {} points, LabelX={}, LabelY={})", Label,
                       IsRightAscension, Points.size(), LabelX, LabelY);
}

std::string CompassVectors::ToString() const {
    return fmt::format("CompassVectors(NorthX={}, NorthY={}, EastX={}, EastY={})", NorthX, NorthY, EastX, EastY);
}

} // namespace halvorn
