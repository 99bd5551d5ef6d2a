#pragma once

#include <memory>
#include <vector>

namespace halvorn {

// Allocates without value-initialising, so a frame-sized buffer costs no zero-fill pass when the reader is about
// to write every sample anyway.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

    template <typename U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

// A plane of float samples. FloatBuffer(n) leaves its samples unset (the writer must fill every one);
// FloatBuffer(n, 0.0f) zero-fills.
using FloatBuffer = std::vector<float, DefaultInitAllocator<float>>;

} // namespace halvorn
