/*
 * Checks a picture's dimensions, then its channels, then its sample count, throwing at the first
 * mismatch.
 */
#include "export/PictureShape.h"

#include <fmt/format.h>

#include <cstdint>
#include <stdexcept>

namespace halvorn::app {

void CheckPictureShape(std::size_t sampleCount, int width, int height, int channels) {
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument(fmt::format("The picture to save is empty ({} x {} pixels).", width, height));
    }
    if (channels != 1 && channels != 3) {
        throw std::invalid_argument(fmt::format(
            "The picture to save has {} channels; only grey (1) and colour (3) pictures are saved.", channels));
    }
    // The sign checks above must come first, since a negative side would wrap to a huge value
    // here. Widening before multiplying matters: 40000 x 40000 x 3 is 4,800,000,000, beyond 32
    // bits.
    const std::uint64_t needed =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * static_cast<std::uint64_t>(channels);
    if (sampleCount != needed) {
        throw std::invalid_argument(fmt::format("The picture to save holds {} samples, but {} x {} x {} needs {}.",
                                                sampleCount, width, height, channels, needed));
    }
}

} // namespace halvorn::app
