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
[[gnu::always_inline]] inline std::size_t get_global_id(uint dimension) {
    return CurrentWorkItem().GlobalId[dimension];
}
[[gnu::always_inline]] inline std::size_t get_local_id(uint dimension) {
    return CurrentWorkItem().LocalId[dimension];
}
[[gnu::always_inline]] inline std::size_t get_group_id(uint dimension) {
    return CurrentWorkItem().GroupId[dimension];
}
[[gnu::always_inline]] inline std::size_t get_global_size(uint dimension) {
    return CurrentWorkItem().GlobalSize[dimension];
}
[[gnu::always_inline]] inline std::size_t get_local_size(uint dimension) {
    return CurrentWorkItem().LocalSize[dimension];
}
[[gnu::always_inline]] inline std::size_t get_num_groups(uint dimension) {
    return CurrentWorkItem().GroupCount[dimension];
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

} // namespace tarnwick::kernels
