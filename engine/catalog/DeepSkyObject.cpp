/*
 * Gives the catalogue's objects and named stars their display text, equality and diagnostic form.
 * Equality covers every stored field, not just the designation, while the display name is derived
 * on each call and so takes no part in it.
 */
#include "catalog/DeepSkyObject.h"

#include "common/SameValue.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace halvorn {

namespace {

std::string OptionalText(const std::optional<std::string>& text) {
    return text ? *text : "none";
}

} // namespace

std::string DeepSkyObject::DisplayName() const {
    // An empty common name counts as none, which avoids a label such as "M31 ()".
    if (CommonName && !CommonName->empty()) {
        return Designation + " (" + *CommonName + ")";
    }
    return Designation;
}

// The numbers go through SameValue because unknown ones are stored as NaN: with a plain ==, an
// object of unknown size would differ from its own copy.
bool DeepSkyObject::operator==(const DeepSkyObject& other) const {
    return Designation == other.Designation && CommonName == other.CommonName && Aliases == other.Aliases &&
           SameValue(RaDeg, other.RaDeg) && SameValue(DecDeg, other.DecDeg) &&
           SameValue(MajorArcmin, other.MajorArcmin) && SameValue(MinorArcmin, other.MinorArcmin) &&
           SameValue(PositionAngleDeg, other.PositionAngleDeg) && SameValue(Magnitude, other.Magnitude) &&
           Type == other.Type;
}

std::string DeepSkyObject::ToString() const {
    return fmt::format("DeepSkyObject(Designation={}, CommonName={}, Aliases=[{}], RaDeg={}, DecDeg={}, "
                       "MajorArcmin={}, MinorArcmin={}, PositionAngleDeg={}, Magnitude={}, Type={}, DisplayName={})",
                       Designation, OptionalText(CommonName), fmt::join(Aliases, ", "), RaDeg, DecDeg, MajorArcmin,
                       MinorArcmin, PositionAngleDeg, Magnitude ? fmt::format("{}", *Magnitude) : "none",
                       OptionalText(Type), DisplayName());
}

bool NamedStar::operator==(const NamedStar& other) const {
    return Name == other.Name && SameValue(RaDeg, other.RaDeg) && SameValue(DecDeg, other.DecDeg) &&
           SameValue(Magnitude, other.Magnitude);
}

std::string NamedStar::ToString() const {
    return fmt::format("NamedStar(Name={}, RaDeg={}, DecDeg={}, Magnitude={})", Name, RaDeg, DecDeg, Magnitude);
}

} // namespace halvorn
