#pragma once

#include <cstdint>
#include <span>

namespace halvorn {

// Binary morphology on row-major masks of width x height bytes (0 = unset, anything else = set).
struct Morphology {
    // Opening with a 2x2 square: afterwards the mask keeps exactly the pixels that belong to at least one fully set
    // 2x2 square, which removes single pixels and one-pixel-wide lines. Set pixels are written as 1.
    static void OpenInPlace(std::span<std::uint8_t> mask, int width, int height);
};

} // namespace halvorn
