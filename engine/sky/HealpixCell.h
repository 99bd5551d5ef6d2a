#pragma once

#include "sky/V3.h"

#include <cstdint>

namespace halvorn {

// Finds the HEALPix NESTED pixel (a sky cell of the star database) that holds a direction: the inverse of
// Healpix::Centre. Pure; any thread may call it.
class HealpixCell {
public:
    HealpixCell() = delete;

    // The pixel at the given order (0 to Healpix::MaxOrder) that contains the direction of v, which need not be
    // unit length but must be finite and non-zero. Throws std::out_of_range for an order outside that range.
    static std::int64_t Of(int order, const V3& v);
};

} // namespace halvorn
