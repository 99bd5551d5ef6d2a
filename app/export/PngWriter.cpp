#include "export/PngWriter.h"

#include "display/StretchedImage.h"
#include "export/ExportError.h"
#include "export/PictureShape.h"
#include "export/SampleByte.h"

#include <png.h>

#include <fmt/format.h>

#include <csetjmp>
#include <cstdio>
#include <new>
#include <stdexcept>

namespace halvorn::app {

namespace {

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

void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    try {
        bytes->insert(bytes->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void Flush(png_structp) {}

// Fills one row of the file's samples: PNG stores 16-bit samples most significant byte first.
void FillRow(const std::uint16_t* words, std::size_t count, int bits, std::uint8_t* row) {
    for (std::size_t i = 0; i < count; ++i) {
        if (bits == PngWriter::ScreenBits) {
            row[i] = ToByte(words[i]);
        } else {
            row[2 * i] = static_cast<std::uint8_t>(words[i] >> 8);
            row[2 * i + 1] = static_cast<std::uint8_t>(words[i] & 0xFF);
        }
    }
}

// Encodes the picture into `bytes`; false (with the reason in failure) when libpng fails. Nothing with a
// destructor lives in this frame, so the long jump out of libpng leaves nothing behind; the buffers belong to the
// caller.
bool EncodeInto(std::vector<std::uint8_t>& bytes, const StretchedImage& image, int bits, std::uint8_t* row,
                PngFailure& failure) {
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
    png_set_write_fn(png, &bytes, Append, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width), static_cast<png_uint_32>(image.Height), bits,
                 image.Channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t rowWords = static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Channels);
    for (int y = 0; y < image.Height; ++y) {
        FillRow(image.Pixels.data() + static_cast<std::size_t>(y) * rowWords, rowWords, bits, row);
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::vector<std::uint8_t> PngWriter::Encode(const StretchedImage& image, int bits) {
    CheckPictureShape(image.Pixels.size(), image.Width, image.Height, image.Channels);
    if (bits != PictureBits && bits != ScreenBits) {
        throw std::invalid_argument(fmt::format("A PNG picture has 8 or 16 bits a sample, not {}.", bits));
    }
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Channels) *
                                  static_cast<std::size_t>(bits / 8));
    PngFailure failure;
    if (!EncodeInto(bytes, image, bits, row.data(), failure)) {
        throw ExportError(fmt::format("The PNG encoder failed ({}).", failure.Message));
    }
    return bytes;
}

} // namespace halvorn::app
