#pragma once

#include "sky/V3.h"

#include <cstdint>

namespace halvorn {

// The HEALPix NESTED pixel geometry the star database uses for its sky cells: at order k the sphere is cut into
// 12 x 4^k pixels of equal area (nside = 2^k). Pure functions over two constant tables of the 12 base faces.
class Healpix {
public:
    Healpix() = delete;

    // The deepest order whose pixel numbers Compress can take apart (16 bits per axis).
    static constexpr int MaxOrder = 16;

    // Gathers bits 0, 2, 4, ..., 30 of v into bits 0 to 15 of the result (bit 2i becomes bit i).
    static std::int32_t Compress(std::int64_t v);

    // The unit vector toward the centre of a NESTED pixel at the given order (0 to MaxOrder). Throws
    // std::out_of_range for an order outside that range or a pixel beyond the 12 base faces.
    static V3 Centre(int order, std::int64_t pixel);

    // The largest angle in radians between a pixel's centre and its corners at the given order; cone searches
    // over pixel centres are widened by it so that no pixel touching the cone is missed.
    static double MaxPixelRadius(int order);
};

} // namespace halvorn
