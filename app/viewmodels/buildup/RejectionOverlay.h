#pragma once

#include "stacking/buildup/BuildUpRejection.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace halvorn::app {

// The red tints of the build-up: the rejections of one frame worth showing, and the tints they paint over the
// preview and the detail crop. Pixels are 4 bytes each (blue, green, red, alpha), changed in place; the colours are
// written as they are (the bitmap made of them goes through night vision).
class RejectionOverlay {
public:
    RejectionOverlay() = delete;

    // A copy of the report keeping only the cells of at least mean + 4 sqrt(mean) + 2 rejections and the detail
    // pixels with a rejected neighbour (of the old map, so the order of the cells does not matter).
    static BuildUpRejection Significant(const BuildUpRejection& rejection);

    // Tints each preview pixel: strongly where `significant` (may be shorter or empty) counts above 0, else faintly
    // where `map` does; the strengths grow with the count against bin x bin.
    static void Picture(std::span<std::uint8_t> pixels, std::span<const int> map, std::span<const int> significant,
                        int bin);

    // Tints each detail pixel: strongly where `significant` (may be shorter or empty) is set, else faintly where
    // `cells` is.
    static void Crop(std::span<std::uint8_t> pixels, std::span<const std::uint8_t> cells,
                     std::span<const std::uint8_t> significant);

    // Moves pixel `index` towards the colour by `factor` (0-1), each byte cut towards zero; alpha is left alone.
    // A pixel whose red byte lies outside the array is left alone.
    static void Blend(std::span<std::uint8_t> pixels, std::size_t index, std::uint8_t red, std::uint8_t green,
                      std::uint8_t blue, double factor);
};

} // namespace halvorn::app
