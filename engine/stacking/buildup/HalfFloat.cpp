#include "stacking/buildup/HalfFloat.h"

#include <bit>
#include <cmath>

namespace halvorn {

namespace {

constexpr std::uint32_t FloatSignBit = 0x80000000u;
constexpr std::uint32_t FloatInfinity = 0x7F800000u;
constexpr std::uint32_t HalfSignBit = 0x8000u;
constexpr std::uint32_t HalfInfinity = 0x7C00u;
constexpr std::uint32_t HalfQuietBit = 0x0200u;
constexpr std::uint32_t HalfMantissa = 0x03FFu;
constexpr int MantissaDrop = 13; // 23 float mantissa bits, 10 half ones
// Float magnitudes from which a half rounds to infinity (65520, halfway above 65504), and below which it is
// subnormal (2^-14).
constexpr std::uint32_t FirstOverflow = 0x477FF000u;
constexpr std::uint32_t SmallestNormal = 0x38800000u;
// The exponent bias difference, 127 - 15, in place.
constexpr std::uint32_t BiasShift = 112u << 23;
// Float exponents below 2^-25 round to zero; a subnormal half counts units of 2^-24.
constexpr std::uint32_t FirstRoundingUpExponent = 102;
constexpr int SubnormalShiftBase = 126;
constexpr int SmallestSubnormalExponent = -24;

// Drops the low `shift` bits of a value, rounding to the nearest, ties to even.
std::uint32_t RoundShift(std::uint32_t value, int shift) {
    const std::uint32_t kept = value >> shift;
    const std::uint32_t rest = value & ((1u << shift) - 1);
    const std::uint32_t halfway = 1u << (shift - 1);
    return rest > halfway || (rest == halfway && (kept & 1u) != 0) ? kept + 1 : kept;
}

} // namespace

std::uint16_t HalfFloat::FromFloat(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t sign = (bits & FloatSignBit) >> 16;
    const std::uint32_t magnitude = bits & ~FloatSignBit;
    if (magnitude >= FloatInfinity) {
        const bool isNan = magnitude > FloatInfinity;
        return static_cast<std::uint16_t>(sign | HalfInfinity |
                                          (isNan ? HalfQuietBit | ((magnitude >> MantissaDrop) & HalfMantissa) : 0));
    }
    if (magnitude >= FirstOverflow) {
        return static_cast<std::uint16_t>(sign | HalfInfinity);
    }
    if (magnitude >= SmallestNormal) {
        // A carry out of the mantissa moves into the exponent, which is the right result.
        return static_cast<std::uint16_t>(sign | RoundShift(magnitude - BiasShift, MantissaDrop));
    }
    const std::uint32_t exponent = magnitude >> 23;
    if (exponent < FirstRoundingUpExponent) {
        return static_cast<std::uint16_t>(sign);
    }
    const std::uint32_t mantissa = (magnitude & 0x007FFFFFu) | 0x00800000u;
    return static_cast<std::uint16_t>(sign | RoundShift(mantissa, SubnormalShiftBase - static_cast<int>(exponent)));
}

float HalfFloat::ToFloat(std::uint16_t half) {
    const std::uint32_t sign = (static_cast<std::uint32_t>(half) & HalfSignBit) << 16;
    const std::uint32_t exponent = (half >> 10) & 0x1Fu;
    const std::uint32_t mantissa = half & HalfMantissa;
    if (exponent == 0x1Fu) {
        return std::bit_cast<float>(sign | FloatInfinity | (mantissa << MantissaDrop));
    }
    if (exponent == 0) {
        const float magnitude = std::ldexp(static_cast<float>(mantissa), SmallestSubnormalExponent);
        return sign != 0 ? -magnitude : magnitude;
    }
    return std::bit_cast<float>(sign | (((exponent << 10 | mantissa) << MantissaDrop) + BiasShift));
}

} // namespace halvorn
