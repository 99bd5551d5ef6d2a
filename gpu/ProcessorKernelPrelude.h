#pragma once

// Compiles the OpenCL C kernel sources as C++ for the processor back end: the address space qualifiers vanish,
// local memory becomes per-thread storage (a group runs on one thread), and the index functions, the group barrier
// and the atomics read and switch the work-item state kept by WorkItems.h.

#include "WorkItems.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Kernels are inlined into the launch loops, where their arguments and the row index stay in registers.
#define __kernel __attribute__((always_inline)) inline
#define __global
#define __constant const
#define __private
#define __local static thread_local
#define CLK_LOCAL_MEM_FENCE 1
#define CLK_GLOBAL_MEM_FENCE 2
// A group's items run one after another on one thread (WorkItems.h); a kernel may use that to spare barriers.
#define TARNWICK_GROUP_ON_ONE_THREAD 1

namespace tarnwick::kernels {

using uchar = std::uint8_t;
using ushort = std::uint16_t;
using uint = std::uint32_t;
using ulong = std::uint64_t;

// The helpers below are forced inline, as the kernels are: the kernel files form one large unit, and once the
// kernels' own helpers are expanded the compiler's growth limits may leave a plain inline helper a call in the
// innermost loops (std::clamp was, in the debayers', the cosmetic pass's and the detection's tile loops).
// The index functions read the work item itself and not through CurrentWorkItem(): with both sanitizers at -O1,
// GCC 12 tests stale flags in the null check it adds to a member access through the returned reference, and
// reports a null WorkItem in the kernels' loops.
[[gnu::always_inline]] inline std::size_t get_global_id(uint dimension) {
    return detail::CurrentItem.GlobalId[dimension];
}
[[gnu::always_inline]] inline std::size_t get_local_id(uint dimension) {
    return detail::CurrentItem.LocalId[dimension];
}
[[gnu::always_inline]] inline std::size_t get_group_id(uint dimension) {
    return detail::CurrentItem.GroupId[dimension];
}
[[gnu::always_inline]] inline std::size_t get_global_size(uint dimension) {
    return detail::CurrentItem.GlobalSize[dimension];
}
[[gnu::always_inline]] inline std::size_t get_local_size(uint dimension) {
    return detail::CurrentItem.LocalSize[dimension];
}
[[gnu::always_inline]] inline std::size_t get_num_groups(uint dimension) {
    return detail::CurrentItem.GroupCount[dimension];
}

inline void barrier(int /*fences*/) { GroupBarrier(); }

[[gnu::always_inline]] inline uint atomic_inc(volatile uint* counter) {
    return std::atomic_ref<uint>(*const_cast<uint*>(counter)).fetch_add(1u);
}
[[gnu::always_inline]] inline uint atomic_add(volatile uint* counter, uint value) {
    return std::atomic_ref<uint>(*const_cast<uint*>(counter)).fetch_add(value);
}
[[gnu::always_inline]] inline int atomic_add(volatile int* counter, int value) {
    return std::atomic_ref<int>(*const_cast<int*>(counter)).fetch_add(value);
}

// The 32 bits of a word read as a float, as OpenCL's as_float.
[[gnu::always_inline]] inline float as_float(uint bits) { return std::bit_cast<float>(bits); }

// OpenCL's clamp (std::clamp's result for ordered bounds).
template <class T> [[gnu::always_inline]] inline T clamp(T value, T low, T high) {
    return value < low ? low : (high < value ? high : value);
}

using std::fabs;
using std::floor;
using std::isinf;
using std::isnan;
using std::max;
using std::min;
using std::rint;
using std::sqrt;

// OpenCL's eight-lane vectors, each as two halves of GCC's 16-byte vectors: a processor without 32-byte vectors
// runs every operation as two of its own, where GCC's lowering of 32-byte vectors went through memory lane by lane.
// Their operations are always inlined: in a unit as large as the kernel table GCC left some as calls.
// The operators are OpenCL's: arithmetic with a scalar operand spread over the lanes, comparisons giving lane masks
// of all bits or none, and select(a, b, mask) taking b where the mask's top bit is set.
#define TARNWICK_LANE_INLINE __attribute__((always_inline)) inline

using FloatHalf = float __attribute__((vector_size(16)));
using IntHalf = int __attribute__((vector_size(16)));

struct int8 {
    IntHalf Low;
    IntHalf High;
};

struct float8 {
    FloatHalf Low;
    FloatHalf High;
};

#define TARNWICK_LANE_OPERATOR(Vector, Scalar, Result, op)                                                            \
    TARNWICK_LANE_INLINE Result operator op(Vector a, Vector b) { return {a.Low op b.Low, a.High op b.High}; }        \
    TARNWICK_LANE_INLINE Result operator op(Vector a, Scalar b) { return {a.Low op b, a.High op b}; }                 \
    TARNWICK_LANE_INLINE Result operator op(Scalar a, Vector b) { return {a op b.Low, a op b.High}; }
TARNWICK_LANE_OPERATOR(float8, float, float8, +)
TARNWICK_LANE_OPERATOR(float8, float, float8, -)
TARNWICK_LANE_OPERATOR(float8, float, float8, *)
TARNWICK_LANE_OPERATOR(float8, float, float8, /)
TARNWICK_LANE_OPERATOR(float8, float, int8, <)
TARNWICK_LANE_OPERATOR(float8, float, int8, <=)
TARNWICK_LANE_OPERATOR(float8, float, int8, >)
TARNWICK_LANE_OPERATOR(float8, float, int8, >=)
TARNWICK_LANE_OPERATOR(float8, float, int8, ==)
TARNWICK_LANE_OPERATOR(float8, float, int8, !=)
TARNWICK_LANE_OPERATOR(int8, int, int8, +)
TARNWICK_LANE_OPERATOR(int8, int, int8, -)
TARNWICK_LANE_OPERATOR(int8, int, int8, &)
TARNWICK_LANE_OPERATOR(int8, int, int8, |)
TARNWICK_LANE_OPERATOR(int8, int, int8, <<)
TARNWICK_LANE_OPERATOR(int8, int, int8, >>)
TARNWICK_LANE_OPERATOR(int8, int, int8, <)
TARNWICK_LANE_OPERATOR(int8, int, int8, >=)
TARNWICK_LANE_OPERATOR(int8, int, int8, ==)
TARNWICK_LANE_OPERATOR(int8, int, int8, !=)
#undef TARNWICK_LANE_OPERATOR

TARNWICK_LANE_INLINE int8 operator~(int8 a) { return {~a.Low, ~a.High}; }
TARNWICK_LANE_INLINE float8 operator-(float8 a) { return {-a.Low, -a.High}; }

// The lanes without their sign bits, as OpenCL's fabs.
TARNWICK_LANE_INLINE float8 fabs(float8 a) {
    const IntHalf magnitude = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    return {reinterpret_cast<FloatHalf>(reinterpret_cast<IntHalf>(a.Low) & magnitude),
            reinterpret_cast<FloatHalf>(reinterpret_cast<IntHalf>(a.High) & magnitude)};
}

TARNWICK_LANE_INLINE float8 select(float8 a, float8 b, int8 mask) {
    return {mask.Low < 0 ? b.Low : a.Low, mask.High < 0 ? b.High : a.High};
}
TARNWICK_LANE_INLINE int8 select(int8 a, int8 b, int8 mask) {
    return {mask.Low < 0 ? b.Low : a.Low, mask.High < 0 ? b.High : a.High};
}

TARNWICK_LANE_INLINE float8 convert_float8(int8 values) {
    return {__builtin_convertvector(values.Low, FloatHalf), __builtin_convertvector(values.High, FloatHalf)};
}

// Whether the top bit of any lane is set, as OpenCL's any.
TARNWICK_LANE_INLINE int any(int8 mask) {
    const IntHalf either = mask.Low | mask.High;
    return (either[0] | either[1] | either[2] | either[3]) < 0 ? 1 : 0;
}

// The lanes' bits read as floats, as OpenCL's as_float8.
TARNWICK_LANE_INLINE float8 as_float8(int8 values) {
    return {reinterpret_cast<FloatHalf>(values.Low), reinterpret_cast<FloatHalf>(values.High)};
}

// Eight 16-bit lanes in one 16-byte vector, only for loading and widening: OpenCL's ushort8 and convert_int8.
struct ushort8 {
    ushort __attribute__((vector_size(16))) Lanes;
};

// Eight 8-bit lanes, likewise: OpenCL's uchar8.
struct uchar8 {
    uchar __attribute__((vector_size(8))) Lanes;
};

// The lanes of a narrow vector widened to ints, in halves of four lanes (Quarter).
template <class Quarter, class Narrow> TARNWICK_LANE_INLINE int8 WidenLanes(Narrow lanes) {
    const Quarter low = __builtin_shufflevector(lanes, lanes, 0, 1, 2, 3);
    const Quarter high = __builtin_shufflevector(lanes, lanes, 4, 5, 6, 7);
    return {__builtin_convertvector(low, IntHalf), __builtin_convertvector(high, IntHalf)};
}
TARNWICK_LANE_INLINE int8 convert_int8(ushort8 values) {
    return WidenLanes<ushort __attribute__((vector_size(8)))>(values.Lanes);
}
TARNWICK_LANE_INLINE int8 convert_int8(uchar8 values) {
    return WidenLanes<uchar __attribute__((vector_size(4)))>(values.Lanes);
}

TARNWICK_LANE_INLINE FloatHalf SquareRoots(FloatHalf values) {
    for (int l = 0; l < 4; ++l) {
        values[l] = std::sqrt(values[l]);
    }
    return values;
}
TARNWICK_LANE_INLINE float8 sqrt(float8 values) { return {SquareRoots(values.Low), SquareRoots(values.High)}; }

template <class Vector, class Element>
TARNWICK_LANE_INLINE Vector LoadVector(std::size_t offset, const Element* source) {
    Vector values;
    std::memcpy(&values, source + offset * (sizeof(Vector) / sizeof(Element)), sizeof(Vector));
    return values;
}
TARNWICK_LANE_INLINE float8 vload8(std::size_t offset, const float* source) { return LoadVector<float8>(offset, source); }
TARNWICK_LANE_INLINE int8 vload8(std::size_t offset, const int* source) { return LoadVector<int8>(offset, source); }
TARNWICK_LANE_INLINE ushort8 vload8(std::size_t offset, const ushort* source) {
    return LoadVector<ushort8>(offset, source);
}
TARNWICK_LANE_INLINE uchar8 vload8(std::size_t offset, const uchar* source) { return LoadVector<uchar8>(offset, source); }

template <class Vector, class Element>
TARNWICK_LANE_INLINE void StoreVector(Vector values, std::size_t offset, Element* target) {
    std::memcpy(target + offset * (sizeof(Vector) / sizeof(Element)), &values, sizeof(Vector));
}
TARNWICK_LANE_INLINE void vstore8(float8 values, std::size_t offset, float* target) { StoreVector(values, offset, target); }
TARNWICK_LANE_INLINE void vstore8(int8 values, std::size_t offset, int* target) { StoreVector(values, offset, target); }

} // namespace tarnwick::kernels
