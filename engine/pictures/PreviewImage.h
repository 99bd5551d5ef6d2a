#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

namespace halvorn {

// A display picture: 4 bytes a pixel in the order blue, green, red, alpha (alpha always 255), rows from the top of
// the displayed picture down, each row exactly Width x 4 bytes.
struct PreviewImage {
    std::vector<std::uint8_t> Pixels; // Width x Height x 4 bytes
    int Width = 0;                    // pixels
    int Height = 0;                   // pixels

    bool operator==(const PreviewImage&) const = default;
    std::string ToString() const { return fmt::format("PreviewImage({} x {})", Width, Height); }
};

} // namespace halvorn
