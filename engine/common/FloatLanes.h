#pragma once

#include <cstdint>

namespace halvorn {

// Eight float lanes as GCC's generic vectors. A function that uses them and carries
// [[gnu::target_clones("avx2", "default")]] is compiled twice and the processor picks the copy when the program
// loads: one AVX2 instruction per operation where the processor has it, two SSE2 ones elsewhere. Each lane is
// computed alone by plain IEEE operations (AVX2 alone brings no fused multiply-add), so both copies give the same
// bits, and so does any thread that runs them. The vectors stay inside such functions: one that took or returned
// them would be called differently by the two copies.
using Floats8 = float __attribute__((vector_size(32)));
using Ints8 = std::int32_t __attribute__((vector_size(32)));
using Floats4 = float __attribute__((vector_size(16)));
using Ints4 = std::int32_t __attribute__((vector_size(16)));
using Doubles4 = double __attribute__((vector_size(32)));
using Longs4 = std::int64_t __attribute__((vector_size(32)));

// The same lanes read from or written to any float address (no alignment, any aliasing): *FloatsAt(p).
using UnalignedFloats8 = float __attribute__((vector_size(32), aligned(4), may_alias));

inline UnalignedFloats8* FloatsAt(float* at) {
    return reinterpret_cast<UnalignedFloats8*>(at);
}

inline const UnalignedFloats8* FloatsAt(const float* at) {
    return reinterpret_cast<const UnalignedFloats8*>(at);
}

// Whether any of eight lanes is set: the two halves folded together and read as two 64-bit words, far fewer moves
// out of the vector than reading the eight lanes.
[[gnu::always_inline]] inline bool AnyLane(Ints8 lanes) {
    using Longs2 = std::int64_t __attribute__((vector_size(16)));
    const Ints4 either =
        __builtin_shufflevector(lanes, lanes, 0, 1, 2, 3) | __builtin_shufflevector(lanes, lanes, 4, 5, 6, 7);
    const auto words = reinterpret_cast<Longs2>(either);
    return (words[0] | words[1]) != 0;
}

// Four doubles read from any double address in the same way: *DoublesAt(p).
using UnalignedDoubles4 = double __attribute__((vector_size(32), aligned(8), may_alias));

inline UnalignedDoubles4* DoublesAt(double* at) {
    return reinterpret_cast<UnalignedDoubles4*>(at);
}

inline const UnalignedDoubles4* DoublesAt(const double* at) {
    return reinterpret_cast<const UnalignedDoubles4*>(at);
}

} // namespace halvorn
