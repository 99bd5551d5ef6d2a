#pragma once

#include "pictures/PictureDecoder.h"
#include "pictures/PreviewImage.h"

#include <QImage>

#include <filesystem>
#include <utility>

namespace halvorn::app {

// Ordinary pictures (JPEG, PNG, BMP, WebP) opened like frames. Qt's image readers decode them upright, whatever
// orientation the camera recorded; the engine's readers, which know nothing of Qt, are passed Decoder wherever the
// program opens frames. Every operation may run on any thread, many at once.
class PictureFiles {
public:
    PictureFiles() = delete;

    // The decoder the engine's readers are given: LoadLuminance.
    static PictureDecoder Decoder();

    // Any frame file the program opens, pictures included (FitsReader::Read with Decoder).
    static FitsImage Read(const std::filesystem::path& path);

    // True when the program takes the file as a picture (a picture extension).
    static bool IsPicture(const std::filesystem::path& path);

    // The picture upright, 8 bits per channel, red, green, blue, alpha (not premultiplied). A picture cut short is
    // kept as far as it decoded.
    static QImage Decode(const std::filesystem::path& path);

    // The picture as a one-plane frame: Data is the mean of red, green and blue on a 16-bit scale, rows bottom
    // first. The header holds IMAGETYP "LIGHT", NAXIS1 and NAXIS2, its keywords compared exactly.
    static FitsImage LoadLuminance(const std::filesystem::path& path);

    // LoadLuminance plus the red, green and blue planes, each byte times 257.
    static FitsImage LoadColour(const std::filesystem::path& path);

    // True when the picture is shown as it is: every 8-bit picture, and a 16-bit or floating-point one whose
    // sampled level is above 5% of full scale. A file no reader takes answers true. The pixels are not decoded:
    // the level is sampled from the frame already read from the file.
    static bool IsDisplayReady(const std::filesystem::path& path, const FitsImage& image);

    // The picture binned to about displayWidth columns, in colour, rows from the top; stretched through the
    // frame's automatic curve unless it is display-ready. The flag says whether the curve was applied.
    static std::pair<PreviewImage, bool> ColourPreview(const std::filesystem::path& path, int displayWidth,
                                                       const FitsImage& image);
};

} // namespace halvorn::app
