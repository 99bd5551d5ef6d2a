#pragma once

#include "export/PngWriter.h"
#include "export/StackImageWriter.h"

#include <array>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string_view>

namespace halvorn {
struct StretchedImage;
}

namespace halvorn::app {

// How a finished picture is encoded where its format leaves a choice.
struct PictureFileOptions {
    int JpegQuality = StackImageWriter::PictureQuality; // 1 to 100
    int PngBits = PngWriter::PictureBits;               // 16, or 8 for a picture drawn on screen
    // Asked to stop while the picture is written, the save ends with Cancelled before the file replaces its name.
    std::stop_token Stop{};
};

// The one way a finished picture is saved: the name's extension (in any letter case) chooses JPEG, JPEG XL, PNG
// or 16-bit TIFF, and the file always goes through "<path>.part" renamed over the path, so that a failed save
// leaves no partial picture and keeps any file that was there.
class PictureFile {
public:
    enum class Format { Jpeg, JpegXl, Png, Tiff };

    // What the extensions name, as the refusal of another one lists them.
    static constexpr std::string_view Writable =
        "JPEG (.jpg, .jpeg), JPEG XL (.jxl), PNG (.png) or 16-bit TIFF (.tif, .tiff)";

    // A save dialog's file types for a finished picture, every format above, the default (JPEG) first.
    static constexpr std::array<std::string_view, 4> FileTypes = {
        "JPEG picture (*.jpg *.jpeg)", "TIFF picture (16-bit) (*.tif *.tiff)", "JPEG XL picture (16-bit) (*.jxl)",
        "PNG picture (16-bit) (*.png)"};

    // The format the path's extension names; none for any other extension.
    static std::optional<Format> FormatOf(const std::filesystem::path& path);

    // Throws ExportError for an extension that names no format written here (the message lists them) or an
    // encoder that failed, std::invalid_argument for a picture whose sizes do not describe its samples or that
    // the format cannot hold, std::system_error naming the path when the file cannot be written, and Cancelled
    // when the options' stop was asked for before the file was in place (nothing is written then).
    static void Save(const StretchedImage& picture, const std::filesystem::path& path,
                     const PictureFileOptions& options = {});
};

} // namespace halvorn::app
