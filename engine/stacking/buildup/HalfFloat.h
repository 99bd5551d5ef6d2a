#pragma once

#include <cstdint>

namespace halvorn {

// IEEE 754 half-precision (binary16) samples, as the live build-up keeps its previews and crops: conversions with
// rounding to the nearest value, ties to even, the same bits a processor's F16C instructions give. Values beyond
// the half range become infinities; NaN stays NaN.
class HalfFloat {
public:
    HalfFloat() = delete;

    static std::uint16_t FromFloat(float value);
    static float ToFloat(std::uint16_t half);
};

} // namespace halvorn
