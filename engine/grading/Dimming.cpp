/*
 * Compares two dimming results and prints one as text, keeping a value that was not measured
 * distinct from one that was.
 */
#include "grading/Dimming.h"

#include "common/SameValue.h"

#include <fmt/format.h>

namespace halvorn {

namespace {

// A missing value prints as "none", so a log can't confuse it with a measured 0.
std::string OptionalText(const std::optional<double>& value) {
    return value ? fmt::format("{}", *value) : std::string("none");
}

} // namespace

bool Dimming::operator==(const Dimming& other) const {
    return Unmatched == other.Unmatched && SameValue(Transparency, other.Transparency) && SameValue(Loss, other.Loss);
}

std::string Dimming::ToString() const {
    return fmt::format("Dimming(Unmatched={} Transparency={} Loss={})", Unmatched, OptionalText(Transparency),
                       OptionalText(Loss));
}

} // namespace halvorn
