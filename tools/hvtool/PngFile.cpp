#include "PngFile.h"

#include <png.h>

#include <fmt/format.h>

#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace halvorn::hvtool {

namespace {

constexpr int WordBits = 16;

std::filesystem::path PartOf(const std::filesystem::path& path) {
    std::filesystem::path part = path;
    part += ".part";
    return part;
}

// Removes the unfinished "<path>.part" and reports the failure under the final name.
[[noreturn]] void FailWrite(const std::filesystem::path& path, const std::string& reason) {
    std::error_code ignored;
    std::filesystem::remove(PartOf(path), ignored);
    throw std::runtime_error(fmt::format("Could not write {}: {}", path.string(), reason));
}

void MoveIntoPlace(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::rename(PartOf(path), path, error);
    if (error) {
        FailWrite(path, error.message());
    }
}

// libpng reports a failure by a long jump; its message is kept here for the exception thrown afterwards.
struct PngFailure {
    char Message[256] = {};
};

void OnPngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->Message, sizeof failure->Message, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Encodes the picture into an open file; false (with the reason in failure) when libpng fails. Nothing with a
// destructor lives in this frame, so the long jump out of libpng leaves nothing behind; the row buffer belongs to
// the caller.
bool EncodeWords(std::FILE* file, const StretchedImage& image, std::uint8_t* row, PngFailure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
    if (png == nullptr) {
        std::snprintf(failure.Message, sizeof failure.Message, "%s", "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width), static_cast<png_uint_32>(image.Height), WordBits,
                 image.Channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t rowWords = static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Channels);
    for (int y = 0; y < image.Height; ++y) {
        const std::uint16_t* words = image.Pixels.data() + static_cast<std::size_t>(y) * rowWords;
        // PNG stores its 16-bit samples most significant byte first.
        for (std::size_t i = 0; i < rowWords; ++i) {
            row[2 * i] = static_cast<std::uint8_t>(words[i] >> 8);
            row[2 * i + 1] = static_cast<std::uint8_t>(words[i] & 0xFF);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

void WritePng(const std::filesystem::path& path, const PreviewImage& image) {
    if (image.Width < 1 || image.Height < 1) {
        throw std::invalid_argument("The preview is empty: the picture has no whole block of pixels to show.");
    }
    std::vector<png_byte> rgb(static_cast<std::size_t>(image.Width) * image.Height * 3);
    for (std::size_t pixel = 0, count = rgb.size() / 3; pixel < count; ++pixel) {
        rgb[3 * pixel] = image.Pixels[4 * pixel + 2];
        rgb[3 * pixel + 1] = image.Pixels[4 * pixel + 1];
        rgb[3 * pixel + 2] = image.Pixels[4 * pixel];
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.Width);
    png.height = static_cast<png_uint_32>(image.Height);
    png.format = PNG_FORMAT_RGB;

    const std::string partName = PartOf(path).string();
    if (png_image_write_to_file(&png, partName.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
        const std::string reason = png.message;
        png_image_free(&png);
        FailWrite(path, reason);
    }
    MoveIntoPlace(path);
}

void WritePng16(const std::filesystem::path& path, const StretchedImage& image) {
    if (image.Width < 1 || image.Height < 1 || (image.Channels != 1 && image.Channels != 3) ||
        image.Pixels.size() !=
            static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) * image.Channels) {
        throw std::invalid_argument(fmt::format("A {} x {} picture of {} channels and {} samples cannot be written.",
                                                image.Width, image.Height, image.Channels, image.Pixels.size()));
    }
    const std::string partName = PartOf(path).string();
    std::FILE* file = std::fopen(partName.c_str(), "wb");
    if (file == nullptr) {
        throw std::system_error(errno, std::generic_category(), fmt::format("Could not write {}", path.string()));
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.Width) * image.Channels * 2);
    PngFailure failure;
    const bool encoded = EncodeWords(file, image, row.data(), failure);
    const bool closed = std::fclose(file) == 0;
    if (!encoded) {
        FailWrite(path, failure.Message);
    }
    if (!closed) {
        FailWrite(path, "the file could not be completed");
    }
    MoveIntoPlace(path);
}

} // namespace halvorn::hvtool
