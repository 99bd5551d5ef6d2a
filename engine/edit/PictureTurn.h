#pragma once

#include <cstdint>
#include <string_view>

namespace halvorn {

// The five fixed orientation changes of a picture as shown.
enum class PictureTurn : std::int32_t {
    RotateLeft90 = 0,  // a quarter turn counter-clockwise
    RotateRight90 = 1, // a quarter turn clockwise
    Rotate180 = 2,
    Mirror = 3, // left to right
    Flip = 4,   // top to bottom
};

std::string_view ToString(PictureTurn turn);

} // namespace halvorn
