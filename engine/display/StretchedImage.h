#pragma once

#include "pictures/FloatBuffer.h"

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

namespace halvorn {

// A display-ready 16-bit picture, the full-size counterpart of PreviewImage: Width x Height x Channels samples,
// the channels of a colour pixel interleaved red, green, blue, rows from the top.
struct StretchedImage {
    // Sized without zero-filling: the renders write every sample, in parallel, and the first touch of a full-size
    // picture's memory is then shared by the threads as well.
    using Samples = std::vector<std::uint16_t, DefaultInitAllocator<std::uint16_t>>;

    Samples Pixels{}; // Width x Height x Channels samples
    int Width = 0;    // pixels
    int Height = 0;   // pixels
    int Channels = 1; // 1 (grey) or 3 (red, green, blue)

    bool operator==(const StretchedImage&) const = default;
    std::string ToString() const { return fmt::format("StretchedImage({} x {} x {})", Width, Height, Channels); }
};

} // namespace halvorn
