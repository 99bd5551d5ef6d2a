#pragma once

#include "display/StretchedImage.h"

#include <filesystem>

namespace halvorn::app {

// A FITS file of one or three planes read as a finished picture: each sample is taken as a 16-bit display value,
// rounded to the nearest (halves to even), held to 0 ... 65535 (NaN gives 0), with the rows turned so that the top
// row comes first. Three planes give a colour picture; a Bayer frame gives its full mosaic as grey.
class StretchedFits {
public:
    // Throws the reader's errors (a file without an image among them).
    static StretchedImage Read(const std::filesystem::path& path);
};

} // namespace halvorn::app
