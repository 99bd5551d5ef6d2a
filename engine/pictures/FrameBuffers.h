#pragma once

#include "pictures/FloatBuffer.h"

#include <cstdint>

namespace halvorn {

// A process-wide pool of frame-sized float buffers. A scan reads hundreds of frames of one size on parallel
// workers; renting the pixel buffer here and giving it back after measuring spares a fresh frame-sized
// allocation (and its page faults) per frame. Buffers are matched by exact length and never cleared: a rented
// buffer holds whatever its last user left in it. Safe for concurrent use.
class FrameBuffers {
public:
    // Buffers shorter than this are not worth pooling and are dropped on return.
    static constexpr std::int64_t SmallestPooled = 1'048'576;
    // Returns are dropped once this many buffers are held (concurrent returns may overshoot by a few).
    static constexpr int MostHeld = 12;
    // New buffers shorter than this are zero-filled; longer ones are left unset for the caller to fill.
    static constexpr std::int64_t ZeroFilledBelow = 512;

    // A buffer of exactly `length` values; "Frame too large" beyond 2,147,483,647.
    static FloatBuffer Rent(std::int64_t length);

    // Gives a buffer to the pool (or drops it when it is small or the pool is full). `buffer` is left empty.
    static void Return(FloatBuffer&& buffer);

    // Drops every pooled buffer, as a memory trim does after heavy work.
    static void Clear();

    // The number of buffers the pool holds now; the memory trim reports it.
    static int HeldCount();
};

} // namespace halvorn
