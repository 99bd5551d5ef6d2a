#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace halvorn {
struct StretchedImage;
}

namespace halvorn::app {

// Saves a finished 16-bit picture as JPEG (8 bits, quality 95, no chroma subsampling; grey as one channel) or as
// 16-bit JPEG XL (visually lossless). Callers pick the writer by IsJpeg and IsJxl. Both writers encode in memory
// and then replace the file through "<path>.part" and a rename: a failure leaves no partial picture and keeps any
// file that was there.
class StackImageWriter {
public:
    // The finished picture's quality, and the smaller one of previews kept beside a project.
    static constexpr int PictureQuality = 95;
    static constexpr int PreviewQuality = 90;

    // The extension, ignoring ASCII case, is ".jpg" or ".jpeg".
    static bool IsJpeg(const std::filesystem::path& path);
    // The extension, ignoring ASCII case, is ".jxl".
    static bool IsJxl(const std::filesystem::path& path);

    // Throws std::invalid_argument for a picture whose sizes do not describe its samples or that JPEG cannot hold,
    // ExportError when the encoder fails, and std::system_error naming the path when the file cannot be written.
    static void WriteJpeg(const StretchedImage& image, const std::filesystem::path& path,
                          int quality = PictureQuality);
    // As WriteJpeg; ExportError also when this build has no libjxl.
    static void WriteJxl(const StretchedImage& image, const std::filesystem::path& path);

    // The files' bytes, for a caller that writes them through a part file of its own; throw as the writers do
    // (but for the file system).
    static std::vector<std::uint8_t> EncodeJpeg(const StretchedImage& image, int quality = PictureQuality);
    static std::vector<std::uint8_t> EncodeJxl(const StretchedImage& image);
};

} // namespace halvorn::app
