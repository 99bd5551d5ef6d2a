#pragma once

#include "display/StretchedImage.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn {

class BufferedFile;

// The file would pass the 4 GiB that a baseline TIFF's 32-bit offsets reach.
class TiffTooBigException : public std::runtime_error {
public:
    TiffTooBigException() : std::runtime_error("The picture is too big for a TIFF file.") {}
};

// Baseline TIFF 6.0 files of one uncompressed little-endian strip, the pixel data first and the image directory
// after it, so a file is written in one forward pass: finished 16-bit pictures and linear float layers. The writer
// creates or overwrites exactly the path it is given; callers write "<path>.part" and rename it.
class TiffWriter {
public:
    TiffWriter() = delete;

    // Writes the words of the picture as they are (rows top-down, channels interleaved). Throws
    // TiffTooBigException before creating anything when the data passes 4,294,963,199 bytes, and
    // std::invalid_argument for a picture whose pixel count does not match its size.
    static void Write(const std::filesystem::path& path, const StretchedImage& image);

    // Writes red, green and blue planes (or, for any other count, the first plane alone) as 32-bit floats, rows
    // turned top-down from the planes' bottom-up storage, NaN and infinities as 0. Planes whose largest finite
    // value passes 1 are divided by it, because other programs read float pictures as 0..1; the factor divided
    // by (1 when none) is returned so that the caller can record it. Throws as Write.
    static double WriteFloat(const std::filesystem::path& path, std::span<const std::vector<float>> planes, int width,
                             int height);

    // Writes the 11-entry directory of a float file at the file's current position (directly after dataBytes of
    // pixel data that began at offset 8) and, for 3 samples, its two 3-value arrays.
    static void WriteDirectory(BufferedFile& file, std::uint32_t directoryOffset, int width, int height,
                               int samplesPerPixel, int bitsPerSample, int sampleFormat, std::uint32_t dataBytes);
};

} // namespace halvorn
