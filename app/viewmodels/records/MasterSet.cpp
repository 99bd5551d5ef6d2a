/*
 * Compares, looks up and prints the masters of one set. MasterPlan::Load finds repeated sets
 * through the comparison here.
 */
#include "viewmodels/records/MasterSet.h"

#include "stores/RecordText.h"

#include <fmt/format.h>

#include <cmath>

namespace halvorn::app {
namespace {

// Two absent exposures are equal. NaN differs from itself under ==, so without the extra test a
// set with a NaN exposure would never match and its files would be loaded for each frame.
bool SameExposure(const std::optional<double>& a, const std::optional<double>& b) {
    if (!a || !b) {
        return a.has_value() == b.has_value();
    }
    return (std::isnan(*a) && std::isnan(*b)) || *a == *b;
}

} // namespace

// Returns a reference into this set, valid only while the set lives.
const std::optional<std::string>& MasterSet::Of(MasterKind kind) const {
    switch (kind) {
    case MasterKind::Dark:
        return Dark;
    case MasterKind::Flat:
        return Flat;
    case MasterKind::DarkFlat:
        return DarkFlat;
    case MasterKind::Bias:
        break;
    }
    return Bias;
}

bool MasterSet::operator==(const MasterSet& other) const {
    return Dark == other.Dark && Bias == other.Bias && Flat == other.Flat && DarkFlat == other.DarkFlat &&
           SameExposure(Exposure, other.Exposure);
}

std::string MasterSet::ToString() const {
    return fmt::format("MasterSet {{ Dark = {}, Bias = {}, Flat = {}, Exposure = {}, DarkFlat = {} }}",
                       OptionalText(Dark), OptionalText(Bias), OptionalText(Flat), OptionalText(Exposure),
                       OptionalText(DarkFlat));
}

} // namespace halvorn::app
