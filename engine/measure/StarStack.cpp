/*
 * Equality and a short text form for stacks.
 */
#include "measure/StarStack.h"

#include "common/SameValue.h"

#include <fmt/format.h>

namespace halvorn {

// Differing half sizes decide before any value is compared.
bool StarStack::operator==(const StarStack& other) const {
    return HalfSize == other.HalfSize && SameValue(Values, other.Values);
}

// Gives the value count, not the values.
std::string StarStack::ToString() const {
    return fmt::format("StarStack(HalfSize={} Values={})", HalfSize, Values.size());
}

} // namespace halvorn
