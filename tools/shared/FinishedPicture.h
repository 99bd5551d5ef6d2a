#pragma once

#include "display/StretchedImage.h"

#include <filesystem>

namespace halvorn::tools {

// A finished picture handed to the drivers as a FITS file: one plane (grey) or three (red, green, blue) whose
// samples are the 16-bit display levels.
class FinishedPicture {
public:
    FinishedPicture() = delete;

    // The file's samples rounded to the nearest integer (halves to even), held to 0..65535 (NaN as 0), rows turned
    // to top first. A Bayer frame gives its full mosaic as grey. Throws the reader's errors.
    static StretchedImage Read(const std::filesystem::path& path);
};

} // namespace halvorn::tools
