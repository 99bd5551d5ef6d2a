/*
 * Compares, hashes and prints a curve point; equality and hash treat NaN alike, so points can
 * serve as keys.
 */
#include "edit/CurvePoint.h"

#include "common/InvariantNumber.h"
#include "common/SameValue.h"

#include <fmt/format.h>
#include <functional>

namespace halvorn {

namespace {

// Every NaN hashes alike, as every NaN compares equal.
std::size_t HashOf(double value) {
    return std::isnan(value) ? 0x7ff8u : std::hash<double>{}(value);
}

} // namespace

bool CurvePoint::operator==(const CurvePoint& other) const {
    return SameValue(X, other.X) && SameValue(Y, other.Y);
}

// The factor 31 makes the order count, so (0, 1) and (1, 0) don't collide just by being swapped.
std::size_t CurvePoint::Hash() const {
    return HashOf(X) * 31 + HashOf(Y);
}

std::string CurvePoint::ToString() const {
    return fmt::format("CurvePoint {{ X = {}, Y = {} }}", FormatRoundTrip(X), FormatRoundTrip(Y));
}

} // namespace halvorn
