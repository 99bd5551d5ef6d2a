#pragma once

#include "common/FloatLanes.h"
#include "display/Stretch.h"

namespace halvorn {

// Four pixels' colours stored from a vector of reds, one of greens and one of blues into Stretch::Rgb values one
// after another, three whole vectors at a time rather than twelve doubles. Always inlined, so the lanes stay in
// the caller's registers and never cross a call: the compiler's note that such a call would pass them differently
// with and without AVX does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

struct RgbLanes {
    Doubles4 Red;
    Doubles4 Green;
    Doubles4 Blue;

    [[gnu::always_inline]] void Store(Stretch::Rgb* to) const {
        const Doubles4 lowPairs = __builtin_shufflevector(Red, Green, 0, 4, 1, 5);  // r0 g0 r1 g1
        const Doubles4 highPairs = __builtin_shufflevector(Red, Green, 2, 6, 3, 7); // r2 g2 r3 g3
        const Doubles4 secondStart = __builtin_shufflevector(lowPairs, Blue, 3, 5, 3, 5);
        double* at = &to->Red;
        *DoublesAt(at) = __builtin_shufflevector(lowPairs, Blue, 0, 1, 4, 2);             // r0 g0 b0 r1
        *DoublesAt(at + 4) = __builtin_shufflevector(secondStart, highPairs, 0, 1, 4, 5); // g1 b1 r2 g2
        *DoublesAt(at + 8) = __builtin_shufflevector(Blue, highPairs, 2, 6, 7, 3);        // b2 r3 g3 b3
    }
};

#pragma GCC diagnostic pop

} // namespace halvorn
