#pragma once

#include <cstdint>
#include <cstring>

// The lanes are GCC's generic vectors, which every target compiles; only AnyLane takes an SSE instruction where
// there is one. HALVORN_GENERIC_LANES (the CMake option of that name, or a test built with it) forces the plain
// form on x86-64 too, so that the form other processors get is built and tested here.
#if defined(__SSE__) && !defined(HALVORN_GENERIC_LANES)
#include <xmmintrin.h>
#endif

namespace halvorn {

// Whether AnyLane gathers the top bits with SSE (on x86-64 unless the plain form is forced).
#if defined(__SSE__) && !defined(HALVORN_GENERIC_LANES)
inline constexpr bool SseLanes = true;
#else
inline constexpr bool SseLanes = false;
#endif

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

// Whether any of eight lanes has its top bit set (as comparisons leave a true lane): the two halves folded together
// and their top bits gathered by one SSE instruction, which both copies of a function have. The halves are copied
// out rather than shuffled: the compiler then takes the upper one with a single extract, where for a shuffle it chose
// a lane permute that costs several times as much on some processors. AnyOfFourLanes is the plain form, the same
// answer read lane by lane. The eight lanes come by reference, which no copy of a caller passes differently.
[[gnu::always_inline]] inline bool AnyOfFourLanes(Ints4 lanes) {
    return ((lanes[0] | lanes[1]) | (lanes[2] | lanes[3])) < 0;
}

[[gnu::always_inline]] inline bool AnyLane(const Ints8& lanes) {
    Ints4 low;
    Ints4 high;
    std::memcpy(&low, &lanes, sizeof low);
    std::memcpy(&high, reinterpret_cast<const char*>(&lanes) + sizeof low, sizeof high);
#if defined(__SSE__) && !defined(HALVORN_GENERIC_LANES)
    return _mm_movemask_ps(reinterpret_cast<__m128>(low | high)) != 0;
#else
    return AnyOfFourLanes(low | high);
#endif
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
