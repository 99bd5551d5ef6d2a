#pragma once

#include <cstdint>
#include <vector>

namespace halvorn {
struct StretchedImage;
}

namespace halvorn::app {

// Encodes a finished picture as a PNG file's bytes: grey or red, green, blue, 16 bits a sample (the picture's own
// words) or 8 (a picture drawn on screen, each word rounded to the nearest byte as the JPEG writer does).
class PngWriter {
public:
    static constexpr int PictureBits = 16;
    static constexpr int ScreenBits = 8;

    // Throws std::invalid_argument for a picture whose sizes do not describe its samples or a depth other than 8
    // or 16, and ExportError when libpng fails.
    static std::vector<std::uint8_t> Encode(const StretchedImage& image, int bits = PictureBits);
};

} // namespace halvorn::app
