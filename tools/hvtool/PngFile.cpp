/*
 * Repacks the four-byte pixels of a display picture into three-byte RGB and has libpng write them
 * to the part file. The whole buffer is ready before the write begins.
 */
#include "PngFile.h"

#include "common/PartFile.h"

#include <png.h>

#include <fmt/format.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn::hvtool {

void WritePng(const std::filesystem::path& path, const PreviewImage& image) {
    if (image.Width < 1 || image.Height < 1) {
        throw std::invalid_argument("The preview is empty: the picture has no whole block of pixels to show.");
    }
    std::vector<png_byte> rgb(static_cast<std::size_t>(image.Width) * image.Height * 3);
    // The source holds blue first and a fourth byte that is dropped: pixel 1 takes bytes 6, 5 and
    // 4 into positions 3, 4 and 5.
    for (std::size_t pixel = 0, count = rgb.size() / 3; pixel < count; ++pixel) {
        rgb[3 * pixel] = image.Pixels[4 * pixel + 2];
        rgb[3 * pixel + 1] = image.Pixels[4 * pixel + 1];
        rgb[3 * pixel + 2] = image.Pixels[4 * pixel];
    }
    WriteThroughPart(path, [&](const std::filesystem::path& part) {
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.width = static_cast<png_uint_32>(image.Width);
        png.height = static_cast<png_uint_32>(image.Height);
        png.format = PNG_FORMAT_RGB;
        if (png_image_write_to_file(&png, part.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
            const std::string reason = png.message;
            png_image_free(&png);
            // Names the final path, not the part file.
            throw std::runtime_error(fmt::format("Could not write {}: {}", path.string(), reason));
        }
    });
}

} // namespace halvorn::hvtool
